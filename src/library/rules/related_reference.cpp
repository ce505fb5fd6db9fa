#include "library/rules/related_reference.h"

#include <cstdint>

namespace sorvane {

std::string RelatedReference::key() const {
    switch (kind) {
    case Kind::list: return "list";
    case Kind::master: return "master";
    case Kind::deck: return std::to_string(deck);
    }
    return "master";
}

std::optional<RelatedReference> RelatedReference::fromKey(std::string_view text) {
    if (text == "list") return list();
    if (text == "master") return master();
    // A decimal integer with at most one sign and digits only; 1 to 4 names a deck.
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n > 1000 ? n : n * 10 + (c - '0');  // every value above 4 fails alike
    }
    if (negative || n < 1 || n > 4) return std::nullopt;
    return ofDeck(int(n));
}

}  // namespace sorvane
