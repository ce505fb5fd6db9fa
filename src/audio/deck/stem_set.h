#pragma once
// A track's separated stems: vocal, drum and bass planes of signed 16-bit samples, one scale per
// stem, and one readiness bit per one-second chunk. Built (and sized) on the main side; the stem
// worker writes a chunk's samples and then marks it ready with release ordering, and the render
// thread reads the bits with acquire ordering before touching the samples. What the stem worker
// and the cache do with it grows around this record.
#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/engine/ref_counted.h"
#include "audio/deck/stem_source.h"
#include "audio/deck/track_buffer.h"

namespace sorvane {

enum class StemKind : int { vocal = 0, drums = 1, bass = 2 };

class StemSet : public RefCounted {
public:
    // A zeroed set over `track`: `frames` (the track's frames when 0 or less) limited to
    // 1 ... the track's frames; a scale that is not finite and positive becomes 1/32767.
    StemSet(const Ref<TrackBuffer>& track, int64_t frames = 0, const float* scales = nullptr);

    const TrackBuffer* track() const { return track_.get(); }
    int64_t frames() const { return frames_; }
    int64_t chunkFrames() const { return chunkFrames_; }
    int64_t chunkCount() const { return chunkCount_; }
    int64_t wordCount() const { return wordCount_; }
    float scale(StemKind k) const { return scales_[int(k)]; }
    const int16_t* plane(StemKind k, bool right) const { return planes_[2 * int(k) + (right ? 1 : 0)]; }
    const std::atomic<uint64_t>* readyBits() const { return bits_.get(); }

    // Stores float samples as round(x / scale), halves away from zero, within ±32767 (0 for a value
    // that is not finite). Frames outside the set are skipped. Main side, before `markReady`.
    void write(StemKind k, int64_t at, const float* left, const float* right, int64_t count);
    // The stored sample times its scale; 0 outside 0 ... frames − 1.
    float sample(StemKind k, int64_t frame, bool right) const;
    // Marks a chunk ready (release ordering) and counts it; a chunk outside the set or already
    // ready changes nothing.
    void markReady(int64_t chunk);
    bool chunkReady(int64_t chunk) const;
    int64_t readyCount() const { return bits_[size_t(wordCount_)].load(std::memory_order_acquire); }
    bool complete() const { return readyCount() >= chunkCount_; }

    // The render-side view with unity coefficients (plain track, no stems).
    StemSource source() const;

private:
    Ref<TrackBuffer> track_;
    int64_t frames_ = 1, chunkFrames_ = 1, chunkCount_ = 1, wordCount_ = 1;
    float scales_[3];
    std::unique_ptr<int16_t[]> samples_;
    const int16_t* planes_[6];
    std::unique_ptr<std::atomic<uint64_t>[]> bits_;
};

}  // namespace sorvane
