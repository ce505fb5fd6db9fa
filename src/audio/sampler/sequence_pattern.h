#pragma once
// A sampler sequence pattern as an ordinary audio track: the snapshot the render side exports,
// its offline rendering into a stereo loop, the folder and file name that receive it, and the
// action that starts and loops it once it sits on a deck.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "audio/deck/track_buffer.h"
#include "platform/result.h"

namespace sorvane {

class MixEngine;

// What one pattern position plays: the slot's sample, its gain and where playing starts.
struct PatternSlot {
    Ref<TrackBuffer> track;
    float gainDB = 0;
    double startSeconds = 0;
};

struct SequencePattern {
    struct Hit {
        double beat = 0;
        int64_t position = 0;  // 0 ... 15 within the bank
        bool operator==(const Hit&) const = default;
    };
    static constexpr double maxLengthBeats = 64;
    static constexpr double maxSeconds = 600;
    static constexpr int fadeInFrames = 32;
    static constexpr int fadeOutFrames = 96;

    int64_t index = 0;  // shown 1-based
    double lengthBeats = 4;
    int64_t bank = 0;
    double bpm = 120;
    int64_t muteMask = 0;
    std::vector<Hit> hits;
    bool operator==(const SequencePattern&) const = default;

    // "PATTERN 1(128.00)": the index plus 1 and the tempo.
    std::string title() const;
    double seconds() const;

    struct Audio {
        std::vector<float> left, right;
    };
    using SlotLookup = std::function<std::optional<PatternSlot>(int64_t slot)>;
    // The loop at `sampleRate` with `tail` zero frames after it; none for a pattern without hits,
    // with a tempo or length that is not positive and finite, longer than 64 beats or 600 s.
    std::optional<Audio> render(double sampleRate, int64_t tail, const SlotLookup& slot) const;

    // A folder of its own for the file, named by the local date "yyyy-MM-dd HH.mm.ss" (with " 2",
    // " 3" ... when taken), and the title with "/" and ":" made "-" as the file name.
    Result<std::filesystem::path, std::error_code> claimFile(const std::filesystem::path& folder,
                                                             std::chrono::system_clock::time_point at) const;
    static std::string stamp(std::chrono::system_clock::time_point at);

    // Once the pattern's track is on the deck: start it unless it plays, and loop `beats`. None
    // when `autoPlay` is off or the beats are not positive and finite.
    using AfterLoad = std::function<void(MixEngine&)>;
    static std::optional<AfterLoad> afterLoad(int deck, double beats, bool autoPlay);
};

}  // namespace sorvane
