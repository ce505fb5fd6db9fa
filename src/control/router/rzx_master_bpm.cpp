#include "control/router/rzx_master_bpm.h"

#include <cmath>

namespace sorvane {

std::vector<uint8_t> RZXMasterBpm::message(float bpmTimes100) {
    // Halves to even; out-of-range values are limited before the conversion.
    double rounded = std::isfinite(bpmTimes100) ? std::nearbyint(double(bpmTimes100)) : 0.0;
    rounded = std::fmin(std::fmax(rounded, -9e18), 9e18);
    const int64_t value = int64_t(rounded);
    std::vector<uint8_t> bytes{0xF0, 0x00, 0x40, 0x05, 0x00, 0x00, 0x00, 0x14, 0x00, 0x20};
    for (int shift : {20, 16, 12, 8, 4, 0}) bytes.push_back(uint8_t((value >> shift) & 0x0F));
    bytes.push_back(0xF7);
    return bytes;
}

std::optional<std::vector<uint8_t>> RZXMasterBpm::tick(std::optional<double> masterBPM) {
    if (!masterBPM || !std::isfinite(*masterBPM)) return std::nullopt;
    // A double beyond the float range has no float value: held at its edge first.
    const float scaled = float(std::fmin(std::fmax(*masterBPM, -3.0e38), 3.0e38)) * 100.0f;
    const double shown = double(scaled) * 0.01;
    if (shown == last) return std::nullopt;
    last = shown;
    return message(scaled);
}

}  // namespace sorvane
