#pragma once
// The beat-jump range per deck that the controller's search buttons jump by (0: they nudge).
// Shared by every router the model builds; any thread.
#include <array>
#include <mutex>

namespace sorvane {

class SearchRangeDesk {
public:
    static constexpr int cap = 128;
    // Sizes are held within 0...128.
    void setAll(int beats);
    // Decks outside 1...4 are ignored.
    void set(int beats, int deck);
    // Doubles the deck's size (at most 128) or halves it (rounding down: 1 becomes 0).
    void step(bool up, int deck);
    // The deck's range; 0 for a deck outside 1...4.
    int range(int deck) const;

private:
    mutable std::mutex lock_;
    std::array<int, 4> range_{};
};

}  // namespace sorvane
