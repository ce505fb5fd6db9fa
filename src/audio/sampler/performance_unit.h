#pragma once
// The sampler's tempo side: its own tempo, the beat phase it keeps, and whether it leads the decks
// as the sync master. The engine owns one and advances it once per block on the render thread.
#include <cstdint>

#include "audio/engine/engine_command.h"

namespace sorvane {

// The sampler's commands, in their fixed order (the order is their number in `Nested::sub`).
enum class SamplerControlKind : uint8_t {
    load, unload, play, release, stop, slotMode, slotGate, slotGain, slotSync, slotKeyLock, slotBPM, slotStart,
    bank, gain, volume, cue, quantize, bpmSync, bpm, master, osc, oscVolume, oscParameter, seqSelect, seqDelete,
    seqCall, seqLength, seqMute, seqErase, slotMute, metronome, metronomeLevel, seqLoad, seqLoadEvent, stopAll,
    seqRec, seqPlay, seqStop, seqSave
};

// A sampler command with a flag (bpmSync, master) or a value (bpm).
EngineCommand samplerCommand(SamplerControlKind kind, bool flag = false, double value = 0);

class PerformanceUnit {
public:
    explicit PerformanceUnit(double sampleRate);

    // Render thread. Applies a sampler command; true when the engine must drop its explicitly
    // chosen master deck (the sampler has just become the master).
    bool apply(const EngineCommand& command);
    // Render thread, once per block after the decks: the tempo in force and the beat phase. With
    // `bpmSync` on and another master, the phase follows `masterPhase` (the master's beat at the
    // end of the block); otherwise it runs free at the sampler's own tempo.
    void advance(int frames, double masterBPM, double masterPhase);

    bool syncMaster = false;  // the sampler leads tempo sync
    bool bpmSync = false;     // the sampler follows the master's tempo
    double ownBPM = 120;
    double bpmNow = 120;
    double phase = 0;  // beats

private:
    double sampleRate_;
};

}  // namespace sorvane
