#include "library/smart_playlist.h"

namespace sorvane {

std::optional<SmartPlaylist> SmartPlaylist::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto m = value.find("matchAll");
    const auto r = value.find("rules");
    if (m == value.end() || !m->is_boolean()) return std::nullopt;
    if (r == value.end() || !r->is_array()) return std::nullopt;
    SmartPlaylist s;
    s.matchAll = m->get<bool>();
    s.rules = *r;
    return s;
}

Json SmartPlaylist::toJson() const {
    Json j = Json::object();
    j["matchAll"] = matchAll;
    j["rules"] = rules.is_array() ? rules : Json::array();
    return j;
}

}  // namespace sorvane
