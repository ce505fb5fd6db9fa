#pragma once
// Per-deck mute targets and the master-cue switch, kept for the render loop.
#include <atomic>
#include <cstdint>

namespace sorvane {

class TransportUnit {
public:
    static constexpr int maxDecks = 16;
    bool masterCue = false;
    float masterCueGain = 0;
    float muteTarget[maxDecks];
    float muteGain[maxDecks];
    int muteBits = 0;
    std::atomic<bool> masterCuePublished{false};
    std::atomic<int> mutePublished{0};

    TransportUnit() {
        for (int i = 0; i < maxDecks; ++i) muteTarget[i] = muteGain[i] = 1;
    }
    // Render thread.
    void setMute(int deck, bool on) {
        if (deck < 1 || deck > maxDecks) return;
        muteTarget[deck - 1] = on ? 0.0f : 1.0f;
        if (on) muteBits |= 1 << (deck - 1);
        else muteBits &= ~(1 << (deck - 1));
        mutePublished.store(muteBits, std::memory_order_relaxed);
    }
    void setMasterCue(bool on) {
        masterCue = on;
        masterCuePublished.store(on, std::memory_order_relaxed);
    }
};

}  // namespace sorvane
