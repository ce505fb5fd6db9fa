#pragma once
// A deck's performance state as far as the render path and the loops read it: whether the slicer
// is on and owns the loop, the censor sections and the section live in the block being rendered. The slicer, the flip store and the censor editing
// grow around it. The section store is allocated once, with the voice.
#include <cstdint>
#include <memory>

namespace sorvane {

// Cases of the engine's `perf` command (the command's `sub`).
enum class DeckPerfKind : uint8_t {
    slicer, slicerPad, slicerShift, slicerLength, slicerRoll, censorOn, censorEffect, censorBeat, censorPlace,
    setLoop, flipEvent, flipPlay, hotCueLaunch, bendDiff, censorIn, censorOut, censorClear, censorJumpIn,
    censorNextIn, censorPrevIn, censorClearAll, flipStop, loopReTrigger
};

// Censor sections in frames, in store order, with their effect and beat step.
class CensorSections {
public:
    static constexpr int capacity = 256;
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
    // Appends a section; false when the store is full or the section is empty or not finite.
    bool add(double start, double end, int effect, int beat) {
        if (count_ >= capacity || !(start < end) || !(start >= 0) || !(end < 1e18)) return false;
        starts_[count_] = start;
        ends_[count_] = end;
        effects_[count_] = effect;
        beats_[count_] = beat;
        ++count_;
        return true;
    }
    void clear() { count_ = 0; }
    int count() const { return count_; }
    const double* starts() const { return starts_.get(); }
    const double* ends() const { return ends_.get(); }
    const int* effects() const { return effects_.get(); }
    const int* beats() const { return beats_.get(); }

private:
    std::unique_ptr<double[]> starts_, ends_;
    std::unique_ptr<int[]> effects_, beats_;
    int count_ = 0;
};

struct DeckPerf {
    bool slicerOn = false;   // set by the slicer; loops and slip ask it
    bool rangeLoop = false;  // the slicer range is the deck's loop
    CensorSections censor;
    bool censorOn = false;
    bool live = false;  // a censor section overlaps the block now rendered
    double liveIn = 0, liveOut = 0, liveParam = 0;
    int liveEffect = 0;
};

}  // namespace sorvane
