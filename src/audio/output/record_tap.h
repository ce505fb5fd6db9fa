#pragma once
// The master as the recorder takes it: the render thread writes whole render calls of
// interleaved stereo into a ring; the recorder's thread reads them out. A call that does not fit
// is dropped whole and counted.
#include <atomic>
#include <cstdint>
#include <memory>

namespace sorvane {

class RecordTap {
public:
    explicit RecordTap(int64_t capacityFrames);
    int64_t capacityFrames() const { return capacity_; }

    std::atomic<bool> armed{false};
    std::atomic<int64_t> droppedFrames{0};

    // Render thread: one call's master pair.
    void write(const float* left, const float* right, int frames);
    // Reader thread: up to maxFrames interleaved frames; returns the frames read.
    int64_t read(float* interleaved, int64_t maxFrames);
    int64_t available() const;

private:
    int64_t capacity_;
    std::unique_ptr<float[]> samples_;
    std::atomic<int64_t> written_{0};
    std::atomic<int64_t> consumed_{0};
};

}  // namespace sorvane
