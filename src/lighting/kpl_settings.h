#pragma once
// The choices for lighting that follows the DJ players instead of the decks: whether it is on,
// whether the tempo master comes first, a player always followed, and the mood, bank and phrase
// used where a track has no song structure. Kept as the "kpl" entry of the lighting setup.
#include <cstdint>
#include <optional>

#include "platform/json_fwd.h"

namespace sorvane {

struct KPLLightingSettings {
    bool enabled = false;
    bool prioritizeMaster = true;
    std::optional<int64_t> forcedPlayer;
    int64_t defaultMood = 1;
    int64_t defaultBank = 1;
    int64_t defaultPhrase = 1;

    // Six keys; "forcedPlayer" is left out when none.
    Json toJson() const;
    // None when one of the five required keys is missing or of the wrong type.
    static std::optional<KPLLightingSettings> fromJson(const Json& json);
    bool operator==(const KPLLightingSettings&) const = default;
};

}  // namespace sorvane
