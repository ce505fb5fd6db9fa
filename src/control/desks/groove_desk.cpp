#include "control/desks/groove_desk.h"

#include <algorithm>

namespace sorvane {

namespace {
GrooveDesk::Event event(GrooveDesk::Event::Kind kind) {
    GrooveDesk::Event e;
    e.kind = kind;
    return e;
}
}  // namespace

int GrooveDesk::nextLength(int after) {
    switch (after) {
    case 4: return 8;
    case 8: return 16;
    case 16: return 32;
    default: return 4;
    }
}

bool GrooveDesk::enabled() const {
    std::lock_guard g(lock_);
    return on_;
}

void GrooveDesk::setEnabled(bool on) {
    std::lock_guard g(lock_);
    on_ = on;
    if (!on) armed_.reset();
}

GrooveDesk::State GrooveDesk::state() const {
    std::lock_guard g(lock_);
    return {armed_, length_, loadLock_, source_};
}

void GrooveDesk::setPreferences(bool loadLock, Source source) {
    std::lock_guard g(lock_);
    loadLock_ = loadLock;
    source_ = source;
}

void GrooveDesk::setLength(int beats) {
    if (std::find(std::begin(lengths), std::end(lengths), beats) == std::end(lengths)) return;
    std::lock_guard g(lock_);
    length_ = beats;
}

void GrooveDesk::stepLength() {
    std::lock_guard g(lock_);
    length_ = nextLength(length_);
}

void GrooveDesk::toggleArm(int deck) {
    if (deck < 1 || deck > deckCount_) return;
    std::lock_guard g(lock_);
    if (armed_ == deck) armed_.reset();
    else armed_ = deck;
}

void GrooveDesk::disarm() {
    std::lock_guard g(lock_);
    armed_.reset();
}

void GrooveDesk::setListener(std::function<void(const Event&)> listener) {
    std::lock_guard g(lock_);
    listener_ = std::move(listener);
}

void GrooveDesk::setCapture(Capture capture, SlotBusy busy) {
    std::lock_guard g(lock_);
    capture_ = std::move(capture);
    busy_ = std::move(busy);
}

bool GrooveDesk::pressWhileArmed(int deck, int slot) {
    CaptureRequest request;
    std::function<void(const Event&)> listener;
    Capture capture;
    SlotBusy busy;
    {
        std::lock_guard g(lock_);
        if (!armed_) return false;
        // Everything below works on this copy: later changes do not reach a capture under way.
        request = {*armed_, deck, slot, length_, source_, loadLock_};
        listener = listener_;
        capture = capture_;
        busy = busy_;
    }
    if (deck < 1 || deck > deckCount_ || slot < 0 || slot >= slotCount) return true;
    if (request.loadLock && busy && busy(deck, slot)) {
        if (listener) listener(event(Event::Kind::refusedLock));
        return true;
    }
    const std::optional<std::optional<Refusal>> refused =
        capture ? capture(request) : std::optional<std::optional<Refusal>>(std::optional<Refusal>());
    if (refused) {
        Event e = event(Event::Kind::refusedCapture);
        e.refusal = *refused;
        if (listener) listener(e);
        return true;
    }
    {
        std::lock_guard g(lock_);
        armed_.reset();
    }
    if (listener) {
        Event e = event(Event::Kind::captured);
        e.fromDeck = request.fromDeck;
        e.deck = deck;
        e.slot = slot;
        e.source = request.source;
        listener(e);
    }
    return true;
}

}  // namespace sorvane
