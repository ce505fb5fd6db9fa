#pragma once
// The single or multi mode each beat effect unit starts in: the mode saved with the unit, else the
// other software's choice, else multi.
#include <array>
#include <optional>
#include <vector>

#include "audio/engine/engine_command.h"
#include "platform/defaults.h"

namespace sorvane {

struct BeatFxModeLaunch {
    static constexpr const char* savedKey = "multiMode";
    // `saved`: the stored unit dictionaries (unit 1 first), or none; `singleShown`: per unit,
    // whether the other software shows it in single mode (missing entries: no opinion).
    static std::array<bool, 2> multi(const std::optional<DefaultsArray>& saved, const std::vector<bool>& singleShown);
    static std::vector<EngineCommand> commands(const std::array<bool, 2>& multi);
};

}  // namespace sorvane
