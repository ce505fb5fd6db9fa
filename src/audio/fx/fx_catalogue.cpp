#include "audio/fx/fx_catalogue.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

constexpr int none = -1;
using P = FxParam;
using R = FxDepthRole;

struct Row {
    const char* name;
    int knob0, knob1, button0, button1;
    FxDepthRole role;
    int minIndex, maxIndex, panelMax, start;
    int timeMin, timeMax;  // both 0: no time mode
};

constexpr int p(FxParam x) { return int(x); }

constexpr Row rows[kBeatEffectCount] = {
    {"DELAY", p(P::lrDelay), p(P::pan), p(P::lpf), p(P::hpf), R::level, 0, 9, 9, 5, 10, 4000},
    {"ECHO", p(P::feedback), p(P::filter), p(P::reverse), p(P::freeze), R::level, 0, 9, 9, 5, 10, 4000},
    {"SPIRAL", p(P::feedback), p(P::pitch), p(P::loCut), p(P::hiCut), R::level, 0, 9, 9, 5, 10, 4000},
    {"REVERB", p(P::roomSize), p(P::decay), p(P::lpf), p(P::hpf), R::level, 0, 6, 6, 3, 0, 0},
    {"REV DELAY", p(P::lrDelay), p(P::pan), p(P::lpf), p(P::hpf), R::level, 0, 9, 9, 5, 10, 4000},
    {"MT DELAY", p(P::swing), p(P::taps), p(P::loCut), p(P::hiCut), R::level, 0, 9, 9, 5, 10, 4000},
    {"UP ECHO", p(P::feedback), p(P::pitch), none, none, R::level, 0, 9, 9, 5, 10, 4000},
    {"DOWN ECHO", p(P::feedback), p(P::pitch), none, none, R::level, 0, 9, 9, 5, 10, 4000},
    {"TRANS", p(P::duty), p(P::swing), p(P::midCut), p(P::hiLoCut), R::level, 0, 9, 9, 5, 10, 16000},
    {"PAN", none, none, none, none, R::level, 0, 11, 9, 5, 10, 16000},
    {"FILTER", p(P::resonance), none, none, p(P::reverseLFO), R::level, 0, 11, 11, 7, 10, 32000},
    {"FLANGER", p(P::feedback), none, p(P::reverseFeedback), p(P::reverseLFO), R::level, 0, 11, 11, 7, 10, 32000},
    {"PHASER", p(P::feedback), none, p(P::reverseFeedback), p(P::reverseLFO), R::level, 0, 11, 11, 7, 10, 32000},
    {"SLIP ROLL", p(P::gate), none, p(P::lowFilter), p(P::highFilter), R::level, 0, 9, 9, 5, 10, 4000},
    {"ROLL", p(P::gate), none, p(P::lowFilter), p(P::highFilter), R::level, 0, 9, 9, 5, 10, 4000},
    {"REV ROLL", p(P::gate), none, p(P::lowFilter), p(P::highFilter), R::level, 0, 9, 9, 5, 10, 4000},
    {"ROBOT", p(P::pitch), p(P::modulation), p(P::loCut), p(P::hiCut), R::level, 0, 6, 6, 3, 0, 0},
    {"PITCH", p(P::pitch), none, p(P::loCut), p(P::hiCut), R::level, 0, 6, 6, 0, 0, 0},
    {"ENIGMA JET", p(P::feedback), p(P::modulation), p(P::reverse), p(P::freeze), R::level, -12, 11, 11, 7, -32000, 32000},
    {"MOBIUS SAW", p(P::echoLevel), p(P::modulation), p(P::reverse), p(P::freeze), R::level, -12, 11, 11, 7, -32000, 32000},
    {"MOBIUS TRI", p(P::echoLevel), p(P::modulation), p(P::reverse), p(P::freeze), R::level, -12, 11, 11, 7, -32000, 32000},
    {"LOW CUT ECHO", p(P::feedback), p(P::swing), p(P::reverse), p(P::freeze), R::level, 0, 9, 9, 5, 10, 4000},
    {"PING PONG", p(P::feedback), p(P::filter), p(P::reverse), p(P::freeze), R::level, 0, 9, 9, 5, 10, 4000},
    {"HELIX", p(P::timeTrim), p(P::trackSpeed), p(P::loCut), p(P::hiCut), R::level, 0, 9, 9, 5, 10, 4000},
    {"VINYL BRAKE", p(P::repeatAmount), p(P::echo), p(P::repeatOn), p(P::bpf), R::level, 0, 9, 9, 7, 10, 4000},
    {"STRETCH", p(P::eq), none, p(P::repitch), p(P::bpf), R::level, 0, 9, 9, 6, 10, 4000},
    {"BPF ECHO", p(P::echoSel), p(P::mod), p(P::reverse), p(P::freeze), R::freq, 0, 9, 9, 5, 0, 0},
    {"NOISE", p(P::level), p(P::mod), p(P::type), p(P::echoFreeze), R::freq, 0, 9, 9, 5, 0, 0},
    {"SPIRAL UP", p(P::subParam1), p(P::subParam2), none, none, R::main, 0, 9, 9, 5, 0, 0},
    {"REVERB UP", p(P::time), p(P::filter), p(P::loCut), p(P::hiCut), R::main, 0, 9, 9, 5, 0, 0},
    {"HPF ECHO", p(P::echoSel), p(P::mod), p(P::reverse), p(P::freeze), R::freq, 0, 9, 9, 5, 0, 0},
    {"LPF ECHO", p(P::echoSel), p(P::mod), p(P::reverse), p(P::freeze), R::freq, 0, 9, 9, 5, 0, 0},
    {"CRUSH ECHO", p(P::echoSel), p(P::mod), p(P::reverse), p(P::freeze), R::freq, 0, 9, 9, 5, 0, 0},
    {"SPIRAL DOWN", p(P::subParam1), p(P::subParam2), none, none, R::main, 0, 9, 9, 5, 0, 0},
    {"REVERB DOWN", p(P::time), p(P::filter), p(P::loCut), p(P::hiCut), R::main, 0, 9, 9, 5, 0, 0},
    {"CHORUS", none, none, none, none, R::level, 0, 11, 11, 5, 0, 0},
    {"NOISE LFO", none, none, none, none, R::level, 0, 11, 11, 5, 0, 0},
    {"PITCH ECHO", p(P::feedback), p(P::pitch), none, none, R::level, 0, 9, 9, 5, 0, 0},
};

constexpr const char* paramLabels[kFxParamCount] = {
    "FEEDBACK", "FILTER", "RESONANCE", "LR DELAY", "PAN", "SWING", "PITCH", "ROOM SIZE", "DECAY", "DUTY",
    "GATE", "MODULATION", "ECHO LEVEL", "TIME TRIM", "TRACK SPEED", "TAPS", "REPEAT", "ECHO", "EQ", "LEVEL",
    "MOD", "ECHOSEL", "TIME", "SUB PARAM1", "SUB PARAM2", "LPF", "HPF", "LO CUT", "HI CUT", "REVERSE",
    "FREEZE", "MID CUT", "HI-LO CUT", "REVERSE FB", "REVERSE LFO", "REPEAT ON", "BPF", "REPITCH", "TYPE",
    "ECHO FREEZE", "LO CUT", "HI CUT"};

constexpr const char* paramCases[kFxParamCount] = {
    "feedback", "filter", "resonance", "lrDelay", "pan", "swing", "pitch", "roomSize", "decay", "duty",
    "gate", "modulation", "echoLevel", "timeTrim", "trackSpeed", "taps", "repeatAmount", "echo", "eq", "level",
    "mod", "echoSel", "time", "subParam1", "subParam2", "lpf", "hpf", "loCut", "hiCut", "reverse",
    "freeze", "midCut", "hiLoCut", "reverseFeedback", "reverseLFO", "repeatOn", "bpf", "repitch", "type",
    "echoFreeze", "lowFilter", "highFilter"};

const Row& row(BeatEffect e) { return rows[std::clamp(int(e), 0, kBeatEffectCount - 1)]; }

std::optional<FxParam> param(int raw) {
    if (raw < 0) return std::nullopt;
    return FxParam(raw);
}

// No 3/4 value for the effects that run in even steps.
bool excludesThreeQuarter(BeatEffect e) {
    switch (e) {
    case BeatEffect::trans:
    case BeatEffect::pan:
    case BeatEffect::filter:
    case BeatEffect::flanger:
    case BeatEffect::phaser:
    case BeatEffect::slipRoll:
    case BeatEffect::roll:
    case BeatEffect::revRoll:
    case BeatEffect::enigmaJet:
    case BeatEffect::mobiusSaw:
    case BeatEffect::mobiusTri:
    case BeatEffect::helix:
    case BeatEffect::vinylBrake:
    case BeatEffect::stretch: return true;
    default: return false;
    }
}

std::string wholeNumber(double v) { return std::to_string(int64_t(std::llround(v))); }

}  // namespace

std::optional<BeatEffect> beatEffectFromRaw(int raw) {
    if (raw < 0 || raw >= kBeatEffectCount) return std::nullopt;
    return BeatEffect(raw);
}
const char* beatEffectName(BeatEffect e) { return row(e).name; }

std::optional<FxParam> fxParamFromRaw(int raw) {
    if (raw < 0 || raw >= kFxParamCount) return std::nullopt;
    return FxParam(raw);
}
const char* fxParamLabel(FxParam x) { return paramLabels[std::clamp(int(x), 0, kFxParamCount - 1)]; }
std::string fxParamHelpKey(FxParam x) {
    return std::string("fx.param.") + paramCases[std::clamp(int(x), 0, kFxParamCount - 1)] + ".help";
}

std::optional<ReleaseEffect> releaseEffectFromRaw(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return ReleaseEffect(raw);
}
const char* releaseEffectName(ReleaseEffect r) {
    switch (r) {
    case ReleaseEffect::vinylBrake: return "VINYL BRAKE";
    case ReleaseEffect::echo: return "ECHO";
    case ReleaseEffect::backSpin: return "BACK SPIN";
    }
    return "";
}

FxDepthRole depthRole(BeatEffect e) { return row(e).role; }
std::optional<FxParam> effectKnob(BeatEffect e, int slot) {
    if (slot == 0) return param(row(e).knob0);
    if (slot == 1) return param(row(e).knob1);
    return std::nullopt;
}
std::optional<FxParam> effectButton(BeatEffect e, int slot) {
    if (slot == 0) return param(row(e).button0);
    if (slot == 1) return param(row(e).button1);
    return std::nullopt;
}
std::optional<FxParam> effectParameter(BeatEffect e, int slot) {
    if (slot == 0 || slot == 1) return effectKnob(e, slot);
    if (slot == 2 || slot == 3) return effectButton(e, slot - 2);
    return std::nullopt;
}

std::span<const BeatEffect> beatFxList() {
    static const auto list = [] {
        std::array<BeatEffect, 35> a{};
        for (int i = 0; i < 35; ++i) a[size_t(i)] = BeatEffect(i);
        return a;
    }();
    return list;
}

namespace FxBeats {

double beats(int index) {
    if (index >= 0) return values[size_t(std::min(index, 11))];
    return -values[size_t(std::min(-(index + 1), 11))];
}

double value(int index, BeatEffect e) {
    const int i = std::clamp(index, minIndex(e), maxIndex(e));
    switch (e) {
    case BeatEffect::pitch: return pitchPercents[size_t(std::clamp(i, 0, 6))];
    case BeatEffect::robot: return robotPercents[size_t(std::clamp(i, 0, 6))];
    case BeatEffect::reverb: return percents[size_t(std::clamp(i, 0, 6))];
    default: return beats(i);
    }
}

std::string label(int index) {
    const double v = values[size_t(std::clamp(index, 0, 11))];
    if (v >= 1) return wholeNumber(v);
    if (v == 0.75) return "3/4";
    return "1/" + wholeNumber(1 / v);
}

std::string label(int index, BeatEffect e) {
    if (e == BeatEffect::reverb || e == BeatEffect::robot || e == BeatEffect::pitch) {
        const double v = value(index, e);
        const bool plus = e != BeatEffect::reverb && v >= 1;
        return (plus ? "+" : "") + wholeNumber(v) + "%";
    }
    const int i = std::min(std::max(index, minIndex(e)), maxIndex(e) == 11 ? 11 : 9);
    if (i < 0) return "-" + label(-i - 1);
    return label(i);
}

int minIndex(BeatEffect e) { return row(e).minIndex; }
int maxIndex(BeatEffect e) { return row(e).maxIndex; }
int panelMaxIndex(BeatEffect e) { return row(e).panelMax; }
std::optional<int> defaultIndex(BeatEffect e) {
    if (e == BeatEffect::reverb || e == BeatEffect::robot) return 3;
    if (e == BeatEffect::pitch) return 0;
    return std::nullopt;
}
int startIndex(BeatEffect e) { return row(e).start; }

bool allowed(int index, BeatEffect e) {
    if (index < minIndex(e) || index > panelMaxIndex(e)) return false;
    if (excludesThreeQuarter(e) && (index == 4 || (signedBeats(e) && index == -5))) return false;
    return true;
}

int snap(int index, int from, BeatEffect e) {
    const int lo = minIndex(e), hi = panelMaxIndex(e);
    const int c = std::clamp(index, lo, hi);
    if (allowed(c, e)) return c;
    const int dir = index < from ? -1 : 1;
    for (int i = c + dir; i >= lo && i <= hi; i += dir)
        if (allowed(i, e)) return i;
    for (int i = c - dir; i >= lo && i <= hi; i -= dir)
        if (allowed(i, e)) return i;
    return c;
}

}  // namespace FxBeats

namespace FxTime {

std::optional<std::pair<double, double>> range(BeatEffect e) {
    const Row& r = row(e);
    if (r.timeMin == 0 && r.timeMax == 0) return std::nullopt;
    return std::pair<double, double>{double(r.timeMin), double(r.timeMax)};
}

std::optional<double> step(double from, int ticks, BeatEffect e) {
    const auto r = range(e);
    if (!r || !std::isfinite(from)) return std::nullopt;
    const double base = std::round(from);
    const int magnitude = ticks < 0 ? -ticks : ticks;
    const double size = std::fabs(base);
    double perTick = 1;
    if (magnitude == 2) perTick = 2;
    else if (magnitude == 3) perTick = size <= 1000 ? 4 : size <= 10000 ? 21 : 41;
    else if (magnitude >= 4) perTick = size <= 1000 ? 6 : size <= 10000 ? 61 : 101;
    double next = base + double(ticks) * perTick;
    if (!signedBeats(e)) return std::clamp(next, r->first, r->second);
    if (next > r->second) next = r->first;
    else if (next < r->first) next = r->second;
    if (next == 0) next = ticks > 0 ? 1 : -1;
    return next;
}

std::optional<int> beatFromTime(double ms, bool up, std::span<IndexTime> values) {
    if (values.empty()) return std::nullopt;
    // Insertion sort: a handful of entries, stable, and no allocation on the render thread.
    for (size_t i = 1; i < values.size(); ++i)
        for (size_t j = i; j > 0 && values[j].ms < values[j - 1].ms; --j) std::swap(values[j], values[j - 1]);
    if (up) {
        for (const auto& v : values)
            if (v.ms > ms) return v.index;
        return values.back().index;
    }
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (it->ms < ms) return it->index;
    return values.front().index;
}

}  // namespace FxTime

std::vector<double> FxSnapshot::persisted() const {
    return {double(beatIndex), double(p0), double(p1), on0 ? 1.0 : 0.0, on1 ? 1.0 : 0.0};
}

std::optional<FxSnapshot> FxSnapshot::fromPersisted(const std::vector<double>& n) {
    if (n.size() != 5) return std::nullopt;
    for (double v : n)
        if (!std::isfinite(v)) return std::nullopt;
    FxSnapshot s;
    s.beatIndex = int32_t(std::trunc(std::clamp(n[0], -1000000.0, 1000000.0)));
    s.p0 = float(n[1]);
    s.p1 = float(n[2]);
    s.on0 = n[3] != 0;
    s.on1 = n[4] != 0;
    s.saved = true;
    return s;
}

}  // namespace sorvane
