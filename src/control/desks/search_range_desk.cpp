#include "control/desks/search_range_desk.h"

namespace sorvane {

void SearchRangeDesk::setAll(int beats) {
    std::lock_guard g(lock_);
    range_.fill(beats);
}

void SearchRangeDesk::set(int beats, int deck) {
    if (deck < 1 || deck > int(range_.size())) return;
    std::lock_guard g(lock_);
    range_[size_t(deck - 1)] = beats;
}

int SearchRangeDesk::range(int deck) const {
    if (deck < 1 || deck > int(range_.size())) return 0;
    std::lock_guard g(lock_);
    return range_[size_t(deck - 1)];
}

}  // namespace sorvane
