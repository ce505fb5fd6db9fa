#pragma once
// Live audio between two clocks: one writer thread and one reader thread, each in its own audio
// callback. The reader resamples by a fixed ratio, waits until enough is buffered before it
// starts, drops excess latency in one jump and primes again after running dry. No locks.
#include <atomic>
#include <cstdint>
#include <memory>

namespace sorvane {

class LiveRing {
public:
    LiveRing(int channels, int capacityFrames, int primeFrames, int maxLatencyFrames);
    LiveRing(const LiveRing&) = delete;
    LiveRing& operator=(const LiveRing&) = delete;

    // ---- Writer ----
    // One pointer per ring channel; a block that does not fit is dropped whole.
    void write(const float* const* input, int frames);
    // One input whose samples go into every ring channel.
    void write(const float* mono, int frames);

    // ---- Reader ----
    // Fills `frames` samples of each ring channel; returns the frames made from buffered audio.
    int read(float* const* output, int frames);

    // Input frames consumed per output frame; values outside (0.05, 20) or not finite store 1.
    double ratio() const;
    void setRatio(double ratio);
    // Any thread: the reader drops what is buffered at its next read and primes again.
    void restart() { restartFlag_.store(true, std::memory_order_release); }

    int channels() const { return channels_; }
    int capacity() const { return capacity_; }
    int prime() const { return prime_; }
    int maxLatency() const { return maxLatency_; }
    int64_t overruns() const { return overrunCount_.load(std::memory_order_relaxed); }
    int64_t underruns() const { return underrunCount_.load(std::memory_order_relaxed); }
    int64_t framesRead() const { return readFrames_.load(std::memory_order_relaxed); }
    int64_t fill() const;

private:
    template <class Sample>
    void writeFrames(int frames, Sample sample);

    const int channels_;
    const int capacity_;
    const int prime_;
    const int maxLatency_;
    std::unique_ptr<float[]> ring_;
    std::atomic<int64_t> written_{0};
    std::atomic<int64_t> consumed_{0};
    std::atomic<uint64_t> ratioBits_;
    std::atomic<int64_t> lastWrite_{0};
    std::atomic<int64_t> overrunCount_{0};
    std::atomic<int64_t> underrunCount_{0};
    std::atomic<bool> restartFlag_{false};
    std::atomic<int64_t> readFrames_{0};
    bool primed_ = false;
    double frac_ = 0;
};

}  // namespace sorvane
