#include "audio/deck/stem_set.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

StemSet::StemSet(const Ref<TrackBuffer>& track, int64_t frames, const float* scales) : track_(track) {
    const int64_t trackFrames = track_ ? std::max<int64_t>(track_->frames(), 1) : 1;
    frames_ = frames <= 0 ? trackFrames : std::clamp<int64_t>(frames, 1, trackFrames);
    const double rate = track_ ? track_->sampleRate() : 0;
    chunkFrames_ = std::isfinite(rate) && rate >= 1 && rate < 1e9 ? int64_t(rate) : 1;
    chunkCount_ = (frames_ + chunkFrames_ - 1) / chunkFrames_;
    wordCount_ = (chunkCount_ + 63) / 64;
    for (int k = 0; k < 3; ++k) {
        const float s = scales ? scales[k] : 0.0f;
        scales_[k] = std::isfinite(s) && s > 0 ? s : 1.0f / 32767.0f;
    }
    samples_.reset(new int16_t[size_t(frames_) * 6]());
    for (int p = 0; p < 6; ++p) planes_[p] = samples_.get() + size_t(p) * size_t(frames_);
    bits_.reset(new std::atomic<uint64_t>[size_t(wordCount_) + 1]);
    for (int64_t w = 0; w <= wordCount_; ++w) bits_[size_t(w)].store(0, std::memory_order_relaxed);
}

void StemSet::write(StemKind k, int64_t at, const float* left, const float* right, int64_t count) {
    const float scale = scales_[int(k)];
    int16_t* l = samples_.get() + size_t(2 * int(k)) * size_t(frames_);
    int16_t* r = l + frames_;
    auto quantise = [scale](float x) -> int16_t {
        if (!std::isfinite(x)) return 0;
        const double q = std::round(double(x) / double(scale));
        return int16_t(std::clamp(q, -32767.0, 32767.0));
    };
    for (int64_t i = 0; i < count; ++i) {
        const int64_t f = at + i;
        if (f < 0 || f >= frames_) continue;
        if (left) l[f] = quantise(left[i]);
        if (right) r[f] = quantise(right[i]);
    }
}

float StemSet::sample(StemKind k, int64_t frame, bool right) const {
    if (frame < 0 || frame >= frames_) return 0;
    return float(plane(k, right)[frame]) * scales_[int(k)];
}

void StemSet::markReady(int64_t chunk) {
    if (chunk < 0 || chunk >= chunkCount_) return;
    const uint64_t bit = uint64_t(1) << (chunk & 63);
    const uint64_t was = bits_[size_t(chunk >> 6)].fetch_or(bit, std::memory_order_release);
    if (!(was & bit)) bits_[size_t(wordCount_)].fetch_add(1, std::memory_order_release);
}

bool StemSet::chunkReady(int64_t chunk) const {
    if (chunk < 0 || chunk >= chunkCount_) return false;
    return (bits_[size_t(chunk >> 6)].load(std::memory_order_acquire) >> (chunk & 63)) & 1u;
}

StemSource StemSet::source() const {
    StemSource s;
    s.vL = plane(StemKind::vocal, false);
    s.vR = plane(StemKind::vocal, true);
    s.dL = plane(StemKind::drums, false);
    s.dR = plane(StemKind::drums, true);
    s.bL = plane(StemKind::bass, false);
    s.bR = plane(StemKind::bass, true);
    s.bits = bits_.get();
    s.wordCount = wordCount_;
    s.chunkCount = chunkCount_;
    s.chunkFrames = chunkFrames_;
    s.limit = std::min(frames_, chunkCount_ * chunkFrames_);
    s.lastStored = frames_ - 1;
    return s;
}

}  // namespace sorvane
