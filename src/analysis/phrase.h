#pragma once
// A phrase of a track: the bar where it starts (bar 0 at the grid's first downbeat), its kind and
// an optional display name. A phrase lasts until the next one starts; lists are in bar order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct Phrase {
    enum class Kind { intro, verse, up, chorus, down, bridge, outro };
    static constexpr std::array<Kind, 7> allKinds = {Kind::intro,  Kind::verse,  Kind::up,   Kind::chorus,
                                                     Kind::down,   Kind::bridge, Kind::outro};

    int64_t startBar = 0;
    Kind kind = Kind::intro;
    std::optional<std::string> name;  // replaces the kind's label when present

    // The stored text of a kind ("intro" … "outro"), and back; other texts give none.
    static const char* toString(Kind kind);
    static std::optional<Kind> parseKind(std::string_view text);

    // {"startBar": integer, "kind": text, "name"?: text}; a kind outside the list fails the read.
    Json toJson() const;
    OrderedJson toOrderedJson() const;
    static Result<Phrase, JsonError> fromJson(const Json& object);

    // Arrays of phrases; any bad element fails the whole list.
    static Json listToJson(const std::vector<Phrase>& phrases);
    static OrderedJson listToOrderedJson(const std::vector<Phrase>& phrases);
    static Result<std::vector<Phrase>, JsonError> listFromJson(const Json& array);

    bool operator==(const Phrase&) const = default;
};

}  // namespace sorvane
