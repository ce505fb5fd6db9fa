#pragma once
// One beat effect processor: a stereo, in-place, tempo-synchronised effect running one of the
// catalogue's effects at a time, with release effects, a tone filter and a cut and pan stage.
// Every line and buffer is allocated at construction; `process` allocates nothing and takes no
// lock. Controls are applied between blocks on the render thread.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/dsp/biquad.h"
#include "audio/fx/fx_catalogue.h"
#include "audio/fx/fx_control.h"
#include "audio/fx/fx_dsp.h"

namespace sorvane {

// What a control needs to know of the engine around the unit.
struct FxControlContext {
    int deckCount = 4;
    bool multi = false;  // the slot runs in multi mode
    double bpm = 0;      // the unit's tempo now (fxBPM)
};

class FxUnit {
public:
    // `seconds`: the longest delay the unit can give (the mixer's units use 17).
    FxUnit(double sampleRate, double seconds);
    FxUnit(const FxUnit&) = delete;
    FxUnit& operator=(const FxUnit&) = delete;

    // Processes a block in place at the music's tempo (beats per minute).
    void process(float* left, float* right, int frames, double bpm);
    bool isActive() const { return on || tail > 0 || releaseHeld || releaseActive; }

    // Applies one control (the engine handles what belongs to the row: multi mode and its units).
    void apply(const FxControl& c, const FxControlContext& context);

    // A fresh start for an owner that drives the unit itself: off, no release, effect state and
    // tail cleared, so nothing of the previous use sounds on.
    void makeFresh();

    void saveSnapshot();
    void storeSnapshot(BeatEffect e, const FxSnapshot& s);
    void recallSnapshot();
    FxSnapshot snapshotOf(BeatEffect e) const { return snapshots_[size_t(e)]; }
    uint64_t snapshotMask() const { return snapshotMask_; }
    BeatEffect lastSavedEffect() const { return lastSavedEffect_; }
    FxSnapshot lastSaved() const { return lastSaved_; }
    uint32_t snapshotSerial() const { return snapshotSerial_; }
    int beatMemory(BeatEffect e) const { return beatMemory_[size_t(e)]; }

    static float feedback(float knob, BeatEffect e);

    double sampleRate() const { return sampleRate_; }
    // Bytes held by the unit and its lines.
    size_t bytes() const;
    // Frames of the switch-off fade of the effects that stop at once.
    int offFadeFrames() const { return offFadeLength_; }
    // The longest delay of the main line, in frames.
    int longestDelay() const { return line_.capacity() - 4; }

    // Controls and owner settings.
    BeatEffect effect = BeatEffect::delay;
    bool on = false;
    float depth = 0.5f;
    int beatIndex = kDefaultBeatIndex;
    double timeMs = 0;
    int target = 1;
    double tapBPM = 0;
    ReleaseEffect release = ReleaseEffect::vinylBrake;
    int releaseBeatIndex = 4;
    bool releaseHeld = false;
    float params[2] = {0.5f, 0.5f};
    bool paramOn[2] = {false, false};
    bool paramsLive = true;
    bool slotParams = false;
    std::optional<float> feedbackOverride;

    // Read-outs of the running state.
    int tail = 0;
    bool releaseActive = false;

private:
    struct Block;
    void resetEffectState();
    void start(double period);
    void startRelease(double beat);
    void derive();
    void beatControl(int index, const FxControlContext& context);
    void timeStep(int ticks, const FxControlContext& context);
    double knob(FxParam p) const;
    bool button(FxParam p) const;
    void glide(double target, double rate);
    void reverseReader(float& vL, float& vR, double period);
    StereoSample echoFamily(const Block& b, float xL, float xR, float inL, float inR);
    StereoSample modulation(const Block& b, float inL, float inR);
    StereoSample loops(const Block& b, float inL, float inR);
    StereoSample voices(const Block& b, float inL, float inR, float xL, float xR);
    StereoSample releaseFrame(const Block& b, float inL, float inR);
    void spiralTail(float xL, float xR, float& dL, float& dR, float& rL, float& rR);

    const double sampleRate_;
    const int offFadeLength_;

    // Derived once per block.
    bool slotsLive_ = false;
    float k_[2] = {0.5f, 0.5f};
    bool b_[2] = {false, false};
    std::optional<float> feedbackNow_;
    std::optional<double> resonanceNow_;
    int toneMode_ = 0;
    float toneSet_ = -1;

    Biquad cutFilters_[4];  // high-pass 500 Hz L, R; low-pass 3000 Hz L, R
    float cutGain_[2] = {0, 0}, cutTarget_[2] = {0, 0};
    float panGain_[2] = {1, 1}, panNow_[2] = {1, 1};
    DelayLine preDelay_;
    double preDelayFrames_ = 0;
    Biquad transBand_[4];  // high-pass 300 Hz L, R; low-pass 3000 Hz L, R
    float transMidShare_ = 1, transRestShare_ = 1;
    Biquad lowCutTaps_[6];
    PitchShifter loopShifter_;
    float shiftMix_ = 0, revMix_ = 0, repitchMix_ = 0, darkMix_ = 0;
    int echoRevPos_ = 0;
    double lfoOffset_ = 0;
    double tapsNow_ = 7;
    double brakeWait_ = 0;
    float brakeRamp_ = 1;
    float darkNoise_ = 0;
    std::array<FxSnapshot, kBeatEffectCount> snapshots_{};
    uint64_t snapshotMask_ = 0;
    std::array<int, kBeatEffectCount> beatMemory_{};
    Biquad toneFilters_[2];
    DelayLine line_;
    DelayLine releaseLine_;
    double releaseDelay_ = 0;
    DelayLine history_;
    SmallReverb reverb_;
    double delayFrames_ = 0;
    double lfoPhase_ = 0;
    Biquad filters_[2];
    Biquad phaser_[8];
    float fbL_ = 0, fbR_ = 0;
    int rollLength_ = 0, rollPos_ = 0, rollRecorded_ = 0;
    bool rolling_ = false;
    std::unique_ptr<float[]> rollL_, rollR_;
    int rollCapacity_;
    int64_t counter_ = 0;
    double brakePos_ = 0, brakeSpeed_ = 1;
    bool braking_ = false;
    double releaseElapsed_ = 0, echoFeed_ = 0, spinPos_ = 0, spinSpeed_ = 0;
    float gateGain_ = 1;
    int lastBeatIndex_ = -1;
    BeatEffect lastEffect_ = BeatEffect::delay;
    bool wasOn_ = false;
    int offFade_ = 0;  // frames left of the switch-off fade
    PitchShifter shifter_;
    DelayLine robotLine_;
    double shepardPhases_[8] = {};
    double shepardPosition_ = 0;
    int revPos_ = 0;
    double sweepFrames_ = 0;
    // The spiral and reverb sweeps: advances while on and gives how far the sweep has gone (0…1,
    // times depth while slots are live); the knob sets its length around 8 periods.
    double sweepAmount(bool on, double knob, double period);
    uint32_t noiseState_ = 0x2545F491u;
    double ringPhase_ = 0, helixPos_ = 0;
    int helixLength_ = 0;
    double stretchAnchor_ = 0, grainPhase_ = 0;
    double grainStart_[2] = {0, 0};
    Biquad loopHighPass_[2];
    BeatEffect lastSavedEffect_ = BeatEffect::delay;
    FxSnapshot lastSaved_;
    uint32_t snapshotSerial_ = 0;
};

}  // namespace sorvane
