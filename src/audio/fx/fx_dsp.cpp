#include "audio/fx/fx_dsp.h"

#include <cstring>

namespace sorvane {

namespace {
// Writes each page once more through a volatile store, so no zero page is left for the render
// thread to fault in, whatever the allocator or optimiser made of the zeroing.
void touch(float* p, size_t n) {
    volatile float* v = p;
    for (size_t i = 0; i < n; i += 1024) v[i] = 0;
    if (n > 0) v[n - 1] = 0;
}
}  // namespace

void touchPages(float* p, size_t n) { touch(p, n); }

int DelayLine::framesFor(double seconds, double sampleRate) {
    const double f = seconds * sampleRate;
    if (!(f > 0)) return 4;
    return int(std::min(f, 1e9));
}

DelayLine::DelayLine(int frames)
    : capacity_(std::max(frames, 4)),
      // Value-initialised: the zeroing touches every page now, not on the render thread.
      l_(new float[size_t(capacity_)]()),
      r_(new float[size_t(capacity_)]()) {
    touch(l_.get(), size_t(capacity_));
    touch(r_.get(), size_t(capacity_));
}

void DelayLine::clear() {
    std::memset(l_.get(), 0, size_t(capacity_) * sizeof(float));
    std::memset(r_.get(), 0, size_t(capacity_) * sizeof(float));
}

PitchShifter::PitchShifter(double windowSeconds, double sampleRate)
    : window_(std::max(1.0, std::trunc(windowSeconds * sampleRate))), line_(int(window_) + 16) {}

void PitchShifter::clear() {
    line_.clear();
    phase_ = 0;
}

SmallReverb::SmallReverb(double sampleRate) {
    static constexpr int combs44[4] = {1116, 1188, 1277, 1356};
    static constexpr int aps44[2] = {556, 441};
    // Scaled from 44.1 kHz; multiplied before dividing so exact lengths stay exact.
    for (int i = 0; i < 4; ++i) {
        combLengths_[i] = std::max(1, int(combs44[i] * sampleRate / 44100.0));
        combs_[i] = std::make_unique<DelayLine>(combLengths_[i] + 30);
    }
    for (int j = 0; j < 2; ++j) {
        apLengths_[j] = std::max(1, int(aps44[j] * sampleRate / 44100.0));
        allpasses_[j] = std::make_unique<DelayLine>(apLengths_[j] + 30);
    }
}

void SmallReverb::clear() {
    for (auto& c : combs_) c->clear();
    for (auto& a : allpasses_) a->clear();
}

size_t SmallReverb::bytes() const {
    size_t n = sizeof(*this);
    for (const auto& c : combs_) n += c->bytes() + sizeof(DelayLine);
    for (const auto& a : allpasses_) n += a->bytes() + sizeof(DelayLine);
    return n;
}

}  // namespace sorvane
