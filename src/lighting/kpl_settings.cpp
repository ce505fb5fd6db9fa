#include "lighting/kpl_settings.h"

#include <nlohmann/json.hpp>

namespace sorvane {

Json KPLLightingSettings::toJson() const {
    Json o{{"enabled", enabled},
           {"prioritizeMaster", prioritizeMaster},
           {"defaultMood", defaultMood},
           {"defaultBank", defaultBank},
           {"defaultPhrase", defaultPhrase}};
    if (forcedPlayer) o["forcedPlayer"] = *forcedPlayer;
    return o;
}

std::optional<KPLLightingSettings> KPLLightingSettings::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    KPLLightingSettings s;
    for (auto [key, field] : {std::pair{"enabled", &s.enabled}, std::pair{"prioritizeMaster", &s.prioritizeMaster}}) {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_boolean()) return std::nullopt;
        *field = it->get<bool>();
    }
    for (auto [key, field] : {std::pair{"defaultMood", &s.defaultMood}, std::pair{"defaultBank", &s.defaultBank},
                              std::pair{"defaultPhrase", &s.defaultPhrase}}) {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_number_integer()) return std::nullopt;
        *field = it->get<int64_t>();
    }
    if (const auto it = json.find("forcedPlayer"); it != json.end() && !it->is_null()) {
        if (!it->is_number_integer()) return std::nullopt;
        s.forcedPlayer = it->get<int64_t>();
    }
    return s;
}

}  // namespace sorvane
