#pragma once
// Key lock and key shift: a waveform-similarity overlap-add stretcher. Output is built from
// 1024-frame Hann grains laid every 512 output frames; each grain is read near the deck's play
// position at the offset (within ±256 frames) whose start best matches the audio that would
// naturally follow the previous grain. Tempo comes from how fast the caller moves the play
// position, pitch from the resampling ratio applied while each grain is read.
//
// Render thread only; every buffer is allocated at construction.
#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/deck/stem_source.h"

namespace sorvane {

class TimeStretcher {
public:
    static constexpr int grainFrames = 1024;
    static constexpr int hopFrames = 512;
    static constexpr int searchFrames = 256;
    static constexpr double minPitch = 0.25;
    static constexpr double maxPitch = 4.0;
    static constexpr double jumpFrames = 8;  // a larger play-head move restarts the grains

    // Diagnostics only; nothing reads them.
    static std::atomic<uint64_t> segmentsProduced;
    static std::atomic<uint64_t> resets;

    TimeStretcher();
    TimeStretcher(const TimeStretcher&) = delete;
    TimeStretcher& operator=(const TimeStretcher&) = delete;

    // The next frame read starts a fresh grain sequence.
    void reset();

    // Source frames one grain reads at a pitch (with room for interpolation). A track needs at
    // least span + 2 frames for every read of `produce` to stay inside it.
    static int64_t span(double pitch);

    struct Frame {
        float left = 0, right = 0;
    };
    // One output frame as the deck drives it: pitch (kept in 0.25 ... 4, 1 when not finite),
    // effect split, restart on a jump of more than 8 frames, a new hop when the last is used up.
    // `stems` is the main signal's stem source and `fx` the effect-send mix, each optional.
    Frame next(const float* left, const float* right, int64_t frames, double position, double pitchRatio,
               bool split, const StemSource* stems = nullptr, const StemSource* fx = nullptr);
    // The effect-send frame that goes with the main frame last read (while splitting).
    Frame fxSample() const { return fxSample_; }

    // Makes the next 512 output frames around `position`, a whole source frame.
    void produce(const float* left, const float* right, int64_t frames, int64_t position,
                 const StemSource* stems = nullptr, const StemSource* fx = nullptr);

    // Read-only state, for the deck and for tests.
    int readIndex() const { return readIndex_; }
    int64_t previousStart() const { return previousStart_; }
    double lastPosition() const { return lastPosition_; }
    double pitch() const { return pitch_; }
    bool splitting() const { return splitting_; }
    const float* outLeft() const { return outL_; }
    const float* outRight() const { return outR_; }

    void setPitch(double pitch);
    void setSplitting(bool on);

private:
    enum class Target { main, fx };
    void addSegment(const float* left, const float* right, int64_t start, int offset, int64_t span,
                    const StemSource* stems);
    void addFxSegment(const float* left, const float* right, int64_t start, int offset, int64_t span,
                      const StemSource* stems, const StemSource* fx);
    void addPlain(const float* xl, const float* xr, float* accL, float* accR, int64_t start, int offset);
    void addMixed(const float* x, const int16_t* vocal, const int16_t* bass, const int16_t* drums,
                  const StemSource& s, float* acc, int64_t start, int offset);
    void silence();

    std::unique_ptr<float[]> memory_;
    float* window_;
    float* accL_;
    float* accR_;
    float* accFxL_;
    float* accFxR_;
    float* outL_;
    float* outR_;
    float* outFxL_;
    float* outFxR_;

    bool splitting_ = false;
    Frame fxSample_;
    int readIndex_ = hopFrames;
    int64_t previousStart_ = -1;
    double lastPosition_ = -1;
    double pitch_ = 1;
};

}  // namespace sorvane
