#pragma once
// The render-side view of a deck's separated stems: three stereo 16-bit stems over the track,
// with a readiness bitmap written by the stem worker and the mix coefficients of the moment.
// The render thread only reads it; every bitmap word is loaded with acquire ordering before any
// sample of the chunks it covers.
#include <atomic>
#include <cstdint>

namespace sorvane {

struct StemSource {
    const int16_t* vL = nullptr;  // vocals
    const int16_t* vR = nullptr;
    const int16_t* dL = nullptr;  // drums
    const int16_t* dR = nullptr;
    const int16_t* bL = nullptr;  // bass
    const int16_t* bR = nullptr;
    // One bit per chunk of chunkFrames frames; bits[wordCount] counts the chunks separated.
    const std::atomic<uint64_t>* bits = nullptr;
    int64_t wordCount = 0;
    int64_t chunkCount = 0;
    int64_t chunkFrames = 1;   // never 0 while the source exists
    int64_t limit = 0;         // frames covered by the bitmap
    int64_t lastStored = -1;   // last stem frame that may be read
    // The wanted mix: cO × track + cV × vocal + cB × bass + cD × drums.
    float cO = 1, cV = 0, cB = 0, cD = 0;

    // Whether chunk c (0 ≤ c < chunkCount) is ready in every stem.
    bool chunkReady(int64_t c) const {
        if (!bits || c < 0 || c >= chunkCount) return false;
        uint64_t word = bits[c >> 6].load(std::memory_order_acquire);
        return (word >> (c & 63)) & 1u;
    }
    // Whether every frame first ... last (inclusive) lies in ready chunks below `limit`.
    bool readyFor(int64_t first, int64_t last) const {
        if (first < 0 || last >= limit || last < first || chunkFrames <= 0) return false;
        for (int64_t c = first / chunkFrames, e = last / chunkFrames; c <= e; ++c)
            if (!chunkReady(c)) return false;
        return true;
    }
};

}  // namespace sorvane
