#include "control/decks/pad_performer.h"

#include <algorithm>

namespace sorvane {

std::optional<int> PadPerformer::keyboardCue(int deck) const {
    std::lock_guard g(lock_);
    auto it = keyboard_.find(deck);
    return it != keyboard_.end() ? std::optional(it->second) : std::nullopt;
}

std::map<int, int> PadPerformer::keyboard() const {
    std::lock_guard g(lock_);
    return keyboard_;
}

void PadPerformer::chooseKeyboardCue(int deck, int slot) {
    if (deck < 1 || deck > deckCount_ || slot < 0 || slot > 15) return;
    std::lock_guard g(lock_);
    keyboard_[deck] = slot;
}

int PadPerformer::keyboardScale() const {
    std::lock_guard g(lock_);
    return scale_;
}

void PadPerformer::setKeyboardScale(int scale) {
    std::lock_guard g(lock_);
    scale_ = scale;
}

int PadPerformer::keyboardPageNow(int deck) const {
    std::lock_guard g(lock_);
    auto it = page_.find(deck);
    if (it != page_.end()) return it->second;
    return scale_ == 1 ? 3 : 2;
}

void PadPerformer::keyboardPageStep(int step, int deck) {
    if (deck < 1 || deck > deckCount_) return;
    const int now = keyboardPageNow(deck);
    std::lock_guard g(lock_);
    page_[deck] = std::clamp(now + (step < 0 ? -1 : step > 0 ? 1 : 0), 1, KeyboardScreen::pages);
}

void PadPerformer::keyboardScreen(int index, int page, int deck, bool down) {
    if (deck < 1 || deck > deckCount_ || index < 0 || index > 7) return;
    std::unique_lock g(lock_);
    auto cue = keyboard_.find(deck);
    if (cue == keyboard_.end()) return;
    const int slot = cue->second;
    const auto entry = KeyboardScreen::entry(page, index, scale_);
    g.unlock();
    if (!entry || !send_) return;
    using K = KeyboardScreen::Entry::Kind;
    switch (entry->kind) {
    case K::shift:
        // The cue sounds at the pad's key while held, like a hot cue.
        if (down) send_(EngineCommand::deckInt(CommandKind::keyShift, deck, entry->semitones));
        send_(EngineCommand::deckSlot(CommandKind::hotCue, deck, slot, down));
        break;
    case K::keySync:
        if (down) send_(EngineCommand::deckBool(CommandKind::keySync, deck, true));
        break;
    case K::semitoneUp:
        if (down) send_(EngineCommand::deckInt(CommandKind::semitone, deck, 1));
        break;
    case K::semitoneDown:
        if (down) send_(EngineCommand::deckInt(CommandKind::semitone, deck, -1));
        break;
    case K::keyReset:
        if (down) send_(EngineCommand::deckOnly(CommandKind::keyReset, deck));
        break;
    case K::blank: break;
    }
}

void PadPerformer::modeChanged(int deck, const std::string&, const std::string& to) {
    if (to != "Keyboard") return;
    std::lock_guard g(lock_);
    keyboard_.erase(deck);
}

}  // namespace sorvane
