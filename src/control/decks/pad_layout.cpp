#include "control/decks/pad_layout.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

using LayoutKind = PadFunction::Kind;

PadFunction layoutCell(LayoutKind k, double v = 0) { return {k, v}; }

void layoutHotCues(std::vector<PadFunction>& out, int from, int to) {
    for (int i = from; i <= to; ++i) out.push_back(layoutCell(LayoutKind::hotCue, i));
}
void layoutSamplers(std::vector<PadFunction>& out, int from, int to) {
    for (int i = from; i <= to; ++i) out.push_back(layoutCell(LayoutKind::sampler, i));
}
void layoutMany(std::vector<PadFunction>& out, LayoutKind k, std::initializer_list<double> values) {
    for (double v : values) out.push_back(layoutCell(k, v));
}
void layoutCombos(std::vector<PadFunction>& out, std::initializer_list<int> numbers) {
    for (int n : numbers) out.push_back(PadFunction::padFxCombination(n));
}

}  // namespace

const char* PadFunction::rawName(Kind kind) {
    switch (kind) {
    case Kind::none: return "none";
    case Kind::hotCue: return "hotCue";
    case Kind::sampler: return "sampler";
    case Kind::beatLoop: return "beatLoop";
    case Kind::beatJump: return "beatJump";
    case Kind::keyShift: return "keyShift";
    case Kind::semitoneUp: return "semitoneUp";
    case Kind::semitoneDown: return "semitoneDown";
    case Kind::keySync: return "keySync";
    case Kind::keyReset: return "keyReset";
    case Kind::transport: return "transport";
    case Kind::padFx: return "padFx";
    }
    return "none";
}

std::optional<PadFunction::Kind> PadFunction::kindFromRaw(std::string_view raw) {
    for (Kind k : allKinds)
        if (raw == rawName(k)) return k;
    return std::nullopt;
}

const char* PadFunction::transportName(Transport t) {
    static const char* const names[transportCount] = {
        "PREVIOUS TRACK", "NEXT TRACK", "SLIP", "TEMPO RESET", "BPM - MEDIUM", "BPM + MEDIUM",
        "CUE/LOOP CALL <", "CUE/LOOP CALL >", "PLAY/PAUSE", "CUE", "PITCH BEND -", "PITCH BEND +"};
    return names[size_t(t)];
}

std::optional<std::string> PadFunction::appFunction(Transport t) {
    switch (t) {
    case Transport::previousTrack: return "TrackPrev";
    case Transport::nextTrack: return "TrackNext";
    case Transport::bpmDown: return "TempoDecMedium";
    case Transport::bpmUp: return "TempoIncMedium";
    default: return std::nullopt;
    }
}

std::optional<PadFunction::Transport> PadFunction::transport(double raw) {
    if (!std::isfinite(raw) || raw < 0 || raw >= transportCount) return std::nullopt;
    return Transport(int(raw));
}

bool PadFunction::available() const { return kind != Kind::transport || transport(value).has_value(); }

PadFunction PadFunction::padFxCombination(int number) {
    const int count = int(PadFxCombination::presets().size());
    return {Kind::padFx, double(31 + std::clamp(number, 1, std::max(count, 1)))};
}

std::optional<int> PadFunction::combinationNumber() const {
    if (kind != Kind::padFx || !std::isfinite(value) || std::fabs(value) > 1e6) return std::nullopt;
    const int v = int(value);
    const int count = int(PadFxCombination::presets().size());
    if (v < combinationBase || v > 31 + count) return std::nullopt;
    return v - 31;
}

OrderedJson PadFunction::toJson() const {
    OrderedJson j;
    j["kind"] = rawName(kind);
    j["value"] = std::isfinite(value) ? value : 0.0;
    return j;
}

std::optional<PadFunction> PadFunction::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto k = j.find("kind");
    auto v = j.find("value");
    if (k == j.end() || v == j.end() || !k->is_string() || !v->is_number()) return std::nullopt;
    auto kind = kindFromRaw(k->get<std::string>());
    if (!kind) return std::nullopt;
    return PadFunction(*kind, v->get<double>());
}

const std::vector<PadFxPreset>& PadFxCombination::presets() {
    static const std::vector<PadFxPreset> all = [] {
        struct Row {
            int group, type, numerator, denominator, roomSize, color, levelDepth, holdType;
        };
        static const Row rows[] = {
            {3, 29, 3, 4, -1, -1, -1, 1}, {3, 31, 4, 1, -1, -1, -1, 1}, {3, 30, 1, 2, -1, -1, -1, 1},
            {3, 30, 1, 1, -1, -1, -1, 1}, {1, 21, -1, -1, -1, 30, -1, 2}, {0, 3, -1, -1, 50, -1, 30, 2},
            {1, 25, -1, -1, -1, 80, -1, 2}, {0, 1, 1, 4, -1, -1, 30, 2},  {0, 10, 1, 2, -1, -1, 50, 2},
            {0, 6, 1, 16, -1, -1, 70, 2},  {0, 1, 1, 2, -1, -1, 30, 2},  {0, 1, 1, 2, -1, -1, 30, 2},
            {0, 1, 1, 2, -1, -1, 30, 2},   {0, 1, 1, 2, -1, -1, 30, 2},  {0, 1, 1, 2, -1, -1, 30, 2},
            {0, 1, 1, 2, -1, -1, 30, 2}};
        std::vector<PadFxPreset> out;
        for (const Row& r : rows)
            if (auto p = PadFxPreset::crateline(r.group, r.type, r.numerator, r.denominator, r.roomSize, r.color,
                                                r.levelDepth, r.holdType))
                out.push_back(*p);
        return out;
    }();
    return all;
}

std::optional<int> PadFxCombination::slot(int number, const std::vector<PadFxPreset>& bank) {
    const auto& all = presets();
    if (number < 1 || number > int(all.size())) return std::nullopt;
    const PadFxPreset& p = all[size_t(number - 1)];
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i] == p) return int(i);
    std::optional<int> best;
    double bestDistance = 0;
    const auto floored = [](double b) { return std::max(std::isfinite(b) ? b : 0.0, 1e-6); };
    for (size_t i = 0; i < bank.size(); ++i) {
        if (bank[i].kind != p.kind || bank[i].effect != p.effect) continue;
        // The log of the ratio: a half and a double of the wanted length lie exactly as far.
        const double d = std::fabs(std::log(floored(bank[i].beats) / floored(p.beats)));
        if (!best || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

PadLayout::PadLayout(std::vector<PadFunction> c) : cells(std::move(c)) { cells.resize(16); }

const std::vector<PadLayout>& PadLayout::defaults() {
    static const std::vector<PadLayout> all = [] {
        std::vector<std::vector<PadFunction>> l(8);
        layoutHotCues(l[0], 0, 3), layoutSamplers(l[0], 1, 4), layoutMany(l[0], LayoutKind::beatLoop, {1, 4, 8, 16}), layoutCombos(l[0], {1, 2, 3, 4});
        layoutHotCues(l[1], 0, 7), layoutSamplers(l[1], 1, 4), layoutCombos(l[1], {1, 2, 3, 4});
        layoutMany(l[2], LayoutKind::beatJump, {-0.5, 0.5});
        l[2].push_back(layoutCell(LayoutKind::semitoneUp)), l[2].push_back(layoutCell(LayoutKind::semitoneDown));
        layoutCombos(l[2], {1, 3});
        l[2].push_back(layoutCell(LayoutKind::keySync)), l[2].push_back(layoutCell(LayoutKind::keyReset));
        layoutHotCues(l[2], 0, 3), layoutSamplers(l[2], 1, 4);
        layoutHotCues(l[3], 0, 3), layoutSamplers(l[3], 1, 4), layoutMany(l[3], LayoutKind::beatLoop, {4, 8}), layoutMany(l[3], LayoutKind::beatJump, {-4, 4});
        layoutCombos(l[3], {1, 2, 3, 4});
        layoutHotCues(l[4], 0, 3), layoutSamplers(l[4], 1, 4), layoutMany(l[4], LayoutKind::beatJump, {-16, 16, -4, 4});
        layoutMany(l[4], LayoutKind::beatLoop, {1, 4, 8, 16});
        layoutMany(l[5], LayoutKind::beatJump, {-4, 4}), layoutSamplers(l[5], 1, 2), layoutMany(l[5], LayoutKind::beatLoop, {4, 8});
        l[5].push_back(layoutCell(LayoutKind::keySync)), l[5].push_back(layoutCell(LayoutKind::keyReset));
        layoutCombos(l[5], {5, 6, 7, 8}), layoutHotCues(l[5], 0, 3);
        layoutHotCues(l[6], 0, 3), layoutSamplers(l[6], 1, 4), layoutCombos(l[6], {9, 7, 10, 1, 8, 11, 6, 3});
        layoutHotCues(l[7], 0, 7), layoutMany(l[7], LayoutKind::beatJump, {-1, 1, -2, 2, -4, 4, -8, 8});
        std::vector<PadLayout> out;
        for (auto& c : l) out.emplace_back(std::move(c));
        return out;
    }();
    return all;
}

const std::vector<PadLayout>& PadLayout::previousDefaults() {
    static const std::vector<PadLayout> all = [] {
        std::vector<std::vector<PadFunction>> l(8);
        layoutHotCues(l[0], 0, 3), layoutSamplers(l[0], 1, 4), layoutMany(l[0], LayoutKind::beatLoop, {1, 2, 4, 8});
        layoutMany(l[0], LayoutKind::beatJump, {-4, 4, -1, 1});
        layoutHotCues(l[1], 0, 3);
        for (LayoutKind k : {LayoutKind::semitoneDown, LayoutKind::semitoneUp, LayoutKind::keySync, LayoutKind::keyReset}) l[1].push_back(layoutCell(k));
        layoutMany(l[1], LayoutKind::beatLoop, {1, 2, 4, 8}), layoutMany(l[1], LayoutKind::transport, {8, 9, 6, 7});
        for (size_t i = 2; i < 8; ++i) {
            layoutHotCues(l[i], 0, 3), layoutSamplers(l[i], 1, 4), layoutMany(l[i], LayoutKind::beatJump, {-4, 4, -1, 1});
            layoutMany(l[i], LayoutKind::beatLoop, {1, 2, 4, 8});
        }
        std::vector<PadLayout> out;
        for (auto& c : l) out.emplace_back(std::move(c));
        return out;
    }();
    return all;
}

std::vector<PadLayout> PadLayout::upgraded(std::vector<PadLayout> stored) {
    const auto& now = defaults();
    const auto& old = previousDefaults();
    for (const auto& d : now) stored.push_back(d);
    stored.resize(8);
    for (size_t i = 0; i < stored.size() && i < old.size(); ++i)
        if (stored[i] == old[i]) stored[i] = now[i];
    return stored;
}

OrderedJson PadLayout::toJson() const {
    OrderedJson list = OrderedJson::array();
    for (const auto& c : cells) list.push_back(c.toJson());
    OrderedJson j;
    j["cells"] = std::move(list);
    return j;
}

std::optional<PadLayout> PadLayout::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto c = j.find("cells");
    if (c == j.end() || !c->is_array()) return std::nullopt;
    PadLayout out;
    out.cells.clear();
    for (const auto& e : *c) {
        auto f = PadFunction::fromJson(e);
        if (!f) return std::nullopt;
        out.cells.push_back(*f);
    }
    return out;
}

std::optional<std::vector<PadLayout>> PadLayout::listFromJson(const Json& j) {
    if (!j.is_array()) return std::nullopt;
    std::vector<PadLayout> out;
    for (const auto& e : j) {
        auto l = fromJson(e);
        if (!l) return std::nullopt;
        out.push_back(std::move(*l));
    }
    return out;
}

}  // namespace sorvane
