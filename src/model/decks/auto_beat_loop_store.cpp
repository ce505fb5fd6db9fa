#include "model/decks/auto_beat_loop_store.h"

#include "audio/deck/deck_settings.h"
#include "platform/defaults.h"

namespace sorvane {

AutoBeatLoopStore::AutoBeatLoopStore(Defaults& defaults) : defaults_(defaults) {
    for (int d = 1; d <= 4; ++d) beats_[size_t(d - 1)] = AutoBeatLoopKeep::saved(d, defaults_);
}

AutoBeatLoopStore& AutoBeatLoopStore::shared() {
    static AutoBeatLoopStore store(Defaults::standard());
    return store;
}

double AutoBeatLoopStore::size(int deck) const { return deck >= 1 && deck <= 4 ? beats_[size_t(deck - 1)] : 4; }

bool AutoBeatLoopStore::step(int deck, bool up, bool looping) {
    if (deck < 1 || deck > 4) return false;
    const double now = beats_[size_t(deck - 1)];
    const double next = AutoBeatLoopKeep::step(now, up);
    if (next == now) return false;
    beats_[size_t(deck - 1)] = next;
    emit beatsChanged();
    // A step made while looping lasts only until quit.
    if (AutoBeatLoopKeep::stepSaves(looping)) AutoBeatLoopKeep::save(deck, next, defaults_);
    return true;
}

}  // namespace sorvane
