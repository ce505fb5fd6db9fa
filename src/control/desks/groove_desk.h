#pragma once
// The control side of the groove circuit shared by the screen and every controller router: the
// circuit's on switch, the deck armed for capture, the capture length, source and load lock. A
// slot press while a deck is armed captures a loop from the armed deck into the pressed slot.
// The loops themselves belong to the groove engine, which hands the desk its capture (`setCapture`);
// until one is set, a capture is refused and the desk stays armed. Captures run one after another
// on the desk's own worker thread, so a long one never holds up MIDI input or the screen; the
// listener hears from that thread. Any thread; one lock guards the fields and is never held while
// calling out.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace sorvane {

class GrooveDesk {
public:
    enum class Source { drums, original };
    enum class Refusal { noTrack, noGrid, noStems, stemsNotReady, tooShort };
    struct Event {
        enum class Kind { captured, refusedCapture, refusedLock };
        Kind kind = Kind::captured;
        int fromDeck = 0, deck = 0, slot = 0;  // captured
        Source source = Source::drums;        // captured
        std::optional<Refusal> refusal;       // refusedCapture: none for a failure of another kind
        bool operator==(const Event&) const = default;
    };
    struct State {
        std::optional<int> armedDeck;
        int length = 4;
        bool loadLock = false;
        Source source = Source::drums;
        bool operator==(const State&) const = default;
    };
    struct CaptureRequest {
        int fromDeck = 0, deck = 0, slot = 0, beats = 4;
        Source source = Source::drums;
        bool loadLock = false;
    };
    // Captures a loop from `fromDeck` and loads it into the slot: none on success, else the refusal
    // (none inside for a failure of another kind).
    using Capture = std::function<std::optional<std::optional<Refusal>>(const CaptureRequest&)>;
    // Whether a deck's slot is playing or waiting (the load lock refuses those).
    using SlotBusy = std::function<bool(int deck, int slot)>;

    static constexpr int lengths[] = {4, 8, 16, 32};
    static constexpr int slotCount = 8;
    static int nextLength(int after);

    explicit GrooveDesk(int deckCount = 4);
    // Finishes the captures already asked for, then stops the worker.
    ~GrooveDesk();
    GrooveDesk(const GrooveDesk&) = delete;
    GrooveDesk& operator=(const GrooveDesk&) = delete;

    bool enabled() const;
    // Switching the circuit off also disarms.
    void setEnabled(bool on);
    State state() const;
    void setPreferences(bool loadLock, Source source);
    void setLength(int beats);  // only one of `lengths`
    void stepLength();          // 4 → 8 → 16 → 32 → 4
    void toggleArm(int deck);
    void disarm();
    // A slot press (slot 0...7) while a deck is armed: true when the desk took it. The capture
    // itself runs later, on the worker.
    bool pressWhileArmed(int deck, int slot);
    // Waits until every capture asked for so far has finished (not from the listener).
    void waitForCaptures();

    void setListener(std::function<void(const Event&)> listener);
    void setCapture(Capture capture, SlotBusy busy);

private:
    const int deckCount_;
    mutable std::mutex lock_;
    bool on_ = true;
    std::optional<int> armed_;
    int length_ = 4;
    bool loadLock_ = false;
    Source source_ = Source::drums;
    std::function<void(const Event&)> listener_;
    Capture capture_;
    SlotBusy busy_;

    void runCapture(const CaptureRequest& request, const std::function<void(const Event&)>& listener,
                    const Capture& capture);
    void work();
    std::mutex jobsLock_;
    std::condition_variable jobsChanged_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;  // a job is under way
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace sorvane
