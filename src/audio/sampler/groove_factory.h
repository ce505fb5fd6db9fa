#pragma once
// The two built-in kits of drum loops, "Sorvane House 124" and "Sorvane Techno 132", eight loops
// each. They are step patterns, not audio: each loop is synthesised at the engine's rate when it
// is loaded, with the kit's voices, its tail folded onto its start so it loops seamlessly, and
// normalised to −1 dB. A slot remembers a factory loop by its `file` text. Offline only.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/sampler/synth_kit.h"

namespace sorvane::GrooveFactory {

enum class Voice { kick, snare, clap, hat, openHat, rim, shaker, lowTom, highTom, ride };

struct Loop {
    std::string title;
    std::string file;  // unique over both kits
    double bpm = 120;
    int beats = 4;
    std::vector<std::pair<Voice, std::string>> lines;  // "x" a hit, "o" an accent, else a rest
    double swing = 0;  // the fraction of a sixteenth by which odd sixteenths are late
};

struct Preset {
    std::string name;
    std::vector<Loop> loops;
};

const std::vector<Preset>& presets();
// The first loop of the kits whose `file` is the text; none when no loop has it.
std::optional<Loop> loop(const std::string& file);

struct Audio {
    std::vector<float> left, right;
};
// The loop's audio at a rate: round(rate × 60 / bpm × beats) frames.
Audio render(const Loop& loop, double sampleRate);
// The frame of every beat 0 ... beats of a rendered loop of `frames` frames; the last is the
// frame count exactly.
std::vector<double> beatTable(const Loop& loop, double sampleRate, int64_t frames);

// The voices this kit adds beside the synthesis kit's drums.
void rim(Synth& s, double at, double level);
void tom(Synth& s, double at, double level, double hz);
void shaker(Synth& s, double at, double level);
void ride(Synth& s, double at, double level);

}  // namespace sorvane::GrooveFactory
