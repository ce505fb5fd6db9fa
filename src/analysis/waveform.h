#pragma once
// Three-band overview waveform (low < ~200 Hz, mid ~200 Hz–2 kHz, high > ~2 kHz), one byte per point
// and band, each band scaled to its own 98th percentile.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct Waveform {
    double pointsPerSecond = 0;  // point i covers the time from i / pointsPerSecond
    std::vector<uint8_t> low;
    std::vector<uint8_t> mid;
    std::vector<uint8_t> high;

    size_t count() const { return low.size(); }

    // Builds the waveform of a mono signal. The stored rate is sampleRate / hop, the rate the points
    // really have (100.227… for 11025 Hz and 100 requested points per second).
    static Waveform build(std::span<const float> signal, double sampleRate, double pointsPerSecond);

    // {"pointsPerSecond": number, "low"/"mid"/"high": Base64 strings}; all four keys required.
    // Bands of different lengths are refused when reading, so readers may index all three by count().
    Json toJson() const;
    OrderedJson toOrderedJson() const;
    static Result<Waveform, JsonError> fromJson(const Json& object);
    static Result<Waveform, JsonError> fromJson(const OrderedJson& object);

    bool operator==(const Waveform&) const = default;
};

}  // namespace sorvane
