#include "library/related_reference.h"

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
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '4') return ofDeck(text[0] - '0');
    return std::nullopt;
}

}  // namespace sorvane
