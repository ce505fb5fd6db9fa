#pragma once
// Cue points placed from a stored analysis alone: an intro cue at the first downbeat, drop and
// breakdown cues where the bass energy changes between 8-bar phrases, and an outro cue near the
// end, with the phrase-long sections found on the way.
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/track_analysis.h"

namespace sorvane {

struct AutoCue {
    enum class Role { intro, drop, breakdown, outro };
    static const char* toString(Role role);  // "intro", "drop", "breakdown", "outro"
    static std::optional<Role> parseRole(std::string_view text);

    struct Cue {
        double seconds = 0;
        Role role = Role::intro;
        std::optional<int> hotCueSlot;  // slots 0…7 for the first eight cues
        bool operator==(const Cue&) const = default;
    };
    // A run of phrases with the same energy level.
    struct Section {
        double start = 0;
        int bars = 0;
        bool high = false;
        bool operator==(const Section&) const = default;
    };
    struct Result {
        std::vector<Cue> cues;  // at most 16, in placement order
        std::vector<Section> sections;
        bool operator==(const Result&) const = default;
    };

    static constexpr int barsPerPhrase = 8;
    static constexpr size_t maxCues = 16;
    static constexpr int hotCueSlots = 8;

    // None without a positive tempo, without a waveform's low band, or with fewer than three
    // phrase windows that carry levels.
    static std::optional<Result> place(const TrackAnalysis& analysis);
};

}  // namespace sorvane
