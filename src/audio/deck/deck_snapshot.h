#pragma once
// What other threads see of a deck: the render thread writes atomic cells once per callback
// (`DeckPublished::publish`), any thread reads them as a plain `DeckSnapshot`. No locks.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "audio/deck/deck_voice.h"

namespace sorvane {

struct DeckSnapshot {
    bool loaded = false;
    bool playing = false;
    double position = 0;
    double duration = 0;
    double cuePoint = 0;
    bool atCue = false;
    int hotCueMask = 0;
    float peak = 0;
    bool headphoneCue = false;
    double rate = 0;
    double gridBPM = 0;
    double bpm = 0;
    bool synced = false;
    bool isMaster = false;
    bool loopActive = false;
    double loopStart = -1;
    double loopEnd = -1;
    double beatPhase = 0;
    double gridFirstBeat = 0;
    double gridFirstDownbeat = 0;
    std::vector<double> memoryCues;
    std::array<double, 16> hotCues{};
    bool quantize = true;
    bool keyLock = false;
    std::array<double, 16> hotLoopEnds{};
    std::vector<double> memoryLoopEnds;
    int loopAdjust = 0;
    bool activeLoop = false;
    bool slip = false;
    bool slipping = false;
    double slipPosition = 0;
    bool reverse = false;
    double tempoRange = 0.1;
    double tempoPosition = 0;
    double syncMultiplier = 1;
    int keyShift = 0;
    bool keySync = false;
    int keyTonic = -1;
    bool keyMinor = false;
    float prePeak = 0;
    int bandOffMask = 0;
    int memoryRefusals = 0;
    DeckRefusal refusal = DeckRefusal::none;
    int64_t refusalSerial = 0;
    uint64_t beatMapID = 0;
    double loopBeats = 0;
    double localBeat = 0;
    double localDownbeat = 0;
    bool vinyl = true;
    bool stemsLoaded = false;
    double stemsReady = 0;
    int stemOn = 15;
    int stemSolo = -1;
    std::array<float, 4> stemLevels{1, 1, 1, 1};
    std::array<float, 4> stemGains{1, 1, 1, 1};
    bool beatSynced = false;
    bool jogTouched = false;
    bool atEnd = false;
    bool backCue = false;
    int64_t loadSerial = 0;
    int64_t seekSerial = 0;
    int64_t memoryCallSerial = 0;
    int64_t scanSerial = 0;
    int64_t playSerial = 0;
    int lastOperatedCue = DeckVoice::kNoHotCue;
    bool syncFollowing = false;
    int64_t doubleSerial = 0;
    bool autoBeatLoop = false;
    uint32_t autoBeatFraction = 65536;
    bool syncBpmPolicy = false;
    bool plainPlayback = false;

    DeckSnapshot() {
        hotCues.fill(-1);
        hotLoopEnds.fill(-1);
    }
    bool operator==(const DeckSnapshot&) const = default;
    static const DeckSnapshot& empty();
};

// Localisation key of a refusal's notice; empty for none.
const char* refusalNoticeKey(DeckRefusal refusal);

class DeckPublished {
public:
    DeckPublished();
    // Render thread only.
    void publish(const DeckVoice& voice, bool bpmSyncOnly);
    // Any thread.
    DeckSnapshot snapshot(double sampleRate) const;
    struct MemoryList {
        std::vector<double> cues, loopEnds;
    };
    MemoryList memoryList(double sampleRate) const;
    uint64_t beatMapID() const { return beatMapID_.load(std::memory_order_relaxed); }

private:
    template <class T>
    using A = std::atomic<T>;
    A<bool> loaded_{false}, playing_{false};
    A<int64_t> position_{0}, frames_{0}, cuePoint_{0};
    A<int> hotCueMask_{0};
    A<uint32_t> peakBits_{0};
    A<bool> headphoneCue_{false};
    A<uint64_t> rateBits_{0}, gridBPMBits_{0}, bpmBits_{0};
    A<bool> synced_{false}, beatSynced_{false}, jogTouched_{false}, atEnd_{false}, backCue_{false};
    A<int64_t> loadSerial_{0}, seekSerial_{0}, memoryCallSerial_{0}, scanSerial_{0}, playSerial_{0};
    A<int> lastOperatedCue_{DeckVoice::kNoHotCue};
    A<bool> syncFollowing_{false};
    A<int64_t> doubleSerial_{0};
    A<bool> syncBpmPolicy_{false}, plainPlayback_{false}, isMaster_{false}, loopActive_{false};
    A<int64_t> loopStart_{-1}, loopEnd_{-1};
    A<uint64_t> beatPhaseBits_{0}, firstBeatBits_{0}, firstDownbeatBits_{0};
    A<int> memoryCueCount_{0};
    A<int64_t> memorySequence_{0};
    A<int> memoryRefusals_{0};
    A<uint8_t> refusal_{0};
    A<int64_t> refusalSerial_{0};
    std::array<A<int64_t>, 16> memoryCueFrames_{};
    std::array<A<int64_t>, 16> hotCueFrames_{};
    A<bool> quantize_{true}, keyLock_{false};
    std::array<A<int64_t>, 16> hotLoopEndFrames_{};
    std::array<A<int64_t>, 16> memoryLoopEndFrames_{};
    A<int> loopAdjust_{0};
    A<bool> activeLoop_{false}, slip_{false}, slipping_{false};
    A<int64_t> slipPosition_{0};
    A<bool> reverse_{false};
    A<uint64_t> tempoRangeBits_, tempoPositionBits_{0}, syncMultiplierBits_;
    A<int> keyShift_{0};
    A<bool> keySync_{false};
    A<int> keyTonic_{-1};
    A<bool> keyMinor_{false};
    A<uint32_t> prePeakBits_{0};
    A<int> bandOffMask_{0};
    A<bool> vinyl_{true};
    A<uint64_t> beatMapID_{0};
    A<uint64_t> loopBeatsBits_{0};
    A<uint64_t> autoBeatLoopBits_{65536};
    A<uint64_t> localBeatBits_{0}, localDownbeatBits_{0};
    A<bool> stemsLoaded_{false};
    A<uint64_t> stemsReadyBits_{0};
    A<int> stemOn_{15}, stemSolo_{-1};
    A<uint64_t> stemLevels01_, stemLevels23_, stemGains01_, stemGains23_;
};

}  // namespace sorvane
