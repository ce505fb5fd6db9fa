#pragma once
// The automix's side that deck loading reaches: whether it runs, and which decks the DJ loaded by
// hand while it did (those it leaves alone). Main thread.
#include <array>
#include <cstddef>

namespace sorvane {

class Automix {
public:
    bool running() const { return running_; }
    void setRunning(bool on) {
        running_ = on;
        if (!on) djDecks_.fill(false);
    }
    // The DJ loaded a track on a deck (1 … 4) by hand.
    void djLoaded(int deck) {
        if (deck >= 1 && deck <= int(djDecks_.size())) djDecks_[size_t(deck - 1)] = true;
    }
    bool loadedByDJ(int deck) const { return deck >= 1 && deck <= int(djDecks_.size()) && djDecks_[size_t(deck - 1)]; }

private:
    bool running_ = false;
    std::array<bool, 4> djDecks_{};
};

}  // namespace sorvane
