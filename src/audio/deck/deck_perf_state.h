#pragma once
// What the interface sees of a deck's performance pads: the slicer range and section, the
// censor sections in seconds, the flip replay and the jog cutter flags. The render thread hands
// it over once per callback through a try-locked cell with fixed buffers; the interface copies
// it out with the arrays built.
#include <memory>
#include <optional>
#include <vector>

#include "audio/engine/rt_lock.h"
#include "platform/json_fwd.h"

namespace sorvane {

struct DeckVoice;

// A censor section in seconds, as the sampler store saves it.
struct CensorSection {
    double start = 0, end = 0;
    int effect = 0;
    int beat = 0;
    bool operator==(const CensorSection&) const = default;

    Json toJson() const;
    // None when a key is missing or has the wrong type.
    static std::optional<CensorSection> fromJson(const Json& j);
};

struct DeckPerformanceState {
    bool slicerOn = false;
    bool slicerLoopMode = false;
    double slicerStart = -1;
    double slicerBeats = 8;
    double slicerRoll = 0.125;
    int slicerHeld = -1;
    int slicerSection = -1;
    std::vector<double> slicerEdges;
    bool censorOn = false;
    int censorEffect = 0;
    int transBeat = 1;
    int brakeBeat = 4;
    double censorPendingIn = -1;
    int censorAdjust = 0;
    bool censorLive = false;
    bool flipPlaying = false;
    bool jogCutterOn = false;
    int jogCutterMove = -1;
    int jogCutterRuns = 0;
    bool jogCutterPending = false;
    bool jogCutterScratching = false;
    bool jogCutterMuted = false;
    std::vector<CensorSection> sections;
    bool operator==(const DeckPerformanceState&) const = default;
};

// A censor section drawn on a waveform: `lit` while ACTIVE CENSOR is on, `current` while the
// play head is inside it.
struct CensorMark {
    double start = 0, end = 0;
    bool lit = false, current = false;
    bool operator==(const CensorMark&) const = default;
};

struct CensorMarkers {
    // The well-formed sections reaching into from … to (seconds), sorted by start.
    static std::vector<CensorMark> marks(const DeckPerformanceState& s, double position, double from, double to);
    // The pending censor IN when it lies within from … to.
    static std::optional<double> pendingIn(const DeckPerformanceState& s, double from, double to);
};

class DeckPerfPublished {
public:
    static constexpr int sectionCapacity = 32;
    DeckPerfPublished();
    // Render thread: skipped when the interface holds the cell.
    void publish(const DeckVoice& v);
    // Interface thread.
    DeckPerformanceState load() const;
    // For tests: holds the cell as a reader would.
    UnfairLock& lockForTesting() { return lock_; }

private:
    mutable UnfairLock lock_;
    DeckPerformanceState state_;
    std::unique_ptr<double[]> starts_, ends_;
    std::unique_ptr<int[]> effects_, beats_;
    int count_ = 0;
    std::unique_ptr<double[]> edges_;
    int edgeCount_ = 0;
};

}  // namespace sorvane
