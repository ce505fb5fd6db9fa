#pragma once
// The drum effect section of a deck (rolls and trans in beat lengths, and a held drum release)
// and the engine's stem effect mask: which stems the deck effects act on, forced to the drums
// while any drum section is engaged. States are published as single atomic words.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/fx/fx_catalogue.h"
#include "audio/fx/fx_unit.h"

namespace sorvane {

namespace StemFxMask {
inline constexpr int drums = 8;
inline constexpr int all = 15;
}  // namespace StemFxMask

struct StemFxState {
    int selected = 0;
    int effective = 0;
    bool forced = false;
    bool picked(int part) const { return part >= 0 && part < 4 && ((effective >> part) & 1) != 0; }
    static StemFxState fromWord(int word) { return {word & 15, (word >> 4) & 15, (word & 256) != 0}; }
    bool operator==(const StemFxState&) const = default;
};

struct DrumFxState {
    int sounding = -1;
    int releaseType = 0;
    std::array<int, 3> releaseBeat{3, 2, 5};
    bool releaseHeld = false;
    int beat(int type) const { return releaseBeat[size_t(type == 0 ? 0 : type == 1 ? 1 : 2)]; }
    static DrumFxState fromWord(uint32_t word);
    bool operator==(const DrumFxState&) const = default;
};

class DrumFxDeck {
public:
    static constexpr int stackSize = 19;
    static constexpr std::array<double, 11> releaseBeats{1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 3.0 / 4, 1, 2, 4, 8, 16, 32};

    explicit DrumFxDeck(double sampleRate);
    DrumFxDeck(const DrumFxDeck&) = delete;
    DrumFxDeck& operator=(const DrumFxDeck&) = delete;

    void roll(int beatIndex, bool trans, bool down);
    void release(bool down);
    void setType(int type);
    void selectNext();
    void stepBeat(int delta);
    void endAll();

    bool isActive() const { return held_ > 0 || releaseDown_ || unit_.isActive() || releaseUnit_.isActive(); }
    // Engaged: the engine narrows the deck effects to the drums.
    bool engaged() const { return held_ > 0 || releaseDown_ || unit_.on; }
    void process(float* left, float* right, int frames, double bpm);

    uint32_t publishedBits() const { return published_.load(std::memory_order_relaxed); }
    DrumFxState state() const { return DrumFxState::fromWord(publishedBits()); }
    const FxUnit& unit() const { return unit_; }
    const FxUnit& releaseUnit() const { return releaseUnit_; }

private:
    void applyTop();
    void publish();

    FxUnit unit_;
    FxUnit releaseUnit_;
    std::array<int, stackSize> stack_;
    int held_ = 0;
    int releaseType_ = 0;
    std::array<int, 3> releaseBeat_{3, 2, 5};
    bool releaseDown_ = false;
    std::atomic<uint32_t> published_{0};
};

}  // namespace sorvane
