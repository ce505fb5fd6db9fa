#pragma once
// The microphone strip of the mixer, rendered on the render thread: one or two microphones from
// the microphone ring through a low cut, a level each, a three-band EQ and an automatic feedback
// reducer (narrow notches on frequencies that ring); talkover ducks the music (whole band or
// voice band); the result goes to the master and the booth through limiters of their own.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/dsp/biquad.h"
#include "audio/dsp/crateline_eq.h"
#include "audio/engine/rt_lock.h"
#include "audio/fx/fx_unit.h"
#include "audio/output/output_stage.h"

namespace sorvane {

class LiveRing;
class RealFFT;
struct EngineCommand;

enum class MicEffect : int { echo = 0, reverb = 1, pitch = 2, robot = 3 };
enum class TalkoverMode : int { advanced = 0, normal = 1 };
enum class FeedbackReducerType : int { light = 0, heavy = 1 };

namespace TalkoverLevel {
inline constexpr double levelsDB[4] = {-6, -12, -18, -24};
inline constexpr int defaultSetting = 3;
inline constexpr double defaultDB = -18;
double dB(int setting);
double nearest(double dB);
}  // namespace TalkoverLevel

// The beat effect a microphone effect runs, and its start step.
BeatEffect micBeatEffect(MicEffect effect);
int micStartIndex(MicEffect effect);

struct MicMeter {
    float peak = 0;
    bool talkingOver = false;
    int notches = 0;
    std::vector<double> notchFrequencies;
    int64_t framesIn = 0;
    bool operator==(const MicMeter&) const = default;
};

enum class MicControlKind : uint8_t {
    on, level, eq, fxOn, fxType, fxLevel, talkover, talkoverMode, talkoverLevel, feedbackReducer, feedbackType,
    level2, micCount, lowCut, toBooth, limiterMaster, limiterBooth
};

struct MicControl {
    MicControlKind kind = MicControlKind::on;
    bool flag = false;   // on, fxOn, talkover, feedbackReducer, lowCut, toBooth, limiters
    int value = 0;       // eq band, fxType, talkoverMode, feedbackType, micCount
    float level = 0;     // level, eq knob, fxLevel, level2
    double dB = 0;       // talkoverLevel

    static MicControl of(MicControlKind k, bool flag) { return {k, flag, 0, 0, 0}; }
    static MicControl number(MicControlKind k, int v) { return {k, false, v, 0, 0}; }
    static MicControl knob(MicControlKind k, float v) { return {k, false, 0, v, 0}; }
    static MicControl eq(int band, float knob) { return {MicControlKind::eq, false, band, knob, 0}; }
    static MicControl talkoverLevel(double dB) { return {MicControlKind::talkoverLevel, false, 0, 0, dB}; }

    // The engine command that carries it (the `mic` case of the extras).
    EngineCommand command() const;
    static MicControl from(const EngineCommand& command);
};

class MicChannel {
public:
    static constexpr int fftSize = 2048;

    MicChannel(double sampleRate, int maxBlock);
    ~MicChannel();
    MicChannel(const MicChannel&) = delete;
    MicChannel& operator=(const MicChannel&) = delete;

    // ---- Render thread ----
    void apply(const MicControl& control);
    bool isActive() const;
    // Adds the microphone into the (ducked) master pair; with both booth pointers, rewrites the
    // booth pair as the ducked master plus the booth send.
    void render(int frames, float* outL, float* outR, float* boothL, float* boothR, LiveRing& ring, double bpm);
    void publishIdle(LiveRing& ring);

    // ---- Any thread ----
    MicMeter meter() const;

    // What the last feedback analysis saw (tests): the peak bin, its amplitude (the square root of
    // the bin's power over fftSize / 2: a sine's peak level for a sine on a bin) and the
    // interpolated frequency.
    struct Analysis {
        int bin = -1;
        double amplitude = 0;
        double frequency = 0;
        int runs = 0;
    };
    Analysis lastAnalysis() const { return analysis_; }
    double duckForTesting() const { return duck_; }
    const FxUnit& fx() const { return *fx_; }

private:
    void detect();
    void setNotch(int slot, double frequency);
    void clearNotches();
    void publish(LiveRing& ring);
    void sendLimiter(CratelineLimiter& lim, float* left, float* right, int n);

    const double sampleRate_;
    const int maxBlock_;
    std::unique_ptr<float[]> micL_, micR_, toMasterL_, toMasterR_, toBoothL_, toBoothR_, duckGain_;

    // Controls.
    bool on_ = false;
    float levelKnob_ = 1, level2Knob_ = 1;
    float eqKnob_[3] = {0.5f, 0.5f, 0.5f};
    bool eqDirty_ = true;
    bool talkover_ = false;
    TalkoverMode talkoverMode_ = TalkoverMode::advanced;
    float talkoverGain_ = 0.12589253f;
    bool reducer_ = false;
    FeedbackReducerType reducerType_ = FeedbackReducerType::light;
    bool stereo_ = false;
    bool toBooth_ = true;
    float onSmoothed_ = 0;
    MicEffect fxType_ = MicEffect::echo;
    std::unique_ptr<FxUnit> fx_;

    ClCoeffs lowCutCoeffs_;
    ClState lowCutState_;
    ClGainRamp lowCutMix_;
    ClGainRamp trim1_, trim2_;
    ClCoeffs eqLow_, eqMid_, eqHigh_;
    ClState eqLowState_, eqMidState_, eqHighState_;
    ClGainRamp boothTrim_;
    CratelineLimiter limiterMaster_, limiterBooth_;

    Biquad notches_[6], notchesR_[6];
    double notchFreq_[6] = {0, 0, 0, 0, 0, 0};
    int notchUsed_ = 0;
    int notchNext_ = 0;

    ClCoeffs detCoeffs_;
    ClState detState_;
    float detPeak_ = 0;
    int detFrames_ = 0;
    int detCount_ = 0;
    int detPeriod_, detCap_, detOn_;

    float duckRise_, duckFall_;
    float duck_ = 1;
    ThreeBandSplit splitL_, splitR_;
    float peak_ = 0;

    std::unique_ptr<RealFFT> fft_;
    std::unique_ptr<float[]> history_, window_, frame_, real_, imag_, power_;
    int historyPos_ = 0;
    int hopCount_ = 0;
    int candidateBin_ = -10;
    int candidateCount_ = 0;
    Analysis analysis_;

    struct Published {
        float peak = 0;
        bool talkingOver = false;
        int notches = 0;
        int64_t framesIn = 0;
        double freqs[6] = {0, 0, 0, 0, 0, 0};
    };
    PublishedBox<Published> published_;
};

}  // namespace sorvane
