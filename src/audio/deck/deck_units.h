#pragma once
// Per-deck units that other parts of the system drive, in the form the deck voice needs now:
// stem playback state and the timecode drive. Both are inert until something feeds them (a stem
// set attached, a timecode unit engaging the drive); neither allocates.
#include <cstdint>
#include <optional>

#include "audio/deck/stem_source.h"

namespace sorvane {

class RefCounted;
class StemSet;

struct StemSettings {
    bool fourStems = true;
    bool solo = false;
    bool resetOnLoad = true;
    int bits() const { return (fourStems ? 1 : 0) | (solo ? 2 : 0) | (resetOnLoad ? 4 : 0); }
    static StemSettings fromBits(int b) { return {(b & 1) != 0, (b & 2) != 0, (b & 4) != 0}; }
    bool operator==(const StemSettings&) const = default;

    // The four part levels heard (vocal, inst, bass, drums) for an on mask, a soloed part (−1 none)
    // and the level settings. With three stems the bass goes with the instrumental part.
    void heard(int onMask, int soloPart, const float levels[4], float out[4]) const;
};

// Parts of a stem set, in lane order.
enum StemLane : int { stemVocal = 0, stemInst = 1, stemBass = 2, stemDrums = 3 };

struct DeckStems {
    RefCounted* set = nullptr;  // borrowed; the engine retires it
    std::optional<StemSource> source;
    bool live = false;  // the stems mix in the current block
    int onMask = 15;
    int soloPart = -1;
    float levels[4] = {1, 1, 1, 1};
    float gains[4] = {1, 1, 1, 1};
    float target[4] = {1, 1, 1, 1};
    int safeLo = 1, safeHi = -1;  // chunks last found ready (empty when safeLo > safeHi)
    StemSettings settings;
    double step = 0.01;       // gain change per frame: a full swing takes 10 ms
    double lookahead = 8;     // frames beyond the play head the stems should be ready for
    float scales[3] = {1, 1, 1};  // vocal, drums, bass: stored value → sample

    explicit DeckStems(double sampleRate = 48000);
    bool sourceAttached() const { return source.has_value(); }

    // Takes the set's planes over a track of `trackFrames`; a set made for another length, or
    // an object that is no stem set, gives no source and plays no stems (the reference is still
    // held, and given back when the stems are detached).
    void attach(RefCounted* object, const StemSet* stems, int64_t trackFrames);
    void detach();

    // True when a source is present and any part's target or gain differs from 1.
    bool wantsMixing() const;
    // The parts to send for an engine mask; 0 for no split (no source, none or all parts).
    int fxSplitMask(int mask) const;
    // Once per block while the stems mix or split: the gains move toward their targets by at
    // most `step` per frame, and the mixing coefficients of the main and send sources follow.
    void prepareBlock(int frames, int splitMask);
    // The source to read at a frame, or none where the stems are not ready.
    const StemSource* next(double at);
    // The same for the sent parts only (the mask of `prepareBlock`).
    const StemSource* fxSource(double at);
    // The send mix whatever the readiness (the stretcher checks its grains itself).
    const StemSource* sendMix() const { return source ? &fx_ : nullptr; }

    // Stem controls other than load and unload: press, setOn, solo, level, reset.
    enum class Control : uint8_t { press = 1, setOn = 2, solo = 3, level = 4, reset = 6 };
    void apply(Control c, int part, bool on, float value);
    // Targets from on mask, solo and levels.
    void recompute();

private:
    bool readyAt(double at);
    void coefficients(const float g[4], StemSource& s) const;
    StemSource fx_;
    double readyFrom_ = 1, readyTo_ = 0;  // frames of the chunk last found ready
};

struct DeckDVSDrive {
    bool engaged = false;         // timecode controls the deck
    const double* rates = nullptr;  // one rate per frame of the block, when given
    double blockRate = 0;
    double seekFrame = -1;        // a frame to jump to, −1 none; the voice clears it
    bool holdInternal = false;    // the deck plays internally at blockRate while engaged
    bool moving = false;          // the deck should play
    bool scratching = false;      // a timecode scratch: no key lock
};

}  // namespace sorvane
