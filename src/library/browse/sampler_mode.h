#pragma once
// The sampler track-type menu: the common mode of a selection and which entries it offers.
#include <optional>
#include <vector>

#include "library/store/sampler_track_info.h"

namespace sorvane {

struct SamplerTrackTypeMenu {
    enum class Shown { oneShot, loop, normal, mixed, none };
    struct State {
        bool menu = false;
        bool oneShot = false;
        bool loop = false;
        bool normal = false;
        bool operator==(const State&) const = default;
    };
    // One info per selected track; absent counts as normal.
    static Shown shown(const std::vector<std::optional<SamplerTrackInfo>>& infos);
    static State state(const std::vector<std::optional<SamplerTrackInfo>>& infos, bool performanceMode,
                       bool allLoadedInSampler);
};

}  // namespace sorvane
