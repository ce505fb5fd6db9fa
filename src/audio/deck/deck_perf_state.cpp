#include "audio/deck/deck_perf_state.h"

#include <algorithm>
#include <cmath>

#include "audio/deck/deck_performance.h"
#include "audio/deck/deck_voice.h"
#include "platform/json.h"

namespace sorvane {

Json CensorSection::toJson() const {
    return Json{{"start", start}, {"end", end}, {"effect", effect}, {"beat", beat}};
}

std::optional<CensorSection> CensorSection::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto number = [&](const char* key) { return j.contains(key) && j.at(key).is_number(); };
    const auto integer = [&](const char* key) { return j.contains(key) && j.at(key).is_number_integer(); };
    if (!number("start") || !number("end") || !integer("effect") || !integer("beat")) return std::nullopt;
    const auto whole = [&](const char* key) -> std::optional<int> {
        const Json& v = j.at(key);
        if (v.is_number_unsigned()) {
            const auto u = v.get<uint64_t>();
            if (u > uint64_t(INT32_MAX)) return std::nullopt;
            return int(u);
        }
        const auto i = v.get<int64_t>();
        if (i < INT32_MIN || i > INT32_MAX) return std::nullopt;
        return int(i);
    };
    const auto effect = whole("effect"), beat = whole("beat");
    if (!effect || !beat) return std::nullopt;
    return CensorSection{j.at("start").get<double>(), j.at("end").get<double>(), *effect, *beat};
}

std::vector<CensorMark> CensorMarkers::marks(const DeckPerformanceState& s, double position, double from, double to) {
    std::vector<CensorMark> out;
    if (!std::isfinite(from) || !std::isfinite(to) || !(from < to)) return out;
    std::vector<CensorSection> kept;
    for (const auto& c : s.sections)
        if (std::isfinite(c.start) && std::isfinite(c.end) && c.start < c.end && from <= c.end && c.start <= to)
            kept.push_back(c);
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    for (const auto& c : kept) out.push_back({c.start, c.end, s.censorOn, c.start <= position && position < c.end});
    return out;
}

std::optional<double> CensorMarkers::pendingIn(const DeckPerformanceState& s, double from, double to) {
    const double p = s.censorPendingIn;
    if (p >= 0 && std::isfinite(p) && from <= p && p <= to) return p;
    return std::nullopt;
}

DeckPerfPublished::DeckPerfPublished()
    : starts_(new double[sectionCapacity]()), ends_(new double[sectionCapacity]()),
      effects_(new int[sectionCapacity]()), beats_(new int[sectionCapacity]()), edges_(new double[9]()) {}

void DeckPerfPublished::publish(const DeckVoice& v) {
    if (!lock_.try_lock()) return;
    const DeckPerf& p = v.perf;
    const double rate = v.sampleRate;
    DeckPerformanceState& s = state_;
    s.slicerOn = p.slicerOn;
    s.slicerLoopMode = p.slicerLoopMode;
    s.slicerStart = p.slicerStart >= 0 ? p.slicerStart / rate : -1.0;
    s.slicerBeats = DeckPerformance::rangeBeats(v);
    s.slicerRoll = std::ldexp(1.0, std::clamp(p.rollIndex, 0, 3)) / 64;
    s.slicerHeld = p.held;
    s.slicerSection = DeckPerformance::slicerSectionNow(v);
    edgeCount_ = 0;
    if (p.slicerStart >= 0 && p.slicerOn && v.hasGrid()) {
        const double a = v.beatPosition(p.slicerStart);
        edges_[0] = p.slicerStart / rate;
        for (int i = 1; i <= 8; ++i) {
            double t = v.frameOfBeat(a + s.slicerBeats * i / 8) / rate;
            if (!std::isfinite(t)) t = v.map ? v.map->times[0] : 0.0;
            edges_[i] = t;
        }
        edgeCount_ = 9;
    }
    s.censorOn = p.censorOn;
    s.censorEffect = p.censorEffect;
    s.transBeat = p.transBeat;
    s.brakeBeat = p.brakeBeat;
    s.censorPendingIn = p.pendingIn >= 0 ? p.pendingIn / rate : -1.0;
    s.censorAdjust = p.adjust;
    s.censorLive = p.live && p.liveIn <= v.position && v.position < p.liveOut;
    s.flipPlaying = p.flip.next >= 0;
    s.jogCutterOn = v.cutter.on;
    s.jogCutterMove = v.cutter.lastMove;
    s.jogCutterRuns = v.cutter.runs;
    s.jogCutterPending = v.cutter.pending >= 0;
    s.jogCutterScratching = v.cutter.scratchRunning;
    s.jogCutterMuted = v.cutterMuted;
    count_ = std::min(p.censor.count(), sectionCapacity);
    for (int i = 0; i < count_; ++i) {
        starts_[i] = p.censor.starts()[i] / rate;
        ends_[i] = p.censor.ends()[i] / rate;
        effects_[i] = p.censor.effects()[i];
        beats_[i] = p.censor.beats()[i];
    }
    lock_.unlock();
}

DeckPerformanceState DeckPerfPublished::load() const {
    std::lock_guard<UnfairLock> guard(lock_);
    DeckPerformanceState s = state_;
    s.slicerEdges.assign(edges_.get(), edges_.get() + edgeCount_);
    s.sections.reserve(size_t(count_));
    for (int i = 0; i < count_; ++i) s.sections.push_back({starts_[i], ends_[i], effects_[i], beats_[i]});
    return s;
}

}  // namespace sorvane
