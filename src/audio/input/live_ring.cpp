#include "audio/input/live_ring.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace sorvane {

namespace {
int ringChannels(int c) { return c < 2 ? 1 : 2; }
int ringCapacity(int c) { return std::max(c, 1024); }
int ringPrime(int p, int capacity) { return std::max(16, std::min(p, capacity / 4)); }
int ringLatency(int l, int prime, int capacity) { return std::max(2 * prime, std::min(l, capacity / 2)); }
}  // namespace

LiveRing::LiveRing(int channels, int capacityFrames, int primeFrames, int maxLatencyFrames)
    : channels_(ringChannels(channels)),
      capacity_(ringCapacity(capacityFrames)),
      prime_(ringPrime(primeFrames, capacity_)),
      maxLatency_(ringLatency(maxLatencyFrames, prime_, capacity_)),
      ring_(new float[size_t(capacity_) * size_t(channels_)]()),
      ratioBits_(std::bit_cast<uint64_t>(1.0)) {}

double LiveRing::ratio() const { return std::bit_cast<double>(ratioBits_.load(std::memory_order_relaxed)); }

void LiveRing::setRatio(double r) {
    const double v = std::isfinite(r) && r > 0.05 && r < 20 ? r : 1.0;
    ratioBits_.store(std::bit_cast<uint64_t>(v), std::memory_order_relaxed);
}

int64_t LiveRing::fill() const {
    return std::max<int64_t>(0, written_.load(std::memory_order_acquire) - consumed_.load(std::memory_order_acquire));
}

template <class Sample>
void LiveRing::writeFrames(int frames, Sample sample) {
    if (frames <= 0) return;
    const int64_t w = written_.load(std::memory_order_relaxed);
    const int64_t fill = w - consumed_.load(std::memory_order_acquire);
    if (int64_t(capacity_) - fill < frames) {
        overrunCount_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    float* ring = ring_.get();
    for (int i = 0; i < frames; ++i) {
        const size_t slot = size_t((w + i) % capacity_);
        for (int j = 0; j < channels_; ++j) {
            const float x = sample(j, i);
            ring[slot * size_t(channels_) + size_t(j)] = std::isfinite(x) ? x : 0.0f;
        }
    }
    lastWrite_.store(frames, std::memory_order_relaxed);
    written_.store(w + frames, std::memory_order_release);
}

void LiveRing::write(const float* const* input, int frames) {
    writeFrames(frames, [input](int j, int i) { return input[j][i]; });
}

void LiveRing::write(const float* mono, int frames) {
    writeFrames(frames, [mono](int, int i) { return mono[i]; });
}

int LiveRing::read(float* const* out, int frames) {
    if (frames <= 0) return 0;
    const int64_t w = written_.load(std::memory_order_acquire);
    int64_t r = consumed_.load(std::memory_order_relaxed);
    if (restartFlag_.exchange(false, std::memory_order_acq_rel)) {
        primed_ = false;
        frac_ = 0;
        r = w;
    }
    if (w - r > capacity_) r = w - capacity_;
    const double ratio = this->ratio();
    const double needed = double(frames) * ratio;
    const int64_t need = needed < 1e15 ? int64_t(needed) : int64_t(1e15);
    const int64_t threshold = std::max<int64_t>(lastWrite_.load(std::memory_order_relaxed) + need + 2, prime_);
    auto silence = [&](int from) {
        for (int j = 0; j < channels_; ++j)
            for (int i = from; i < frames; ++i) out[j][i] = 0;
    };
    if (!primed_) {
        if (w - r < threshold) {
            silence(0);
            consumed_.store(r, std::memory_order_release);
            return 0;
        }
        primed_ = true;
    }
    if (w - r > std::max<int64_t>(2 * threshold, maxLatency_)) {
        r = w - threshold;
        frac_ = 0;
    }
    const float* ring = ring_.get();
    int i = 0;
    for (; i < frames; ++i) {
        // Interpolation reads frames r and r + 1: both must be written.
        if (w - r <= 1) {
            silence(i);
            primed_ = false;
            underrunCount_.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        const size_t a = size_t(r % capacity_) * size_t(channels_);
        const size_t b = size_t((r + 1) % capacity_) * size_t(channels_);
        for (int j = 0; j < channels_; ++j) {
            const float sa = ring[a + size_t(j)], sb = ring[b + size_t(j)];
            out[j][i] = float(double(sa) + double(sb - sa) * frac_);
        }
        frac_ += ratio;
        const int64_t step = int64_t(frac_);
        r += step;
        frac_ -= double(step);
    }
    consumed_.store(r, std::memory_order_release);
    readFrames_.fetch_add(i, std::memory_order_relaxed);
    return i;
}

}  // namespace sorvane
