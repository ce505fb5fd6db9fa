#include "analysis/deck_display_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/checked_math.h"

namespace sorvane {

namespace {

// Differences of caller-supplied counts, saturated instead of overflowing.
int64_t difference(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        return a > b ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return out;
}

std::string barBeatText(int64_t a, int64_t b) { return std::to_string(a) + "." + std::to_string(b); }

}  // namespace

const char* DeckDisplayMath::toString(BeatCountMode mode) {
    switch (mode) {
        case BeatCountMode::currentPosition: return "currentPosition";
        case BeatCountMode::nextMemoryCueBars: return "nextMemoryCueBars";
        case BeatCountMode::nextMemoryCueBeats: return "nextMemoryCueBeats";
    }
    return "currentPosition";
}

std::optional<DeckDisplayMath::BeatCountMode> DeckDisplayMath::parseBeatCountMode(std::string_view text) {
    for (auto m : {BeatCountMode::currentPosition, BeatCountMode::nextMemoryCueBars, BeatCountMode::nextMemoryCueBeats})
        if (text == toString(m)) return m;
    return std::nullopt;
}

std::optional<DeckDisplayMath::BeatCount> DeckDisplayMath::beatCount(BeatCountMode mode, double position, double bpm,
                                                                     double downbeat,
                                                                     const std::vector<double>& memoryCues) {
    if (!(bpm > 0) || !std::isfinite(bpm) || !std::isfinite(position) || !std::isfinite(downbeat)) return std::nullopt;
    WholeBeats whole = [bpm, downbeat](double t) {
        // Far-off cue times are clamped rather than overflowing the count.
        return checked::toInt64(std::floor(bpm * (t - downbeat) / 60 + 0.000001));
    };
    BarAndBeat barAndBeat = [whole](double t) {
        int64_t b = whole(t);
        int64_t bar = checked::floorDiv(b, 4);
        return std::pair<int64_t, int64_t>{bar, b - 4 * bar};
    };
    return beatCount(mode, position, memoryCues, whole, barAndBeat);
}

std::optional<DeckDisplayMath::BeatCount> DeckDisplayMath::beatCount(BeatCountMode mode, double position,
                                                                     const std::vector<double>& memoryCues,
                                                                     const WholeBeats& wholeBeats,
                                                                     const BarAndBeat& barAndBeat) {
    if (!std::isfinite(position)) return std::nullopt;
    if (mode == BeatCountMode::currentPosition) {
        auto [bar, beat] = barAndBeat(position);
        const int64_t top = std::numeric_limits<int64_t>::max();
        return BeatCount{barBeatText(bar == top ? bar : bar + 1, beat == top ? beat : beat + 1), true};
    }
    std::optional<double> next;
    for (double cue : memoryCues)
        if (cue - position > 0.001 && (!next || cue < *next)) next = cue;
    if (!next) return std::nullopt;
    const int64_t remaining = difference(wholeBeats(*next), wholeBeats(position));
    if (mode == BeatCountMode::nextMemoryCueBeats) return BeatCount{std::to_string(std::max<int64_t>(remaining, 0)), false};
    auto [bar0, beat0] = barAndBeat(position);
    auto [bar1, beat1] = barAndBeat(*next);
    int64_t bars = difference(bar1, bar0);
    int64_t beats = difference(beat1, beat0);
    if (beats < 0) {
        bars = difference(bars, 1);
        beats = beats > std::numeric_limits<int64_t>::max() - 4 ? beats : beats + 4;
    }
    if (bars < 0 || remaining < 1) return BeatCount{"0.0", true};
    return BeatCount{barBeatText(bars, beats), true};
}

double DeckDisplayMath::platterAngle(double position, double secondsPerLap) {
    if (!std::isfinite(position) || !(secondsPerLap > 0)) return 0;
    double laps = position / secondsPerLap;
    if (!std::isfinite(laps)) return 0;
    return (laps - std::floor(laps)) * 360;
}

std::optional<DeckDisplayMath::HotCueCountdown> DeckDisplayMath::hotCueCountdown(double position,
                                                                                 const std::vector<double>& hotCues,
                                                                                 double secondsPerLap, double laps) {
    if (!std::isfinite(position) || !(secondsPerLap > 0) || hotCues.empty()) return std::nullopt;
    std::optional<HotCueCountdown> best;
    for (size_t i = 0; i < hotCues.size(); ++i) {
        const double cue = hotCues[i];
        if (!(cue - position > 0.001)) continue;
        const double distance = (cue - position) / secondsPerLap;
        if (distance > laps) continue;
        if (!best || distance < best->laps) best = HotCueCountdown{int64_t(i), distance};
    }
    return best;
}

double DeckDisplayMath::zoomSecondsFor(int step, ZoomLayout layout) {
    const double span = zoomSeconds[size_t(std::clamp(step, 0, int(zoomSeconds.size()) - 1))];
    switch (layout) {
        case ZoomLayout::horizontal: return span;
        case ZoomLayout::vertical2: return span / 4;
        case ZoomLayout::vertical4: return span / 2;
    }
    return span;
}

double DeckDisplayMath::mixPointLinkZoomSecondsFor(int step) {
    return mixPointLinkZoomSeconds[size_t(std::clamp(step, 0, int(mixPointLinkZoomSeconds.size()) - 1))];
}

}  // namespace sorvane
