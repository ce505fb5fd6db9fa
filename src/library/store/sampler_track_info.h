#pragma once
// How the sampler treats a track; the library keeps one per track identifier.
#include <cstdint>
#include <optional>

#include "platform/json_fwd.h"

namespace sorvane {

enum class SamplerTrackMode : int64_t { normal = 0, oneShot = 1, loop = 2 };

struct SamplerTrackInfo {
    SamplerTrackMode mode = SamplerTrackMode::normal;

    bool operator==(const SamplerTrackInfo&) const = default;
    // Requires "mode" holding 0, 1 or 2.
    static std::optional<SamplerTrackInfo> fromJson(const Json& value);
    Json toJson() const;
};

}  // namespace sorvane
