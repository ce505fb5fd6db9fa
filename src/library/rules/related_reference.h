#pragma once
// What a related-track list is based on: a deck, the track selected in the list, or the master
// deck. Kept in settings as its key text: the deck number, "list" or "master".
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

struct RelatedReference {
    enum class Kind { deck, list, master };
    Kind kind = Kind::master;
    int deck = 0;  // 1...4 for a deck

    static RelatedReference ofDeck(int n) { return {Kind::deck, n}; }
    static RelatedReference list() { return {Kind::list, 0}; }
    static RelatedReference master() { return {Kind::master, 0}; }

    std::string key() const;
    // "list", "master" or a deck number 1...4 written as plain digits; none for anything else.
    static std::optional<RelatedReference> fromKey(std::string_view text);
    bool operator==(const RelatedReference&) const = default;
};

}  // namespace sorvane
