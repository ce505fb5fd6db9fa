#pragma once
// Related-track conditions, their folders and matching pairs as the library keeps them. Their
// behaviour belongs to the related-tracks logic; here they are values that check their required
// keys and types and round-trip their JSON.
#include <optional>
#include <string>

#include "platform/json.h"

namespace sorvane {

struct RelatedCondition {
    std::string id;
    std::string name;
    Json criteria = Json::array();      // kept as written
    bool matchAll = true;
    std::optional<std::string> folder;  // RelatedFolder id; absent at the top level
    std::optional<Json> fileFormat;     // kept as written

    bool operator==(const RelatedCondition&) const = default;
    static std::optional<RelatedCondition> fromJson(const Json& value);
    Json toJson() const;
};

struct RelatedFolder {
    std::string id;
    std::string name;
    std::optional<std::string> parent;

    bool operator==(const RelatedFolder&) const = default;
    static std::optional<RelatedFolder> fromJson(const Json& value);
    Json toJson() const;
};

struct MatchingPair {
    std::string a;
    std::string b;

    bool operator==(const MatchingPair&) const = default;
    static std::optional<MatchingPair> fromJson(const Json& value);
    Json toJson() const;
};

}  // namespace sorvane
