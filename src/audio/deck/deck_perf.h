#pragma once
// A deck's performance pad state: the slicer, the censor sections with their editing state, the
// flip steps and the censor section live in the block being rendered. Both stores are allocated
// once, with the voice, and edited in place on the render thread.
#include <cstdint>
#include <memory>

namespace sorvane {

// Cases of the engine's `perf` command (the command's `sub`). Arguments ride in the nested
// payload: slicer (flag on, i0 loop mode), slicerPad (i0 section, flag down), slicerShift /
// slicerLength / slicerRoll / censorEffect / censorBeat / flipPlay (i0), flipEvent (i0 index,
// d0 beat, i1 slot), hotCueLaunch (i0 slot, flag unless gate cue), bendDiff (d0), censorOn
// (flag); censorPlace and setLoop carry seconds in `perfRange`.
enum class DeckPerfKind : uint8_t {
    slicer, slicerPad, slicerShift, slicerLength, slicerRoll, censorOn, censorEffect, censorBeat, censorPlace,
    setLoop, flipEvent, flipPlay, hotCueLaunch, bendDiff, censorIn, censorOut, censorClear, censorJumpIn,
    censorNextIn, censorPrevIn, censorClearAll, flipStop, loopReTrigger
};

// The effects a censor section plays, by raw value.
struct CensorEffect {
    enum : int { revRoll = 0, trans = 1, echo = 2, vinylBrake = 3 };
    static constexpr int count = 4;
    static const char* name(int effect);
    // Number of beat steps (0 for effects without steps).
    static int beatCount(int effect);
    static int defaultBeat(int effect);
    // The effect's length in beats for a beat step (clamped to the effect's steps).
    static double beat(int effect, int step);
};

// Censor sections in frames, in the order they were added; never overlapping, start < end.
class CensorSections {
public:
    static constexpr int capacity = 32;
    CensorSections()
        : starts_(new double[capacity]()), ends_(new double[capacity]()), effects_(new int[capacity]()),
          beats_(new int[capacity]()) {}
    CensorSections(const CensorSections& o) : CensorSections() { *this = o; }
    CensorSections& operator=(const CensorSections& o) {
        count_ = o.count_;
        for (int i = 0; i < count_; ++i) {
            starts_[i] = o.starts_[i];
            ends_[i] = o.ends_[i];
            effects_[i] = o.effects_[i];
            beats_[i] = o.beats_[i];
        }
        return *this;
    }
    // Adds a section, first removing every section it overlaps; the effect is kept in 0 … 3 and
    // a negative beat raised to 0. False when the section is empty or not finite, or the store
    // is still full.
    bool add(double start, double end, int effect, int beat);
    // The first section, in store order, holding the frame; −1 for none.
    int index(double frame) const;
    // Removes one entry, keeping the order of the others; an index out of range is ignored.
    void remove(int at);
    void clear() { count_ = 0; }
    int count() const { return count_; }
    const double* starts() const { return starts_.get(); }
    const double* ends() const { return ends_.get(); }
    const int* effects() const { return effects_.get(); }
    const int* beats() const { return beats_.get(); }
    double* starts() { return starts_.get(); }
    double* ends() { return ends_.get(); }
    int* effects() { return effects_.get(); }
    int* beats() { return beats_.get(); }

private:
    std::unique_ptr<double[]> starts_, ends_;
    std::unique_ptr<int[]> effects_, beats_;
    int count_ = 0;
};

// Recorded flip steps: step i jumps to hot cue slots[i] once the replay has advanced beats[i].
class FlipEvents {
public:
    static constexpr int capacity = 64;
    FlipEvents() : beats_(new double[capacity]()), slots_(new int[capacity]) {
        for (int i = 0; i < capacity; ++i) slots_[i] = -1;
    }
    FlipEvents(const FlipEvents& o) : FlipEvents() { *this = o; }
    FlipEvents& operator=(const FlipEvents& o) {
        for (int i = 0; i < capacity; ++i) {
            beats_[i] = o.beats_[i];
            slots_[i] = o.slots_[i];
        }
        count = o.count;
        next = o.next;
        elapsed = o.elapsed;
        return *this;
    }
    double* beats() { return beats_.get(); }
    int* cueSlots() { return slots_.get(); }
    const double* beats() const { return beats_.get(); }
    const int* cueSlots() const { return slots_.get(); }

    int count = 0;       // steps the replay plays
    int next = -1;       // next step to play; −1 when no replay runs
    double elapsed = 0;  // beats advanced since the replay started

private:
    std::unique_ptr<double[]> beats_;
    std::unique_ptr<int[]> slots_;
};

struct DeckPerf {
    // Slicer.
    bool slicerOn = false;
    bool slicerLoopMode = false;
    double slicerStart = -1;
    int slicerLengthIndex = 2;
    int rollIndex = 2;
    int held = -1;
    bool heldPaused = false;
    double returnPosition = 0;
    bool rangeLoop = false;  // the slicer range is the deck's loop
    FlipEvents flip;
    // ACTIVE CENSOR and its editing.
    CensorSections censor;
    bool censorOn = false;
    int censorEffect = 0;
    int transBeat = 1;
    int brakeBeat = 4;
    double pendingIn = -1;
    int adjust = 0;
    int adjustSection = -1;
    bool live = false;  // a censor section overlaps the block now rendered
    double liveIn = 0, liveOut = 0, liveParam = 0;
    int liveEffect = 0;
};

}  // namespace sorvane
