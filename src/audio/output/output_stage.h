#pragma once
// The last processing before samples reach the device: the peak limiter with hold and its
// output stage, the booth's stereo/mono ramp, and the microphone EQ laws.
#include <vector>

namespace sorvane {

struct CratelineLimiter {
    bool enabled = true;
    float gain = 1;
    int hold = 0;
    bool limiting = false;
    int holdSamples = 0;
    float attack = 1;
    float release = 1;

    CratelineLimiter() : CratelineLimiter(44100) {}
    explicit CratelineLimiter(double sampleRate);
};

// Processes one block of a stereo pair in place: non-finite samples become 0, the limiter acts
// (or releases what it still holds), then everything is clipped to -1...1.
void cratelineOutputStage(CratelineLimiter& limiter, bool on, float* left, float* right, int count);

// Soft clip of the headphone pair (limiter on) or hard clip (off); non-finite samples become 0.
void cueClip(float* left, float* right, int count, bool limiterOn);

struct ClGainRamp {
    float gain = 1, target = 1, step = 0;
    int left = 0;
    int samples = 1;
    void setTarget(float value);
    inline float next() {
        if (left > 0) {
            --left;
            gain = left == 0 ? target : gain + step;
        }
        return gain;
    }
};

struct BoothSettings {
    bool mono = false;
    bool limiterFollowsMaster = false;
    bool operator==(const BoothSettings&) const = default;
};

namespace CratelineMicEQ {
constexpr double lowCutHz = 80;
int step(float knob);
double loA(int step);
double hiA(int step);
double midG(int step);
double midQ(int step);
double loDB(int step);
double hiDB(int step);
double midDB(int step);
}  // namespace CratelineMicEQ

struct ClCoeffs;
namespace MixerRoutingProbe {
double magnitudeDB(const ClCoeffs& c, double atHz, double sampleRate);
double lowCutDB(double atHz, double sampleRate);
double micEQdB(double atHz, double low, double mid, double high, double sampleRate);
struct LimiterResult {
    float gain, out;
};
LimiterResult limiter(int samples, float level, bool enabled, double sampleRate);
float limiterRecovery(int loud, float level, int quiet, double sampleRate);
struct StageResult {
    std::vector<float> out, gain;
};
StageResult outputStage(const std::vector<float>& samples, bool on, int block, double sampleRate);
// The same signal through the block form the render loop uses; the output only.
std::vector<float> outputStageBlocks(const std::vector<float>& samples, bool on, int block, double sampleRate);
struct LimiterConstants {
    int holdSamples;
    float attack, release;
};
LimiterConstants limiterConstants(double sampleRate);
int rampSamples(double ms, double sampleRate);
// The fastest of `rounds` runs of the output stage over one second of a loud sine in blocks of
// 512, in milliseconds (infinity for 0 rounds).
double outputStageCost(double sampleRate, int rounds);
}  // namespace MixerRoutingProbe

}  // namespace sorvane
