#include "audio/fx/pad_fx.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace sorvane {

namespace {

using Kind = PadFxPreset::Kind;
using G = PadFxGroup;

constexpr std::optional<Kind> kB = Kind::beat;
constexpr std::optional<Kind> kC = Kind::color;

const PadFxChoice kCatalog[] = {
    {0, "DELAY", G::beatFx, false, kB, 0},           {1, "ECHO", G::beatFx, false, kB, 1},
    {2, "SPIRAL", G::beatFx, false, kB, 2},          {3, "REVERB", G::beatFx, false, kB, 3},
    {4, "TRANS", G::beatFx, false, kB, 8},           {5, "FILTER LFO", G::beatFx, false, kB, 10},
    {6, "FLANGER", G::beatFx, false, kB, 11},        {7, "PHASER", G::beatFx, false, kB, 12},
    {8, "ROBOT", G::beatFx, false, kB, 16},          {9, "SLIP ROLL", G::beatFx, false, kB, 13},
    {10, "ROLL", G::beatFx, false, kB, 14},          {11, "REV ROLL", G::beatFx, false, kB, 15},
    {12, "MT DELAY", G::beatFx, false, kB, 5},       {13, "UP ECHO", G::beatFx, false, kB, 6},
    {14, "DOWN ECHO", G::beatFx, false, kB, 7},      {15, "REV DELAY", G::beatFx, false, kB, 4},
    {16, "PAN", G::beatFx, false, kB, 9},            {17, "CHORUS", G::beatFx, false, kB, 35},
    {18, "NOISE LFO", G::beatFx, false, kB, 36},     {19, "CRUSH", G::colorFx, false, kC, 2},
    {20, "SPACE", G::colorFx, false, kC, 5},         {21, "DUB ECHO", G::colorFx, false, kC, 6},
    {22, "PITCH", G::colorFx, false, kC, 4},         {23, "HPF", G::colorFx, false, kC, 0},
    {24, "LPF", G::colorFx, true, kC, 0},            {25, "SWEEP", G::colorFx, false, kC, 7},
    {26, "NOISE", G::colorFx, false, kC, 3},         {27, "GATE COMP", G::colorFx, false, kC, 8},
    {28, "SLIP LOOP", G::sceneFx, false, Kind::slipLoop, 0},
    {29, "V.BRAKE", G::releaseFx, false, Kind::release, 0},
    {30, "ECHO", G::releaseFx, false, Kind::release, 1},
    {31, "BACKSPIN", G::releaseFx, false, Kind::release, 2},
    {32, "BPF ECHO", G::sceneFx, false, kB, 26},     {33, "NOISE", G::sceneFx, false, kB, 27},
    {34, "SPIRAL UP", G::sceneFx, false, kB, 28},    {35, "REVERB UP", G::sceneFx, false, kB, 29},
    {36, "HPF ECHO", G::sceneFx, false, kB, 30},     {37, "LPF ECHO", G::sceneFx, false, kB, 31},
    {38, "CRUSH ECHO", G::sceneFx, false, kB, 32},   {39, "SPIRAL DOWN", G::sceneFx, false, kB, 33},
    {40, "REVERB DOWN", G::sceneFx, false, kB, 34},
};

double ratioDistance(double tableValue, double beats) {
    return std::fabs(std::log(tableValue / std::max(beats, 1e-6)));
}

// The entry of `choices` closest in ratio to `beats` (first on a tie).
size_t closest(const std::vector<int>& choices, double beats) {
    size_t best = 0;
    double bestD = INFINITY;
    for (size_t i = 0; i < choices.size(); ++i) {
        const double d = ratioDistance(FxBeats::values[size_t(choices[i])], beats);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

int roundPercent(double x) {
    const double r = std::round(x * 100);
    if (!std::isfinite(r)) return 0;
    return int(std::clamp(r, -1e6, 1e6));
}

bool isFilterColor(const PadFxPreset& p) { return p.kind == Kind::color && p.effect == int(ColorEffect::filter); }
bool isBeat(const PadFxPreset& p, BeatEffect e) { return p.kind == Kind::beat && p.effect == int(e); }

}  // namespace

const char* padFxGroupName(PadFxGroup g) {
    switch (g) {
    case G::beatFx: return "BEAT FX";
    case G::colorFx: return "SOUND COLOR FX";
    case G::sceneFx: return "SCENE FX";
    case G::releaseFx: return "RELEASE FX";
    }
    return "";
}

std::span<const PadFxChoice> PadFxChoice::catalog() { return kCatalog; }

std::vector<PadFxChoice> PadFxChoice::choices(PadFxGroup g) {
    std::vector<PadFxChoice> out;
    for (const auto& c : kCatalog)
        if (c.group == g) out.push_back(c);
    return out;
}

bool PadFxChoice::matches(const PadFxPreset& p) const {
    if (!kind || *kind != p.kind) return false;
    if (p.kind == Kind::slipLoop) return true;
    if (p.kind == Kind::color) {
        if (effect != p.effect) return false;
        if (effect == int(ColorEffect::filter)) return (p.value < 0) == negative;
        return true;
    }
    return effect == p.effect;
}

std::optional<PadFxPreset> PadFxChoice::fresh() const {
    if (!kind) return std::nullopt;
    PadFxPreset p;
    p.kind = *kind;
    p.effect = effect;
    p.toggle = false;
    p.level = 0.5f;
    switch (*kind) {
    case Kind::beat:
        p.beats = type >= 5 && type <= 7 ? 4 : 1;
        p.value = 0.5f;
        break;
    case Kind::color:
        p.beats = 1;
        p.value = negative ? -0.5f : 0.5f;
        break;
    case Kind::slipLoop:
        p.effect = 0;
        p.beats = 1;
        p.value = 1;
        break;
    case Kind::release:
        p.beats = type == 29 ? 0.75 : type == 30 ? 0.5 : 1;
        p.value = 1;
        break;
    }
    return p;
}

std::string PadFxPreset::name() const {
    switch (kind) {
    case Kind::slipLoop: return "SLIP LOOP";
    case Kind::release:
        if (effect == 0) return "V.BRAKE";
        if (effect == 1) return "ECHO";
        if (effect == 2) return "BACKSPIN";
        return "—";
    case Kind::color:
        if (auto c = colorEffect()) {
            if (*c == ColorEffect::filter) return value < 0 ? "LPF" : "HPF";
            return colorEffectName(*c);
        }
        return "—";
    case Kind::beat:
        if (auto b = beatEffect()) return *b == BeatEffect::filter ? "FILTER LFO" : beatEffectName(*b);
        return "—";
    }
    return "—";
}

std::string PadFxPreset::valueLabel() const {
    if (isBeat(*this, BeatEffect::reverb)) return std::to_string(roundPercent(value));
    if (kind == Kind::color) return std::to_string(roundPercent(std::fabs(value)));
    if (!std::isfinite(beats)) return "1";
    if (beats >= 1) return std::to_string(int64_t(std::min(beats, 1e9)));
    if (beats == 0.75) return "3/4";
    const double r = beats > 0 ? std::round(1 / beats) : 0;
    return "1/" + std::to_string(int64_t(std::clamp(r, 0.0, 1e9)));
}

std::optional<PadFxChoice> PadFxPreset::choice() const {
    for (const auto& c : kCatalog)
        if (c.kind && c.matches(*this)) return c;
    return std::nullopt;
}

PadFxGroup PadFxPreset::group() const {
    if (auto c = choice()) return c->group;
    return PadFxGroup(int(kind));
}

bool PadFxPreset::takesBeats() const {
    switch (kind) {
    case Kind::slipLoop:
    case Kind::release: return true;
    case Kind::color: return false;
    case Kind::beat: return !isBeat(*this, BeatEffect::robot) && !isBeat(*this, BeatEffect::reverb);
    }
    return false;
}

int PadFxPreset::beatIndex() const {
    int best = 0;
    double bestD = INFINITY;
    for (int i = 0; i < int(FxBeats::values.size()); ++i) {
        const double d = ratioDistance(FxBeats::values[size_t(i)], beats);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

std::vector<int> PadFxPreset::beatChoices() const {
    std::vector<int> out;
    auto range = [&](int lo, int hi) {
        for (int i = lo; i <= hi; ++i) out.push_back(i);
    };
    if (kind == Kind::color || isBeat(*this, BeatEffect::robot) || isBeat(*this, BeatEffect::reverb)) return out;
    const auto e = beatEffect();
    if (kind != Kind::beat || !e) {
        range(0, 9);
        return out;
    }
    range(std::max(FxBeats::minIndex(*e), 0), FxBeats::maxIndex(*e));
    return out;
}

PadFxPreset PadFxPreset::withBeats(double b) const {
    const auto choices = beatChoices();
    if (choices.empty() || !std::isfinite(b) || !(b > 0)) return *this;
    PadFxPreset p = *this;
    p.beats = FxBeats::values[size_t(choices[closest(choices, b)])];
    return p;
}

PadFxPreset PadFxPreset::steppingBeats(int steps) const {
    const auto choices = beatChoices();
    if (choices.empty()) return *this;
    const int64_t at = int64_t(closest(choices, beats)) + steps;
    const size_t i = size_t(std::clamp<int64_t>(at, 0, int64_t(choices.size()) - 1));
    PadFxPreset p = *this;
    p.beats = FxBeats::values[size_t(choices[i])];
    return p;
}

std::optional<PadFxParameter> PadFxPreset::parameter() const {
    using L = PadFxParameter::Label;
    const float v = std::isfinite(value) ? value : 0.0f;
    switch (kind) {
    case Kind::slipLoop:
    case Kind::release: return std::nullopt;
    case Kind::beat:
        if (isBeat(*this, BeatEffect::reverb))
            return PadFxParameter{L::parameter, 1, 100, std::clamp(roundPercent(std::fabs(v)), 1, 100)};
        return PadFxParameter{L::levelDepth, 0, 100, std::min(roundPercent(std::fabs(v)), 100)};
    case Kind::color:
        if (isFilterColor(*this))
            return PadFxParameter{L::parameter, 0, 100, std::min(roundPercent(std::fabs(v)), 100)};
        return PadFxParameter{L::parameter, -100, 100, std::clamp(roundPercent(v), -100, 100)};
    }
    return std::nullopt;
}

std::optional<PadFxParameter> PadFxPreset::levelParameter() const {
    if (!isBeat(*this, BeatEffect::reverb)) return std::nullopt;
    const float l = std::isfinite(level) ? level : 0.0f;
    return PadFxParameter{PadFxParameter::Label::levelDepth, 0, 100, std::clamp(roundPercent(l), 0, 100)};
}

PadFxPreset PadFxPreset::withParameter(int percent) const {
    const auto par = parameter();
    if (!par) return *this;
    PadFxPreset p = *this;
    float v = float(std::clamp(percent, par->low, par->high)) / 100.0f;
    if (isFilterColor(*this) && value < 0) v = -v;
    p.value = v;
    return p;
}

PadFxPreset PadFxPreset::withLevel(int percent) const {
    if (!levelParameter()) return *this;
    PadFxPreset p = *this;
    p.level = float(std::clamp(percent, 0, 100)) / 100.0f;
    return p;
}

std::optional<int> PadFxPreset::parameterInput(std::string_view text) {
    auto trim = [](std::string_view s) {
        const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
        while (!s.empty() && space(s.front())) s.remove_prefix(1);
        while (!s.empty() && space(s.back())) s.remove_suffix(1);
        return s;
    };
    std::string_view s = trim(text);
    if (!s.empty() && s.back() == '%') s = trim(s.substr(0, s.size() - 1));
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double x = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(x)) return std::nullopt;
    const double r = std::round(x);
    if (r < double(INT_MIN) || r > double(INT_MAX)) return std::nullopt;
    return int(r);
}

std::optional<PadFxPreset> PadFxPreset::choosing(const PadFxChoice& c) const {
    auto p = c.fresh();
    if (!p) return std::nullopt;
    if (takesBeats() && p->takesBeats()) *p = p->withBeats(beats);
    p->toggle = kind == Kind::release && p->kind == Kind::release ? toggle : false;
    const auto oldPar = parameter();
    if (oldPar && p->parameter() && kind == p->kind && kind != Kind::color) *p = p->withParameter(oldPar->value);
    return p;
}

std::optional<PadFxPreset> PadFxPreset::sanitized() const {
    PadFxPreset p = *this;
    switch (kind) {
    case Kind::slipLoop: p.effect = 0; break;
    case Kind::release:
        if (effect < 0 || effect > 2) return std::nullopt;
        break;
    case Kind::beat:
        if (!beatEffectFromRaw(effect)) return std::nullopt;
        break;
    case Kind::color:
        if (!colorEffectFromRaw(effect)) return std::nullopt;
        break;
    }
    if (!std::isfinite(beats) || !std::isfinite(value)) return std::nullopt;
    p.beats = std::clamp(beats, 1.0 / 16, 64.0);
    p.value = std::clamp(value, -1.0f, 1.0f);
    p.level = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.5f;
    return p;
}

std::vector<double> PadFxPreset::persisted() const {
    return {double(int(kind)), double(effect), beats, double(value), toggle ? 1.0 : 0.0, double(level)};
}

std::optional<PadFxPreset> PadFxPreset::fromPersisted(std::span<const double> n) {
    if (n.size() < 5) return std::nullopt;
    for (double x : n)
        if (!std::isfinite(x)) return std::nullopt;
    if (!(n[0] >= 0 && n[0] < 256)) return std::nullopt;
    const int kind = int(n[0]);
    if (kind > 3) return std::nullopt;
    if (!(std::fabs(n[1]) < 1000)) return std::nullopt;
    PadFxPreset p;
    p.kind = Kind(kind);
    p.effect = int(n[1]);
    p.beats = n[2];
    p.value = float(n[3]);
    p.toggle = n[4] != 0;
    p.level = n.size() > 5 ? float(n[5]) : 0.5f;
    return p.sanitized();
}

std::optional<PadFxPreset> PadFxPreset::crateline(int, int type, int numerator, int denominator, int roomSize,
                                                  int color, int levelDepth, int holdType) {
    if (type < 0 || type >= int(std::size(kCatalog))) return std::nullopt;
    const PadFxChoice& entry = kCatalog[size_t(type)];
    auto fresh = entry.fresh();
    if (!fresh) return std::nullopt;
    PadFxPreset p = *fresh;
    p.beats = numerator >= 1 && denominator >= 1 ? double(numerator) / double(denominator) : 1.0;
    switch (p.kind) {
    case Kind::slipLoop:
    case Kind::release: p.value = 1; break;
    case Kind::color:
        p.beats = 1;
        if (p.effect == int(ColorEffect::filter)) {
            const float v = float(std::abs(int64_t(color))) / 100.0f;
            p.value = entry.negative ? -v : v;
        } else {
            p.value = float(std::clamp(color, -100, 100)) / 100.0f;
        }
        break;
    case Kind::beat:
        if (p.effect == int(BeatEffect::reverb)) {
            p.value = float(std::max(roomSize, 0)) / 100.0f;
            if (levelDepth >= 0) p.level = float(std::min(levelDepth, 100)) / 100.0f;
        } else {
            p.value = levelDepth < 0 ? 1.0f : float(levelDepth) / 100.0f;
        }
        break;
    }
    p.toggle = holdType == 0;
    return p;
}

const std::array<PadFxPreset, 32>& PadFxPreset::defaults() {
    static const std::array<PadFxPreset, 32> table = [] {
        // The outside software's factory pads: type, beats as a fraction, room size, colour,
        // level/depth, hold type 1 (momentary).
        struct Row {
            int type, num, den, room, color, level;
        };
        static const Row rows[32] = {
            {10, 1, 2, -1, 0, 50}, {25, 1, 1, -1, 80, -1}, {6, 16, 1, -1, 0, 70}, {29, 3, 4, -1, 0, -1},
            {1, 1, 4, -1, 0, 30},  {1, 1, 2, -1, 0, 30},   {3, 1, 1, 50, 0, 30},  {30, 1, 2, -1, 0, -1},
            {4, 1, 2, -1, 0, 50},  {19, 1, 1, -1, 40, -1}, {5, 4, 1, -1, 0, 100}, {31, 4, 1, -1, 0, -1},
            {12, 1, 8, -1, 0, 30}, {21, 1, 1, -1, 30, -1}, {20, 1, 1, -1, 30, -1}, {30, 1, 1, -1, 0, -1},
            {28, 1, 16, -1, 0, -1}, {28, 1, 8, -1, 0, -1}, {28, 1, 4, -1, 0, -1}, {28, 1, 2, -1, 0, -1},
            {11, 1, 16, -1, 0, 50}, {11, 1, 8, -1, 0, 50}, {11, 1, 4, -1, 0, 50}, {11, 1, 2, -1, 0, 50},
            {4, 1, 16, -1, 0, 50},  {4, 1, 8, -1, 0, 50},  {4, 1, 4, -1, 0, 50},  {4, 1, 2, -1, 0, 50},
            {12, 1, 16, -1, 0, 50}, {12, 1, 8, -1, 0, 50}, {12, 1, 4, -1, 0, 50}, {12, 1, 2, -1, 0, 50},
        };
        std::array<PadFxPreset, 32> out;
        for (size_t i = 0; i < out.size(); ++i) {
            const Row& r = rows[i];
            const auto p = crateline(0, r.type, r.num, r.den, r.room, r.color, r.level, 1);
            out[i] = p.value_or(PadFxPreset{Kind::beat, 1, 1, 1, false, 0.5f});
        }
        return out;
    }();
    return table;
}

// ---- The deck's pad player ----

PadFxDeck::PadFxDeck(double sampleRate) : releaseUnit_(sampleRate, 4), color_(sampleRate) {
    for (auto& u : units_) u = std::make_unique<FxUnit>(sampleRate, 8);
    slotUnit_.fill(-1);
    unitSlot_.fill(-1);
}

bool PadFxDeck::isActive() const {
    if (held_ != 0 || colorSlot_ >= 0 || releaseUnit_.isActive()) return true;
    for (const auto& u : units_)
        if (u->isActive()) return true;
    return false;
}

void PadFxDeck::stop(int n) {
    const int u = slotUnit_[size_t(n)];
    if (u >= 0) {
        units_[size_t(u)]->on = false;
        unitSlot_[size_t(u)] = -1;
        slotUnit_[size_t(n)] = -1;
    }
    if (colorSlot_ == n) colorSlot_ = -1;
    if (releaseSlot_ == n) {
        releaseUnit_.releaseHeld = false;
        releaseSlot_ = -1;
    }
}

void PadFxDeck::press(int n, const PadFxPreset& p, bool down) {
    if (n < 0 || n >= pads) return;
    const uint32_t m = 1u << n;
    if (!down) {
        if ((held_ & m) && !(momentary_ & m)) return;  // latched: ends on its next press
        held_ &= ~m;
        momentary_ &= ~m;
        stop(n);
        return;
    }
    if (p.toggle && (held_ & m)) {
        held_ &= ~m;
        momentary_ &= ~m;
        stop(n);
        return;
    }
    held_ |= m;
    if (p.toggle) momentary_ &= ~m;
    else momentary_ |= m;
    switch (p.kind) {
    case PadFxPreset::Kind::slipLoop: return;
    case PadFxPreset::Kind::release:
        for (auto& u : units_) u->on = false;
        for (int k = 0; k < pads; ++k)
            if (k != n) slotUnit_[size_t(k)] = -1;
        unitSlot_.fill(-1);
        slotUnit_[size_t(n)] = -1;
        held_ &= m;
        momentary_ &= m;
        colorSlot_ = -1;
        releaseUnit_.release = p.effect == 2 ? ReleaseEffect::backSpin
                               : p.effect == 1 ? ReleaseEffect::echo
                                               : ReleaseEffect::vinylBrake;
        releaseUnit_.releaseBeatIndex = std::min(p.beatIndex(), 9);
        releaseUnit_.releaseHeld = true;
        releaseSlot_ = n;
        return;
    case PadFxPreset::Kind::color:
        colorSlot_ = n;
        colorType_ = colorEffectFromRaw(p.effect).value_or(ColorEffect::filter);
        colorKnob_ = std::isfinite(p.value) ? std::clamp(p.value, -1.0f, 1.0f) : 0.0f;
        return;
    case PadFxPreset::Kind::beat: pressBeat(n, p); return;
    }
}

void PadFxDeck::pressBeat(int n, const PadFxPreset& p) {
    const BeatEffect e = beatEffectFromRaw(p.effect).value_or(BeatEffect::echo);
    int u = -1;
    for (int k = 0; k < unitCount && u < 0; ++k)
        if (unitSlot_[size_t(k)] >= 0 && units_[size_t(k)]->effect == e && units_[size_t(k)]->on) u = k;
    for (int k = 0; k < unitCount && u < 0; ++k)
        if (unitSlot_[size_t(k)] < 0 && !units_[size_t(k)]->isActive()) u = k;
    if (u < 0) {
        u = 0;
        for (int k = 1; k < unitCount; ++k)
            if (unitAge_[size_t(k)] < unitAge_[size_t(u)]) u = k;
    }
    const int other = unitSlot_[size_t(u)];
    if (other >= 0 && other != n) {
        slotUnit_[size_t(other)] = -1;
        held_ &= ~(1u << other);
        momentary_ &= ~(1u << other);
    }
    // A pad moving to another unit leaves its old one.
    const int previous = slotUnit_[size_t(n)];
    if (previous >= 0 && previous != u) {
        units_[size_t(previous)]->on = false;
        unitSlot_[size_t(previous)] = -1;
    }
    FxUnit& unit = *units_[size_t(u)];
    unit.effect = e;
    float depth = p.value;
    if (e == BeatEffect::reverb) {
        const double want = double(p.value) * 100;
        int best = 0;
        for (int i = 1; i < int(FxBeats::percents.size()); ++i)
            if (std::fabs(FxBeats::percents[size_t(i)] - want) < std::fabs(FxBeats::percents[size_t(best)] - want)) best = i;
        unit.beatIndex = best;
        depth = p.level;
    } else if (e == BeatEffect::robot) {
        unit.beatIndex = 3;
    } else {
        unit.beatIndex = p.beatIndex();
    }
    unit.depth = std::isfinite(depth) ? std::clamp(depth, 0.0f, 1.0f) : 0.0f;
    unit.on = true;
    slotUnit_[size_t(n)] = u;
    unitSlot_[size_t(u)] = n;
    ++order_;
    unitAge_[size_t(u)] = order_;
}

void PadFxDeck::endHeld(bool latched) {
    const uint32_t s = latched ? held_ : (held_ & momentary_);
    for (int n = 0; n < pads; ++n)
        if (s & (1u << n)) stop(n);
    held_ &= ~s;
    momentary_ &= ~s;
}

void PadFxDeck::clearHeld(int n) {
    if (n < 0 || n >= pads) return;
    held_ &= ~(1u << n);
    momentary_ &= ~(1u << n);
}

void PadFxDeck::shiftBeats(int steps) {
    for (int u = 0; u < unitCount; ++u) {
        FxUnit& unit = *units_[size_t(u)];
        if (unitSlot_[size_t(u)] < 0 || !unit.on) continue;
        const int64_t next = int64_t(unit.beatIndex) + steps;
        unit.beatIndex = int(std::clamp<int64_t>(next, FxBeats::minIndex(unit.effect), FxBeats::maxIndex(unit.effect)));
    }
}

void PadFxDeck::process(float* left, float* right, int frames, double bpm) {
    if (!left || !right || frames <= 0) return;
    if (colorSlot_ >= 0)
        for (int i = 0; i < frames; ++i) color_.process(left[i], right[i], colorType_, colorKnob_, 0.5f, bpm);
    for (auto& u : units_)
        if (u->isActive()) u->process(left, right, frames, bpm);
    if (releaseUnit_.isActive()) releaseUnit_.process(left, right, frames, bpm);
}

}  // namespace sorvane
