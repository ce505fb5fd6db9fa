#pragma once
// Each deck's quantize switch, remembered across runs: start sends the saved flags back to the
// decks, and the refresh tick saves a deck's flag when the deck changes it.
#include <array>
#include <optional>
#include <vector>

namespace sorvane {

class Defaults;

class DeckQuantizeMemory {
public:
    static constexpr const char* key = "deckQuantizeCrateline";

    // The saved per-deck flags, deck 1 first; empty when none are saved.
    static std::vector<bool> saved(const Defaults& defaults);
    // With one optional quantize state per deck (deck 1 first): when a present state differs from
    // the one seen last, saves the flags with those entries replaced and answers true. A deck's
    // first state is only remembered.
    bool observe(const std::vector<std::optional<bool>>& states, Defaults& defaults);

private:
    std::array<std::optional<bool>, 4> seen_;
};

}  // namespace sorvane
