#pragma once
// The small calculations behind the deck displays: the beat counter (current bar and beat, or the
// distance to the next memory cue), the platter angle and hot-cue countdown of the jog display,
// and the time spans of the scrolling waveform and the mix point link lanes per zoom step.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

struct DeckDisplayMath {
    enum class BeatCountMode { currentPosition, nextMemoryCueBars, nextMemoryCueBeats };
    enum class ZoomLayout { horizontal, vertical2, vertical4 };

    static constexpr std::array<double, 7> zoomSeconds = {1, 2, 3, 4, 8, 16, 24};
    static constexpr int defaultZoom = 4;
    static constexpr int exportZoomMin = 1;  // the EXPORT screen's zoom strip, both ends included
    static constexpr int exportZoomMax = 20;
    static constexpr int defaultExportZoom = 8;
    static constexpr std::array<double, 10> mixPointLinkZoomSeconds = {8, 16, 48, 84, 120, 240, 480, 720, 1260, 1800};
    static constexpr int defaultMixPointLinkZoom = 3;

    struct BeatCount {
        std::string value;        // "2.3", "16", "0.0"
        bool unitIsBars = false;  // label as bars (true) or beats (false)
        bool operator==(const BeatCount&) const = default;
    };
    struct HotCueCountdown {
        int64_t slot = 0;
        double laps = 0;
        bool operator==(const HotCueCountdown&) const = default;
    };
    // Whole beats from the grid's first downbeat at a time, and (bar, beat 0…3) at a time.
    using WholeBeats = std::function<int64_t(double)>;
    using BarAndBeat = std::function<std::pair<int64_t, int64_t>(double)>;

    static const char* toString(BeatCountMode mode);
    static std::optional<BeatCountMode> parseBeatCountMode(std::string_view text);

    // Constant tempo; none for a tempo that is not above 0 or a non-finite position or downbeat.
    static std::optional<BeatCount> beatCount(BeatCountMode mode, double position, double bpm, double downbeat,
                                              const std::vector<double>& memoryCues);
    static std::optional<BeatCount> beatCount(BeatCountMode mode, double position,
                                              const std::vector<double>& memoryCues, const WholeBeats& wholeBeats,
                                              const BarAndBeat& barAndBeat);

    // Degrees 0…360 of the platter at a position.
    static double platterAngle(double position, double secondsPerLap);
    // The nearest hot cue ahead within `laps` revolutions; `hotCues` is indexed by slot, and a
    // NaN entry marks an empty slot.
    static std::optional<HotCueCountdown> hotCueCountdown(double position, const std::vector<double>& hotCues,
                                                          double secondsPerLap, double laps);

    static double zoomSecondsFor(int step, ZoomLayout layout);
    static double mixPointLinkZoomSecondsFor(int step);
};

}  // namespace sorvane
