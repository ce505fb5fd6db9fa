#pragma once
// The starter pack: sixteen sounds the sampler is filled with when the user has none saved and
// the pack was never offered. They are synthesised here (eight effect one-shots, six drums, two
// one-bar loops at 128 BPM) and written as 48000 Hz stereo 24-bit WAV files. Offline only.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/sampler/sampler_types.h"
#include "audio/sampler/synth_kit.h"
#include "platform/audio_encoder.h"
#include "platform/result.h"

namespace sorvane::StarterSamples {

inline constexpr double sampleRate = 48000;

struct Sound {
    std::string title;
    std::string file;  // without ".wav"
    SamplerPlayMode mode = SamplerPlayMode::oneShot;
    double bpm = 0;
    std::function<void(Synth&)> render;
};

const std::vector<Sound>& sounds();
struct Audio {
    std::vector<float> left, right;
};
// The sound at 48000 Hz, faded in, faded out (one-shots only) and at −1 dB peak.
Audio render(const Sound& sound);
// Writes every sound into the folder as "<file>.wav"; the files in the order of `sounds`, or the
// first error met (the files before it stay).
Result<std::vector<std::filesystem::path>, EncodeError> write(const std::filesystem::path& folder);
bool shouldFill(int64_t savedSlots, bool alreadyOffered);

// The recipes.
void airHorn(Synth& s);
void siren(Synth& s);
void riser(Synth& s);
void impact(Synth& s);
void laser(Synth& s);
void subDrop(Synth& s);
void reverseCymbal(Synth& s);
void tapeStop(Synth& s);
void crash(Synth& s);
void drumLoop(Synth& s);
void percLoop(Synth& s);

}  // namespace sorvane::StarterSamples
