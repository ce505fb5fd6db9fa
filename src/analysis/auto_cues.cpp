#include "analysis/auto_cues.h"

#include <algorithm>
#include <cmath>

#include "analysis/checked_math.h"

namespace sorvane {

const char* AutoCue::toString(Role role) {
    switch (role) {
        case Role::intro: return "intro";
        case Role::drop: return "drop";
        case Role::breakdown: return "breakdown";
        case Role::outro: return "outro";
    }
    return "intro";
}

std::optional<AutoCue::Role> AutoCue::parseRole(std::string_view text) {
    for (Role r : {Role::intro, Role::drop, Role::breakdown, Role::outro})
        if (text == toString(r)) return r;
    return std::nullopt;
}

namespace {

// No track has this many phrases; the bound keeps damaged values from looping for ever.
constexpr double kMaxPhrases = 1'000'000;

struct Level {
    double start = 0;
    double lowAverage = 0;
};

// The anchor less whole phrases while it stays at or above 0 (a negative anchor stays).
double phraseOrigin(double anchor, double phrase) {
    if (anchor < 0) return anchor;
    if (anchor / phrase > kMaxPhrases) {
        double origin = anchor - phrase * std::floor(anchor / phrase);
        return origin < 0 ? origin + phrase : origin;
    }
    double origin = anchor;
    while (origin - phrase >= 0) origin -= phrase;
    return origin;
}

}  // namespace

std::optional<AutoCue::Result> AutoCue::place(const TrackAnalysis& a) {
    if (!a.bpm || !(*a.bpm > 0) || !std::isfinite(*a.bpm)) return std::nullopt;
    if (!a.waveform || a.waveform->low.empty()) return std::nullopt;
    const double duration = a.duration;
    const double anchor = a.firstDownbeat ? *a.firstDownbeat : a.firstBeat ? *a.firstBeat : 0.0;
    if (!std::isfinite(duration) || !std::isfinite(anchor)) return std::nullopt;

    const double bar = 4 * 60 / *a.bpm;
    const double phrase = barsPerPhrase * bar;
    const double origin = phraseOrigin(anchor, phrase);
    const auto& low = a.waveform->low;
    const double pps = a.waveform->pointsPerSecond;
    const int64_t count = int64_t(low.size());

    std::vector<Level> levels;
    for (double i = 0; i < kMaxPhrases; i += 1) {
        const double start = origin + phrase * i;
        if (start + bar > duration) break;
        const double end = std::min(start + phrase, duration);
        const int64_t from = std::max<int64_t>(0, checked::toInt64(start * pps));
        const int64_t to = std::min(count, checked::toInt64(end * pps));
        if (from >= count) break;  // every later window lies past the waveform as well
        if (from >= to) continue;
        double sum = 0;
        for (int64_t p = from; p < to; ++p) sum += low[size_t(p)];
        levels.push_back({start, sum / double(to - from)});
    }
    const size_t n = levels.size();
    if (n < 3) return std::nullopt;

    std::vector<double> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = levels[i].lowAverage;
    std::sort(sorted.begin(), sorted.end());
    const double p20 = sorted[size_t(double(n - 1) * 0.2)];
    const double p80 = sorted[size_t(double(n - 1) * 0.8)];
    const double spread = p80 - p20;
    const double middle = (p20 + p80) / 2;

    std::vector<bool> high(n);
    for (size_t i = 0; i < n; ++i) high[i] = spread > 8 && levels[i].lowAverage >= middle;
    // A single phrase unlike both neighbours takes their level; changes carry into the next step.
    for (size_t j = 0; j + 2 < n; ++j)
        if (high[j] == high[j + 2] && high[j] != high[j + 1]) high[j + 1] = high[j];

    Result result;
    for (size_t i = 0; i < n; ++i) {
        if (!result.sections.empty() && result.sections.back().high == high[i])
            result.sections.back().bars += barsPerPhrase;
        else
            result.sections.push_back({levels[i].start, barsPerPhrase, bool(high[i])});
    }

    auto& cues = result.cues;
    const double intro = std::max(result.sections.front().start, anchor);
    cues.push_back({intro < 0 ? 0.0 : intro, Role::intro, std::nullopt});
    if (spread > 8 && result.sections.size() >= 2) {
        for (size_t s = 1; s < result.sections.size(); ++s) {
            const auto& section = result.sections[s];
            Role role = section.high ? Role::drop : (s + 1 == result.sections.size() ? Role::outro : Role::breakdown);
            cues.push_back({section.start, role, std::nullopt});
        }
    }
    if (cues.back().role != Role::outro) {
        const double k = std::max(0.0, std::floor((duration - 4 * phrase - origin) / phrase));
        const double candidate = origin + phrase * k;
        if (candidate > cues.back().seconds + bar) cues.push_back({candidate, Role::outro, std::nullopt});
    }
    for (size_t i = 0; i < cues.size() && i < size_t(hotCueSlots); ++i) cues[i].hotCueSlot = int(i);
    if (cues.size() > maxCues) cues.resize(maxCues);
    return result;
}

}  // namespace sorvane
