#pragma once
// A smart playlist's rules. The rules themselves belong to the smart-list evaluation; the library
// keeps them as the JSON they code as, so they round-trip unchanged.
#include <optional>

#include "platform/json.h"

namespace sorvane {

struct SmartPlaylist {
    bool matchAll = true;
    Json rules = Json::array();  // each element one rule, kept as written

    bool operator==(const SmartPlaylist&) const = default;

    // Requires "matchAll" (boolean) and "rules" (array); nullopt otherwise.
    static std::optional<SmartPlaylist> fromJson(const Json& value);
    Json toJson() const;
};

}  // namespace sorvane
