#include "control/loading/load_tickets.h"

namespace sorvane {

namespace {
bool validDeck(int deck) { return deck >= 1 && deck <= LoadTickets::maxDeck; }
}  // namespace

int64_t LoadTickets::take(int deck) {
    if (!validDeck(deck)) return -1;
    std::lock_guard<std::mutex> g(lock_);
    return ++counters_[size_t(deck - 1)];
}

bool LoadTickets::isCurrent(int deck, int64_t ticket) const {
    if (!validDeck(deck)) return false;
    std::lock_guard<std::mutex> g(lock_);
    return counters_[size_t(deck - 1)] == ticket;
}

bool LoadTickets::ifCurrent(int deck, int64_t ticket, const std::function<void()>& work) {
    if (!validDeck(deck)) return false;
    std::lock_guard<std::mutex> g(lock_);
    if (counters_[size_t(deck - 1)] != ticket) return false;
    if (work) work();
    return true;
}

}  // namespace sorvane
