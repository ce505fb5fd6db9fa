#pragma once
// Per-deck load counters: a newer load on a deck wins over an older one. The check and the work
// that depends on it (an engine command) run under one short lock, so a newer `take` cannot slip
// between them.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

namespace sorvane {

class LoadTickets {
public:
    static constexpr int maxDeck = 16;

    // Raises the deck's counter and returns the new ticket; -1 for a deck outside 1...16.
    int64_t take(int deck);
    bool isCurrent(int deck, int64_t ticket) const;
    // Runs `work` under the lock when the ticket is current; tells whether it ran.
    bool ifCurrent(int deck, int64_t ticket, const std::function<void()>& work);

private:
    mutable std::mutex lock_;
    std::array<int64_t, maxDeck> counters_{};
};

}  // namespace sorvane
