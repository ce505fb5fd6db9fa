#pragma once
// The sampler's face towards the main side: the description of one slot as the application keeps
// it, and the copy of the sampler's published state that readers get.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvane {

enum class SamplerPlayMode : int { oneShot = 0, loop = 1 };

struct SamplerSlotInfo {
    std::string title;
    std::optional<std::filesystem::path> url;
    bool loaded = false;
    SamplerPlayMode mode = SamplerPlayMode::oneShot;
    bool gate = false;
    float gainDB = 0;  // −24 … +12
    bool sync = false;
    bool keyLock = false;
    double bpm = 0;  // 20 … 400, 0 = none given
    double startSeconds = 0;
    double duration = 0;
    std::optional<int64_t> colorIndex;
    bool operator==(const SamplerSlotInfo&) const = default;
};

namespace SamplerSizes {
inline constexpr int slotCount = 64;
inline constexpr int bankCount = 4;
inline constexpr int voiceCount = 16;
inline constexpr int sequenceSlots = 8;
}  // namespace SamplerSizes

// The answer to a sampler load, unload or edit: sent; ignored (a slot out of range, an edit of an
// empty slot); or busy (the command ring has no room, or too many loads wait for the render
// side), in which case nothing changed.
enum class SamplerSend { sent, ignored, busy };

struct SamplerState {
    int64_t bank = 0;
    double bpm = 120;
    float gain = 0.5f;
    float volume = 1;
    bool cue = false;
    bool quantize = true;
    bool bpmSync = false;
    bool master = false;
    int64_t oscMask = 0;  // bit i: oscillator sound i is on and not stopping
    float oscVolume = 0.8f;
    float oscParameter = 0.5f;
    std::array<int64_t, SamplerSizes::voiceCount> playingSlot = filled<int64_t>(-1);
    std::array<double, SamplerSizes::voiceCount> progress{};
    std::array<float, SamplerSizes::voiceCount> level{};
    float peak = 0;
    int64_t seqSelected = 0;
    bool seqPlaying = false;
    bool seqArmed = false;
    bool seqRecording = false;
    bool seqDirty = false;  // the working sequence differs from its saved slot
    double seqBeat = 0;     // never below 0
    double seqLengthBeats = 4;
    int64_t seqBank = 0;
    int64_t seqCount = 0;
    int64_t seqSource = -1;  // the saved slot the working sequence came from; −1 none
    std::array<bool, SamplerSizes::sequenceSlots> seqSaved{};
    std::array<double, SamplerSizes::sequenceSlots> seqSavedBeats{};
    int64_t seqMuteMask = 0;
    uint64_t slotMuteMask = 0;
    bool metronome = false;
    int64_t metronomeLevel = 2;

    bool isPlaying(int slot) const {
        return slot >= 0 && slot < SamplerSizes::slotCount && playingSlot[size_t(slot % SamplerSizes::voiceCount)] == slot;
    }
    bool oscOn(int index) const { return index >= 0 && index < 4 && ((oscMask >> index) & 1); }
    bool slotMuted(int slot) const { return slot >= 0 && slot < SamplerSizes::slotCount && ((slotMuteMask >> slot) & 1); }
    bool operator==(const SamplerState&) const = default;

private:
    template <class T>
    static constexpr std::array<T, SamplerSizes::voiceCount> filled(T v) {
        std::array<T, SamplerSizes::voiceCount> a{};
        a.fill(v);
        return a;
    }
};

}  // namespace sorvane
