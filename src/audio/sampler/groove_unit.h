#pragma once
// The deck's groove player: eight slotStates of drum loops (two banks of four positions) played in
// time with the deck's beat grid on top of the deck's own audio. Render thread: `apply`,
// `prepare`, `next` and `publish` take no lock, allocate nothing and never release a loop;
// retired loops go back through a ring that the main side empties in `collect`. Any thread
// reads the published state through `state()`.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/engine/spsc_queue.h"
#include "audio/sampler/drum_loop.h"

namespace sorvane {

struct DeckStems;
struct EngineCommand;

// The gain law of the slot and deck knobs: 0.5 is 0 dB, 1 is +9 dB, 0 is −71 dB (never silence).
namespace GrooveGain {
double db(float knob);
float linear(float slot, float deck);
}  // namespace GrooveGain

// One control for a deck's groove unit, as the engine command carries it.
struct GrooveControl {
    // Values are the command's case numbers; the drum-stem cases (20 on) go to the drum effect.
    enum class Kind : uint8_t { load = 0, unload, press, pressSlot, stop, bank, mode, slotGain, deckGain, stopAll };
    Kind kind = Kind::stopAll;
    int slot = 0;         // slot, position or bank
    bool flag = false;    // lock, or multi
    float value = 0;      // knob value
    DrumLoop* loop = nullptr;  // load: one reference moves with the command
    bool counted = false;      // a load or unload the sender counted for the retirement throttle

    static GrooveControl load(int slot, DrumLoop* loop, bool lock) { return {Kind::load, slot, lock, 0, loop}; }
    static GrooveControl unload(int slot, bool lock) { return {Kind::unload, slot, lock, 0, nullptr}; }
    static GrooveControl press(int position) { return {Kind::press, position, false, 0, nullptr}; }
    static GrooveControl pressSlot(int slot) { return {Kind::pressSlot, slot, false, 0, nullptr}; }
    static GrooveControl stop(int slot) { return {Kind::stop, slot, false, 0, nullptr}; }
    static GrooveControl bank(int bank) { return {Kind::bank, bank, false, 0, nullptr}; }
    static GrooveControl mode(bool multi) { return {Kind::mode, 0, multi, 0, nullptr}; }
    static GrooveControl slotGain(int slot, float knob) { return {Kind::slotGain, slot, false, knob, nullptr}; }
    static GrooveControl deckGain(float knob) { return {Kind::deckGain, 0, false, knob, nullptr}; }
    static GrooveControl stopAll() { return {Kind::stopAll, 0, false, 0, nullptr}; }

    // The engine command for a deck (1-based); the load's reference moves into it.
    EngineCommand command(int deck) const;
    // The unit control a groove command carries; none for the drum-stem cases.
    static std::optional<GrooveControl> from(const EngineCommand& c);
};

struct GrooveSlotState {
    uint64_t loopID = 0;
    bool playing = false;
    bool waiting = false;
    double phase = 0;
    float peak = 0;
    float gain = 0.5f;
    bool on() const { return playing || waiting; }
    bool operator==(const GrooveSlotState&) const = default;
};

struct GrooveState {
    std::array<GrooveSlotState, 8> slotStates{};
    int bank = 0;
    bool multi = false;
    float deckGain = 0.5f;
    bool drumsManaged = false;
    // The slot shown at a position of the current bank.
    std::optional<GrooveSlotState> visible(int position) const;
    bool anyOn() const;
    bool operator==(const GrooveState&) const = default;
};

// The deck's state as the unit needs it, built by the deck once per block.
struct GrooveDeckView {
    bool valid = false;
    bool moving = false;
    bool slip = false;
    bool slipping = false;
    bool reverse = false;
    bool loopActive = false;
    int64_t loadSerial = 0;
    double beat = 0;       // not a number when not valid
    double increment = 0;  // beats per output sample
};

class GrooveUnit {
public:
    static constexpr int slotCount = 8;
    static constexpr int positionCount = 4;
    // Loops retired and not yet collected that the ring can hold.
    static constexpr int graveyardCapacity = 63;

    struct Frame {
        float left = 0, right = 0;
    };

    explicit GrooveUnit(double sampleRate);
    ~GrooveUnit();
    GrooveUnit(const GrooveUnit&) = delete;
    GrooveUnit& operator=(const GrooveUnit&) = delete;

    // Render thread.
    void apply(const GrooveControl& control);
    bool prepare(const GrooveDeckView& view, DeckStems& stems);
    Frame next();
    void publish();
    bool searched = false;  // set by the deck's jog search, millisecond search and scan

    // Any thread.
    GrooveState state() const;
    // Main thread: releases the retired loops.
    void collect();
    // Main side throttle: loads and unloads not yet applied, plus loops waiting in the ring, must
    // fit the ring so that the render side never has to keep a loop it retires.
    bool hasRoom() const;
    void noteSent() { sent_.fetch_add(1, std::memory_order_acq_rel); }
    void noteDropped() { sent_.fetch_sub(1, std::memory_order_acq_rel); }

private:
    enum State : uint8_t { idle = 0, armed = 1, waiting = 2, playing = 3, stopping = 4 };
    enum class Drums : uint8_t { untouched, managing, released };
    struct Voice {
        DrumLoop* loop = nullptr;
        const float* left = nullptr;
        const float* right = nullptr;
        const double* table = nullptr;
        int beats = 0;
        int64_t frames = 0;
        uint64_t id = 0;
        uint8_t state = idle;
        double b0 = 0;
        float ramp = 0;
        float knob = 0.5f;
        float gain = 1;
        float target = 1;
        float peak = 0;
        double phase = 0;
        bool eject = false;
    };

    void retire(DrumLoop* loop);
    void empty(Voice& v);
    void toRest(Voice& v);       // idle, busy − 1, emptied when ejecting
    void stopVoice(Voice& v);    // stopping when sounding, else to rest
    void stopAll();
    void press(int slot);
    void launched(int i);
    void updateDrums(DeckStems& stems);
    bool active() const;

    std::array<Voice, slotCount> voices_{};
    int bank_ = 0;
    bool multi_ = false;
    float deckKnob_ = 0.5f;
    float step_;
    double sampleRate_;
    double beat_;
    double increment_ = 0;
    int64_t lastSerial_;
    bool wasTransport_ = false;
    bool wasLoop_ = false;
    Drums drums_ = Drums::untouched;
    bool savedDrumsOn_ = true;
    int busy_ = 0;
    bool frozen_ = false;
    bool dirty_ = true;
    SPSCQueue<DrumLoop*> graveyard_{graveyardCapacity + 1};
    std::unique_ptr<std::atomic<uint64_t>[]> words_;
    std::atomic<uint64_t> sent_{0}, applied_{0};
};

}  // namespace sorvane
