#pragma once
// The small synthesis kit behind the sounds made in code (the starter samples and the factory
// drum loops): a growing stereo buffer with a deterministic noise source and its finishing step,
// a band-limited sawtooth, the three cookbook biquads, and four drum voices. Offline only, never
// on the render thread. Every rendering starts its noise from the same state, so a recipe always
// gives the same samples.
#include <cstdint>
#include <vector>

namespace sorvane {

class Synth {
public:
    static constexpr uint64_t initialSeed = 0x9e3779b97f4a7c15ull;
    static constexpr float peakAfterFinish = 0.8912509f;  // −1 dB full scale

    explicit Synth(double sampleRate);

    double sampleRate() const { return sampleRate_; }
    std::vector<float> left, right;

    // Extends both channels with silence to floor(seconds × rate) frames; never shortens them.
    void length(double seconds);
    // One draw of the noise source, in [−1, 1).
    double noise();
    // Fades the first 2 ms in (and the last 10 ms out to exactly 0 with `fadeOut`), then scales
    // the whole to a peak of −1 dB; a silent buffer stays silent.
    void finish(bool fadeOut);
    // Adds `value` at frame `i` of a channel when the frame exists.
    void add(std::vector<float>& channel, int64_t i, double value);
    int64_t frameAt(double seconds) const;

private:
    double sampleRate_;
    uint64_t seed_ = initialSeed;
};

// A sawtooth with its step smoothed over two samples.
struct Saw {
    double phase = 0;
    double next(double frequency, double sampleRate);
};

// Direct form I biquads of the audio EQ cookbook; `divisor` stands where the cookbook has 2Q.
class SynthFilter {
public:
    enum class Kind { bandPass, lowPass, highPass };
    SynthFilter(Kind kind, double frequency, double divisor, double sampleRate);
    // New coefficients, the history kept (a filter swept frame by frame).
    void set(Kind kind, double frequency, double divisor, double sampleRate);
    double process(double x);

private:
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// The drum voices, each adding one hit at `at` seconds (lengthening the buffer to hold it), and
// the cut to one 4/4 bar at 128 BPM.
namespace StarterSamples {
void kick(Synth& s, double at, double level);
void snare(Synth& s, double at, double level);
void clap(Synth& s, double at, double level);
void hat(Synth& s, double at, double level, bool open);
void trimToBar(Synth& s);
}  // namespace StarterSamples

}  // namespace sorvane
