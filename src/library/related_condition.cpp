#include "library/related_condition.h"

namespace sorvane {

namespace {

// A required text member; nullopt when missing, null or not a string.
std::optional<std::string> requiredString(const Json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// An optional text member: missing or null is absent; another type fails.
bool optionalString(const Json& o, const char* key, std::optional<std::string>& out) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) {
        out.reset();
        return true;
    }
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

}  // namespace

std::optional<RelatedCondition> RelatedCondition::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    RelatedCondition c;
    auto id = requiredString(value, "id");
    auto name = requiredString(value, "name");
    if (!id || !name) return std::nullopt;
    const auto criteria = value.find("criteria");
    if (criteria == value.end() || !criteria->is_array()) return std::nullopt;
    const auto matchAll = value.find("matchAll");
    if (matchAll == value.end() || !matchAll->is_boolean()) return std::nullopt;
    if (!optionalString(value, "folder", c.folder)) return std::nullopt;
    const auto format = value.find("fileFormat");
    if (format != value.end() && !format->is_null()) c.fileFormat = *format;
    c.id = std::move(*id);
    c.name = std::move(*name);
    c.criteria = *criteria;
    c.matchAll = matchAll->get<bool>();
    return c;
}

Json RelatedCondition::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["criteria"] = criteria.is_array() ? criteria : Json::array();
    j["matchAll"] = matchAll;
    if (folder) j["folder"] = *folder;
    if (fileFormat && !fileFormat->is_null()) j["fileFormat"] = *fileFormat;
    return j;
}

std::optional<RelatedFolder> RelatedFolder::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    RelatedFolder f;
    auto id = requiredString(value, "id");
    auto name = requiredString(value, "name");
    if (!id || !name) return std::nullopt;
    if (!optionalString(value, "parent", f.parent)) return std::nullopt;
    f.id = std::move(*id);
    f.name = std::move(*name);
    return f;
}

Json RelatedFolder::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    if (parent) j["parent"] = *parent;
    return j;
}

std::optional<MatchingPair> MatchingPair::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto a = requiredString(value, "a");
    auto b = requiredString(value, "b");
    if (!a || !b) return std::nullopt;
    return MatchingPair{std::move(*a), std::move(*b)};
}

Json MatchingPair::toJson() const { return Json{{"a", a}, {"b", b}}; }

}  // namespace sorvane
