#include "library/store/sampler_track_info.h"
#include "platform/json.h"

namespace sorvane {

std::optional<SamplerTrackInfo> SamplerTrackInfo::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto it = value.find("mode");
    if (it == value.end()) return std::nullopt;
    int64_t raw;
    if (it->is_number_integer()) {
        raw = it->get<int64_t>();
    } else if (it->is_number_float()) {
        const double d = it->get<double>();
        if (!(d == 0.0 || d == 1.0 || d == 2.0)) return std::nullopt;
        raw = static_cast<int64_t>(d);
    } else {
        return std::nullopt;
    }
    if (raw < 0 || raw > 2) return std::nullopt;
    return SamplerTrackInfo{static_cast<SamplerTrackMode>(raw)};
}

Json SamplerTrackInfo::toJson() const { return Json{{"mode", static_cast<int64_t>(mode)}}; }

}  // namespace sorvane
