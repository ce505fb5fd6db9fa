#pragma once
// The colour effects other than the filter (jet, crush, noise, pitch, space, dub echo, sweep,
// gate/comp), one per deck voice, made at the voice's construction for the engine rate. The
// effects themselves belong to the effects engine; until it fills them in, a pair passes through
// unchanged. Render thread only; never allocates.
namespace sorvane {

enum class ColorEffect : int { filter = 0, jet, crush, noise, pitch, space, dubEcho, sweep, gateComp };

class ColorFXProcessor {
public:
    explicit ColorFXProcessor(double sampleRate) : sampleRate_(sampleRate) {}
    // One stereo sample: knob −1 ... 1 (negative on the low side), param 0 ... 1, tempo in BPM.
    void process(float& l, float& r, ColorEffect type, float knob, float param, double bpm) {
        (void)l, (void)r, (void)type, (void)knob, (void)param, (void)bpm;
    }
    double sampleRate() const { return sampleRate_; }

private:
    double sampleRate_;
};

}  // namespace sorvane
