#include "audio/output/record_tap.h"

#include <algorithm>

namespace sorvane {

RecordTap::RecordTap(int64_t capacityFrames)
    : capacity_(std::max<int64_t>(capacityFrames, 1)), samples_(new float[size_t(capacity_) * 2]()) {}

void RecordTap::write(const float* left, const float* right, int frames) {
    if (frames < 1 || !armed.load(std::memory_order_relaxed)) return;
    const int64_t w = written_.load(std::memory_order_relaxed);
    const int64_t free = capacity_ - (w - consumed_.load(std::memory_order_acquire));
    if (free < frames) {
        droppedFrames.fetch_add(frames, std::memory_order_relaxed);
        return;
    }
    for (int i = 0; i < frames; ++i) {
        const int64_t at = (w + i) % capacity_;
        samples_[size_t(at) * 2] = left[i];
        samples_[size_t(at) * 2 + 1] = right[i];
    }
    written_.store(w + frames, std::memory_order_release);
}

int64_t RecordTap::available() const {
    return written_.load(std::memory_order_acquire) - consumed_.load(std::memory_order_relaxed);
}

int64_t RecordTap::read(float* out, int64_t maxFrames) {
    const int64_t c = consumed_.load(std::memory_order_relaxed);
    const int64_t n = std::min(maxFrames, written_.load(std::memory_order_acquire) - c);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t at = (c + i) % capacity_;
        out[i * 2] = samples_[size_t(at) * 2];
        out[i * 2 + 1] = samples_[size_t(at) * 2 + 1];
    }
    consumed_.store(c + std::max<int64_t>(n, 0), std::memory_order_release);
    return std::max<int64_t>(n, 0);
}

}  // namespace sorvane
