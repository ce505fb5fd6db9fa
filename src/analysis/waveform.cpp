#include "analysis/waveform.h"
#include "platform/json.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane {

namespace {

// One band's values to bytes: 255 at the band's 98th percentile, truncated toward zero.
std::vector<uint8_t> encodeBand(std::vector<float> values) {
    // A not-a-number level (only from a damaged signal) counts as silence, so sorting stays ordered.
    for (float& v : values) {
        if (std::isnan(v)) v = 0.0f;
    }
    std::vector<float> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    float ref = 1.0f;
    if (!sorted.empty()) {
        size_t idx = size_t(double(sorted.size() - 1) * 0.98);
        ref = std::max(sorted[std::min(idx, sorted.size() - 1)], 1e-6f);
    }
    std::vector<uint8_t> out(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        float scaled = std::min(values[i] / ref * 255.0f, 255.0f);
        out[i] = scaled >= 0.0f ? uint8_t(int(scaled)) : uint8_t(0);
    }
    return out;
}

template <class J>
J encodeWaveform(const Waveform& w) {
    J j = J::object();
    j["pointsPerSecond"] = w.pointsPerSecond;
    j["low"] = base64Encode(w.low);
    j["mid"] = base64Encode(w.mid);
    j["high"] = base64Encode(w.high);
    return j;
}

template <class J>
Result<std::vector<uint8_t>, JsonError> decodeBand(const J& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return fail(JsonError::missingKey);
    if (!it->is_string()) return fail(JsonError::wrongType);
    auto bytes = base64Decode(it->template get_ref<const std::string&>());
    if (!bytes) return fail(JsonError::wrongType);
    return std::move(*bytes);
}

template <class J>
Result<Waveform, JsonError> decodeWaveform(const J& object) {
    if (!object.is_object()) return fail(JsonError::wrongType);
    auto pps = object.find("pointsPerSecond");
    if (pps == object.end()) return fail(JsonError::missingKey);
    if (!pps->is_number()) return fail(JsonError::wrongType);
    Waveform w;
    w.pointsPerSecond = pps->template get<double>();
    auto low = decodeBand(object, "low");
    if (!low) return fail(low.error());
    auto mid = decodeBand(object, "mid");
    if (!mid) return fail(mid.error());
    auto high = decodeBand(object, "high");
    if (!high) return fail(high.error());
    w.low = std::move(*low);
    w.mid = std::move(*mid);
    w.high = std::move(*high);
    if (w.mid.size() != w.low.size() || w.high.size() != w.low.size()) return fail(JsonError::wrongType);
    return w;
}

}  // namespace

Waveform Waveform::build(std::span<const float> signal, double sampleRate, double pointsPerSecond) {
    // hop = integer part of rate / points, at least 1; a quotient that is not a number or beyond
    // any signal length is clamped before it becomes an integer.
    const double q = sampleRate / pointsPerSecond;
    constexpr double kMaxHop = 9007199254740992.0;  // 2^53
    size_t hop = 1;
    if (q >= 1.0) hop = q >= kMaxHop ? size_t(kMaxHop) : size_t(q);
    const size_t points = signal.size() / hop;

    Waveform w;
    w.pointsPerSecond = sampleRate / double(hop);
    std::vector<float> low(points), mid(points), high(points);
    const float a200 = float(std::exp(-2.0 * std::numbers::pi * 200.0 / sampleRate));
    const float a2000 = float(std::exp(-2.0 * std::numbers::pi * 2000.0 / sampleRate));
    const float b200 = 1.0f - a200;
    const float b2000 = 1.0f - a2000;
    float s200 = 0.0f, s2000 = 0.0f;
    const float* x = signal.data();
    for (size_t p = 0; p < points; ++p) {
        float lo = 0.0f, mi = 0.0f, hi = 0.0f;
        const size_t start = p * hop;
        for (size_t i = start; i < start + hop; ++i) {
            const float v = x[i];
            s200 = a200 * s200 + b200 * v;
            s2000 = a2000 * s2000 + b2000 * v;
            lo = std::max(lo, std::fabs(s200));
            mi = std::max(mi, std::fabs(s200 - s2000));
            hi = std::max(hi, std::fabs(v - s2000));
        }
        low[p] = lo;
        mid[p] = mi;
        high[p] = hi;
    }
    w.low = encodeBand(std::move(low));
    w.mid = encodeBand(std::move(mid));
    w.high = encodeBand(std::move(high));
    return w;
}

Json Waveform::toJson() const { return encodeWaveform<Json>(*this); }
OrderedJson Waveform::toOrderedJson() const { return encodeWaveform<OrderedJson>(*this); }
Result<Waveform, JsonError> Waveform::fromJson(const Json& object) { return decodeWaveform(object); }
Result<Waveform, JsonError> Waveform::fromJson(const OrderedJson& object) { return decodeWaveform(object); }

}  // namespace sorvane
