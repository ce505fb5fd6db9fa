#include "control/desks/search_range_desk.h"

#include <algorithm>

namespace sorvane {

void SearchRangeDesk::setAll(int beats) {
    std::lock_guard g(lock_);
    range_.fill(std::clamp(beats, 0, cap));
}

void SearchRangeDesk::set(int beats, int deck) {
    if (deck < 1 || deck > int(range_.size())) return;
    std::lock_guard g(lock_);
    range_[size_t(deck - 1)] = std::clamp(beats, 0, cap);
}

void SearchRangeDesk::step(bool up, int deck) {
    if (deck < 1 || deck > int(range_.size())) return;
    std::lock_guard g(lock_);
    int& r = range_[size_t(deck - 1)];
    r = up ? std::min(r * 2, cap) : r / 2;
}

int SearchRangeDesk::range(int deck) const {
    if (deck < 1 || deck > int(range_.size())) return 0;
    std::lock_guard g(lock_);
    return range_[size_t(deck - 1)];
}

}  // namespace sorvane
