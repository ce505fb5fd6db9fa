#include "audio/dsp/time_stretcher.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sorvane {

std::atomic<uint64_t> TimeStretcher::segmentsProduced{0};
std::atomic<uint64_t> TimeStretcher::resets{0};

namespace {

constexpr int G = TimeStretcher::grainFrames;
constexpr int H = TimeStretcher::hopFrames;

int64_t clampFrame(int64_t v, int64_t lo, int64_t hi) {
    // Lower bound first, then the upper one.
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// Sum of a·b + c·d over n frames: the offset search's score for one candidate, both channels in
// one pass. Explicit vectors where the compiler has them; the scalar loop elsewhere.
#if defined(__GNUC__)
using V8 = float __attribute__((vector_size(32)));
// Built twice on x86-64 (AVX2 and baseline SSE), picked once at load time.
#if defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
float score(const float* a, const float* b, const float* c, const float* d, int n) {
    V8 s0 = {}, s1 = {}, s2 = {}, s3 = {};
    V8 va, vb, vc, vd;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        std::memcpy(&va, a + i, sizeof va);
        std::memcpy(&vb, b + i, sizeof vb);
        std::memcpy(&vc, c + i, sizeof vc);
        std::memcpy(&vd, d + i, sizeof vd);
        s0 += va * vb;
        s1 += vc * vd;
        std::memcpy(&va, a + i + 8, sizeof va);
        std::memcpy(&vb, b + i + 8, sizeof vb);
        std::memcpy(&vc, c + i + 8, sizeof vc);
        std::memcpy(&vd, d + i + 8, sizeof vd);
        s2 += va * vb;
        s3 += vc * vd;
    }
    V8 s = (s0 + s1) + (s2 + s3);
    float r = ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
    for (; i < n; ++i) r += a[i] * b[i] + c[i] * d[i];
    return r;
}
#else
float score(const float* a, const float* b, const float* c, const float* d, int n) {
    float s[4] = {0, 0, 0, 0};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k) s[k] += a[i + k] * b[i + k] + c[i + k] * d[i + k];
    float r = (s[0] + s[1]) + (s[2] + s[3]);
    for (; i < n; ++i) r += a[i] * b[i] + c[i] * d[i];
    return r;
}
#endif

// Catmull-Rom through x[-1], x[0], x[1], x[2] at fraction f.
inline float cubic(float ym1, float y0, float y1, float y2, float f) {
    return y0 + f * (0.5f * (y1 - ym1) +
                     f * (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2 + f * (1.5f * (y0 - y1) + 0.5f * (y2 - ym1))));
}

}  // namespace

TimeStretcher::TimeStretcher() {
    // window, four accumulators, four hop outputs
    const size_t total = size_t(G) * 5 + size_t(H) * 4;
    memory_.reset(new float[total]());
    float* p = memory_.get();
    window_ = p; p += G;
    accL_ = p; p += G;
    accR_ = p; p += G;
    accFxL_ = p; p += G;
    accFxR_ = p; p += G;
    outL_ = p; p += H;
    outR_ = p; p += H;
    outFxL_ = p; p += H;
    outFxR_ = p;
    for (int n = 0; n < G; ++n)
        window_[n] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / G));
}

void TimeStretcher::reset() {
    readIndex_ = H;
    previousStart_ = -1;
    lastPosition_ = -1;
    resets.fetch_add(1, std::memory_order_relaxed);
}

int64_t TimeStretcher::span(double pitch) {
    return int64_t(std::ceil(pitch * G)) + 3;
}

void TimeStretcher::setPitch(double pitch) {
    if (!std::isfinite(pitch)) pitch = 1;
    pitch_ = std::clamp(pitch, minPitch, maxPitch);
}

void TimeStretcher::setSplitting(bool on) {
    if (on == splitting_) return;
    splitting_ = on;
    std::fill(accFxL_, accFxL_ + G, 0.0f);
    std::fill(accFxR_, accFxR_ + G, 0.0f);
    std::fill(outFxL_, outFxL_ + H, 0.0f);
    std::fill(outFxR_, outFxR_ + H, 0.0f);
}

TimeStretcher::Frame TimeStretcher::next(const float* left, const float* right, int64_t frames, double position,
                                         double pitchRatio, bool split, const StemSource* stems,
                                         const StemSource* fx) {
    setPitch(pitchRatio);
    setSplitting(split);
    if (!std::isfinite(position)) position = 0;
    if (lastPosition_ >= 0 && std::fabs(position - lastPosition_) > jumpFrames) {
        readIndex_ = H;
        previousStart_ = -1;
        resets.fetch_add(1, std::memory_order_relaxed);
    }
    lastPosition_ = position;
    if (readIndex_ > H - 1) {
        double p = std::clamp(position, -4.0e18, 4.0e18);
        produce(left, right, frames, int64_t(p), stems, fx);
    }
    Frame f{outL_[readIndex_], outR_[readIndex_]};
    if (splitting_) fxSample_ = Frame{outFxL_[readIndex_], outFxR_[readIndex_]};
    ++readIndex_;
    return f;
}

void TimeStretcher::silence() {
    std::fill(accL_, accL_ + G, 0.0f);
    std::fill(accR_, accR_ + G, 0.0f);
    std::fill(accFxL_, accFxL_ + G, 0.0f);
    std::fill(accFxR_, accFxR_ + G, 0.0f);
    std::fill(outL_, outL_ + H, 0.0f);
    std::fill(outR_, outR_ + H, 0.0f);
    std::fill(outFxL_, outFxL_ + H, 0.0f);
    std::fill(outFxR_, outFxR_ + H, 0.0f);
    previousStart_ = -1;
    readIndex_ = 0;
}

void TimeStretcher::produce(const float* left, const float* right, int64_t frames, int64_t position,
                            const StemSource* stems, const StemSource* fx) {
    segmentsProduced.fetch_add(1, std::memory_order_relaxed);
    const int64_t sp = span(pitch_);
    // The grain clamps keep every read inside the track only from span + 2 frames on; a shorter
    // (or missing) track gives silence instead of reading past its end.
    if (!left || !right || frames < sp + 2) {
        silence();
        return;
    }
    const int64_t hop = std::max<int64_t>(std::llround(pitch_ * H), 1);
    const int64_t last = std::max<int64_t>(frames - sp - 1, 1);

    std::memmove(accL_, accL_ + H, sizeof(float) * H);
    std::memmove(accR_, accR_ + H, sizeof(float) * H);
    std::fill(accL_ + H, accL_ + G, 0.0f);
    std::fill(accR_ + H, accR_ + G, 0.0f);
    if (splitting_) {
        std::memmove(accFxL_, accFxL_ + H, sizeof(float) * H);
        std::memmove(accFxR_, accFxR_ + H, sizeof(float) * H);
        std::fill(accFxL_ + H, accFxL_ + G, 0.0f);
        std::fill(accFxR_ + H, accFxR_ + G, 0.0f);
    }

    const int64_t target = clampFrame(position, 1, last);
    int64_t chosen = target;
    if (previousStart_ < 0) {
        // Fresh start: only the second half of a grain one hop back lands in the first output
        // half, so the sequence starts without a fade-in.
        std::fill(accL_, accL_ + G, 0.0f);
        std::fill(accR_, accR_ + G, 0.0f);
        const int64_t before = clampFrame(target - hop, 1, last);
        addSegment(left, right, before, -H, sp, stems);
        if (splitting_) {
            std::fill(accFxL_, accFxL_ + G, 0.0f);
            std::fill(accFxR_, accFxR_ + G, 0.0f);
            addFxSegment(left, right, before, -H, sp, stems, fx);
        }
    } else {
        const int64_t natural = clampFrame(previousStart_ + hop, 1, last);
        const int length = int(std::min<int64_t>(hop, H));
        float best = -FLT_MAX;
        int64_t previousCandidate = -1;
        for (int k = -searchFrames; k <= searchFrames; k += 2) {
            const int64_t candidate = clampFrame(target + k, 1, last);
            // A clamped repeat scores the same and can never win over the earlier one.
            if (candidate == previousCandidate) continue;
            previousCandidate = candidate;
            const float s = score(left + candidate, left + natural, right + candidate, right + natural, length);
            if (s > best) {
                best = s;
                chosen = candidate;
            }
        }
    }
    addSegment(left, right, chosen, 0, sp, stems);
    if (splitting_) addFxSegment(left, right, chosen, 0, sp, stems, fx);

    previousStart_ = chosen;
    std::memcpy(outL_, accL_, sizeof(float) * H);
    std::memcpy(outR_, accR_, sizeof(float) * H);
    if (splitting_) {
        std::memcpy(outFxL_, accFxL_, sizeof(float) * H);
        std::memcpy(outFxR_, accFxR_, sizeof(float) * H);
    }
    readIndex_ = 0;
}

namespace {
bool stemsUsable(const StemSource* s, int64_t start, int64_t span) {
    if (!s || s->lastStored < 0 || !s->vL || !s->vR || !s->dL || !s->dR || !s->bL || !s->bR) return false;
    return s->readyFor(start - 1, start + span);
}
}  // namespace

void TimeStretcher::addSegment(const float* left, const float* right, int64_t start, int offset, int64_t span,
                               const StemSource* stems) {
    if (stemsUsable(stems, start, span)) {
        addMixed(left, stems->vL, stems->bL, stems->dL, *stems, accL_, start, offset);
        addMixed(right, stems->vR, stems->bR, stems->dR, *stems, accR_, start, offset);
    } else {
        addPlain(left, right, accL_, accR_, start, offset);
    }
}

void TimeStretcher::addFxSegment(const float* left, const float* right, int64_t start, int offset, int64_t span,
                                 const StemSource* stems, const StemSource* fx) {
    const StemSource* s = stemsUsable(fx, start, span) ? fx : stemsUsable(stems, start, span) ? stems : nullptr;
    if (s) {
        addMixed(left, s->vL, s->bL, s->dL, *s, accFxL_, start, offset);
        addMixed(right, s->vR, s->bR, s->dR, *s, accFxR_, start, offset);
    } else {
        addPlain(left, right, accFxL_, accFxR_, start, offset);
    }
}

void TimeStretcher::addPlain(const float* xl, const float* xr, float* accL, float* accR, int64_t start,
                             int offset) {
    const int from = std::max(0, -offset);
    const int to = std::min(G, G - offset);
    float* al = accL + offset;
    float* ar = accR + offset;
    const float* w = window_;
    if (pitch_ == 1.0) {
        const float* sl = xl + start;
        const float* sr = xr + start;
        for (int i = from; i < to; ++i) al[i] += w[i] * sl[i];
        for (int i = from; i < to; ++i) ar[i] += w[i] * sr[i];
        return;
    }
    // Both channels share the read position of each output frame.
    const double p = pitch_;
    const double s0 = double(start);
    for (int i = from; i < to; ++i) {
        const double t = s0 + p * i;
        const int64_t j = int64_t(t);
        const float f = float(t - double(j));
        const float* l = xl + j;
        const float* r = xr + j;
        al[i] += w[i] * cubic(l[-1], l[0], l[1], l[2], f);
        ar[i] += w[i] * cubic(r[-1], r[0], r[1], r[2], f);
    }
}

void TimeStretcher::addMixed(const float* x, const int16_t* vocal, const int16_t* bass, const int16_t* drums,
                             const StemSource& s, float* acc, int64_t start, int offset) {
    const int from = std::max(0, -offset);
    const int to = std::min(G, G - offset);
    float* a = acc + offset;
    const float* w = window_;
    const float cO = s.cO, cV = s.cV, cB = s.cB, cD = s.cD;
    const int64_t lastStored = s.lastStored;
    auto mix = [&](int64_t j) {
        const int64_t k = std::min(j, lastStored);
        return cO * x[j] + cV * float(vocal[k]) + cB * float(bass[k]) + cD * float(drums[k]);
    };
    if (pitch_ == 1.0) {
        for (int i = from; i < to; ++i) a[i] += w[i] * mix(start + i);
        return;
    }
    const double p = pitch_;
    for (int i = from; i < to; ++i) {
        const double t = double(start) + p * i;
        const int64_t j = int64_t(t);
        const float f = float(t - double(j));
        a[i] += w[i] * cubic(mix(j - 1), mix(j), mix(j + 1), mix(j + 2), f);
    }
}

}  // namespace sorvane
