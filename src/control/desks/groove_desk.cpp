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

GrooveDesk::GrooveDesk(int deckCount) : deckCount_(deckCount) { worker_ = std::thread([this] { work(); }); }

GrooveDesk::~GrooveDesk() {
    {
        std::lock_guard g(jobsLock_);
        stopping_ = true;
    }
    jobsChanged_.notify_all();
    worker_.join();
}

void GrooveDesk::work() {
    std::unique_lock g(jobsLock_);
    for (;;) {
        jobsChanged_.wait(g, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and every job done
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        g.unlock();
        job();
        g.lock();
        running_ = false;
        jobsChanged_.notify_all();
    }
}

void GrooveDesk::waitForCaptures() {
    std::unique_lock g(jobsLock_);
    jobsChanged_.wait(g, [this] { return jobs_.empty() && !running_; });
}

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
    {
        std::lock_guard g(jobsLock_);
        jobs_.push_back([this, request, listener, capture] { runCapture(request, listener, capture); });
    }
    jobsChanged_.notify_all();
    return true;
}

void GrooveDesk::runCapture(const CaptureRequest& request, const std::function<void(const Event&)>& listener,
                            const Capture& capture) {
    const std::optional<std::optional<Refusal>> refused =
        capture ? capture(request) : std::optional<std::optional<Refusal>>(std::optional<Refusal>());
    if (refused) {
        Event e = event(Event::Kind::refusedCapture);
        e.refusal = *refused;
        if (listener) listener(e);
        return;
    }
    {
        std::lock_guard g(lock_);
        armed_.reset();
    }
    if (listener) {
        Event e = event(Event::Kind::captured);
        e.fromDeck = request.fromDeck;
        e.deck = request.deck;
        e.slot = request.slot;
        e.source = request.source;
        listener(e);
    }
}

}  // namespace sorvane
