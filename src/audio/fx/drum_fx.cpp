#include "audio/fx/drum_fx.h"

#include <algorithm>

namespace sorvane {

DrumFxState DrumFxState::fromWord(uint32_t w) {
    DrumFxState s;
    s.sounding = int(w & 0x7F) - 1;
    s.releaseType = int((w >> 7) & 3);
    s.releaseBeat = {int((w >> 9) & 15), int((w >> 13) & 15), int((w >> 17) & 15)};
    s.releaseHeld = ((w >> 21) & 1) != 0;
    return s;
}

DrumFxDeck::DrumFxDeck(double sampleRate) : unit_(sampleRate, 6), releaseUnit_(sampleRate, 4) {
    stack_.fill(-1);
    publish();
}

void DrumFxDeck::publish() {
    const uint32_t top = held_ > 0 ? uint32_t(stack_[size_t(held_ - 1)] + 1) : 0;
    const uint32_t w = (top & 0x7F) | uint32_t(releaseType_) << 7 | uint32_t(releaseBeat_[0]) << 9 |
                       uint32_t(releaseBeat_[1]) << 13 | uint32_t(releaseBeat_[2]) << 17 |
                       (releaseDown_ ? 1u << 21 : 0u);
    published_.store(w, std::memory_order_relaxed);
}

void DrumFxDeck::applyTop() {
    if (held_ == 0) {
        unit_.on = false;
        return;
    }
    const int entry = stack_[size_t(held_ - 1)];
    const bool trans = entry >= 100;
    const BeatEffect e = trans ? BeatEffect::trans : BeatEffect::roll;
    if (unit_.effect != e) unit_.effect = e;
    // Every pad length is exactly the beat table's entry of the same index.
    unit_.beatIndex = trans ? entry - 100 : entry;
    unit_.depth = 0.5f;
    unit_.on = true;
}

void DrumFxDeck::roll(int i, bool trans, bool down) {
    if (i < 0 || i > (trans ? 9 : 8)) return;
    const int entry = trans ? 100 + i : i;
    int kept = 0;
    for (int k = 0; k < held_; ++k)
        if (stack_[size_t(k)] != entry) stack_[size_t(kept++)] = stack_[size_t(k)];
    for (int k = kept; k < held_; ++k) stack_[size_t(k)] = -1;
    held_ = kept;
    if (down && held_ < stackSize) stack_[size_t(held_++)] = entry;
    applyTop();
    publish();
}

void DrumFxDeck::release(bool down) {
    releaseDown_ = down;
    if (down) {
        releaseUnit_.release = ReleaseEffect(releaseType_);
        releaseUnit_.releaseBeatIndex = releaseBeat_[size_t(releaseType_)];
    }
    releaseUnit_.releaseHeld = down;
    publish();
}

void DrumFxDeck::setType(int t) {
    if (t < 0 || t > 2) return;
    releaseType_ = t;
    if (releaseDown_) {
        releaseUnit_.release = ReleaseEffect(t);
        releaseUnit_.releaseBeatIndex = releaseBeat_[size_t(t)];
    }
    publish();
}

void DrumFxDeck::selectNext() { setType((releaseType_ + 1) % 3); }

void DrumFxDeck::stepBeat(int delta) {
    const int step = delta > 0 ? 1 : delta < 0 ? -1 : 0;
    int& b = releaseBeat_[size_t(releaseType_)];
    b = std::clamp(b + step, 0, 10);
    if (releaseDown_) releaseUnit_.releaseBeatIndex = b;
    publish();
}

void DrumFxDeck::endAll() {
    stack_.fill(-1);
    held_ = 0;
    releaseDown_ = false;
    releaseUnit_.releaseHeld = false;
    unit_.on = false;
    publish();
}

void DrumFxDeck::process(float* left, float* right, int frames, double bpm) {
    if (unit_.isActive()) unit_.process(left, right, frames, bpm);
    if (releaseUnit_.isActive()) releaseUnit_.process(left, right, frames, bpm);
}

}  // namespace sorvane
