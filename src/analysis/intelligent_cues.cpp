#include "analysis/intelligent_cues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "analysis/json_read.h"
#include "platform/defaults.h"

namespace sorvane {

using Mode = IntelligentCueSettings::Mode;
using CueType = IntelligentCueSettings::CueType;
using Point = IntelligentCue::Point;

IntelligentCueSettings IntelligentCueSettings::djDefaults() {
    IntelligentCueSettings s;
    s.mode = Mode::manual;
    return s;
}

IntelligentCueSettings IntelligentCueSettings::cratelineDefaults() {
    IntelligentCueSettings s;
    s.mode = Mode::automatic;
    return s;
}

const char* IntelligentCueSettings::toString(Mode mode) { return mode == Mode::automatic ? "auto" : "manual"; }
const char* IntelligentCueSettings::toString(CueType type) { return type == CueType::hot ? "hot" : "memory"; }

std::optional<Mode> IntelligentCueSettings::parseMode(std::string_view text) {
    if (text == "auto") return Mode::automatic;
    if (text == "manual") return Mode::manual;
    return std::nullopt;
}

std::optional<CueType> IntelligentCueSettings::parseCueType(std::string_view text) {
    if (text == "hot") return CueType::hot;
    if (text == "memory") return CueType::memory;
    return std::nullopt;
}

Json IntelligentCueSettings::toJson() const {
    Json j = {{"setDuringAnalysis", setDuringAnalysis}, {"mode", toString(mode)},
              {"cueType", toString(cueType)},           {"hotCueCount", hotCueCount},
              {"memoryCueCount", memoryCueCount},       {"setAtFirstBar", setAtFirstBar},
              {"prohibitOverwriting", prohibitOverwriting}, {"addComment", addComment}};
    putOptional(j, "repeatBars", repeatBars);
    return j;
}

namespace {

std::optional<JsonError> requireInt32(const Json& o, const char* key, int& out) {
    int64_t wide = 0;
    if (auto e = jsonread::requireInt(o, key, wide)) return e;
    if (wide < INT_MIN || wide > INT_MAX) return JsonError::wrongType;
    out = int(wide);
    return std::nullopt;
}

}  // namespace

Result<IntelligentCueSettings, JsonError> IntelligentCueSettings::fromJson(const Json& o) {
    using namespace jsonread;
    if (!o.is_object()) return fail(JsonError::wrongType);
    IntelligentCueSettings s;
    if (auto e = requireBool(o, "setDuringAnalysis", s.setDuringAnalysis)) return fail(*e);
    std::string text;
    if (auto e = requireString(o, "mode", text)) return fail(*e);
    auto mode = parseMode(text);
    if (!mode) return fail(JsonError::wrongType);
    s.mode = *mode;
    if (auto e = requireString(o, "cueType", text)) return fail(*e);
    auto type = parseCueType(text);
    if (!type) return fail(JsonError::wrongType);
    s.cueType = *type;
    if (auto e = requireInt32(o, "hotCueCount", s.hotCueCount)) return fail(*e);
    if (auto e = requireInt32(o, "memoryCueCount", s.memoryCueCount)) return fail(*e);
    if (auto e = requireBool(o, "setAtFirstBar", s.setAtFirstBar)) return fail(*e);
    std::optional<int64_t> repeat;
    if (auto e = optionalInt(o, "repeatBars", repeat)) return fail(*e);
    if (repeat) {
        if (*repeat < INT_MIN || *repeat > INT_MAX) return fail(JsonError::wrongType);
        s.repeatBars = int(*repeat);
    }
    if (auto e = requireBool(o, "prohibitOverwriting", s.prohibitOverwriting)) return fail(*e);
    if (auto e = requireBool(o, "addComment", s.addComment)) return fail(*e);
    return s;
}

IntelligentCueSettings IntelligentCueSettings::load(const Defaults& defaults) {
    auto data = defaults.dataValue(defaultsKey);
    if (!data) return djDefaults();
    auto json = parseJson(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (!json) return djDefaults();
    auto settings = fromJson(*json);
    return settings ? *settings : djDefaults();
}

void IntelligentCueSettings::save(Defaults& defaults) const {
    auto text = writeJson(toJson());  // only finite integers and flags: never fails
    if (!text) return;
    defaults.set(defaultsKey, DefaultsData(text->begin(), text->end()));
}

namespace {

struct Placement {
    double tolerance = 0;
    double endLimit = 0;
    bool usable(double p) const { return p >= 0 && p < endLimit; }
    bool near(double a, double b) const { return std::fabs(a - b) < tolerance; }
};

void mergePoint(std::vector<Point>& points, const Placement& pl, double p, std::optional<Phrase::Kind> kind) {
    for (auto& existing : points) {
        if (pl.near(existing.seconds, p)) {
            if (!existing.phrase) existing.phrase = kind;
            return;
        }
    }
    points.push_back({p, kind});
}

void sortByPosition(std::vector<Point>& points) {
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.seconds < b.seconds; });
}

int hotLimit(const IntelligentCueSettings& s) {
    return s.cueType == CueType::hot ? std::clamp(s.hotCueCount, 0, IntelligentCueSettings::maxHotCues) : 0;
}

int memoryLimit(const IntelligentCueSettings& s) {
    return s.cueType == CueType::memory ? std::clamp(s.memoryCueCount, 0, IntelligentCueSettings::maxMemoryCues) : 0;
}

std::vector<int> freeSlots(int limit, const std::map<int, double>& existingHot) {
    std::vector<int> out;
    for (int slot = 0; slot < limit; ++slot)
        if (!existingHot.count(slot)) out.push_back(slot);
    return out;
}

bool nearAny(const Placement& pl, double p, const std::map<int, double>& existingHot) {
    return std::any_of(existingHot.begin(), existingHot.end(), [&](const auto& e) { return pl.near(e.second, p); });
}

bool nearAny(const Placement& pl, double p, const std::vector<double>& existingMemory) {
    return std::any_of(existingMemory.begin(), existingMemory.end(), [&](double m) { return pl.near(m, p); });
}

size_t memoryRoom(int limit, const std::vector<double>& existingMemory) {
    return existingMemory.size() >= size_t(limit) ? 0 : size_t(limit) - existingMemory.size();
}

Placement placementFor(const GridState& grid, double duration) {
    const double beat = 60 / grid.bpm;
    return {beat / 2, duration - 2 * beat};
}

// Selection by time: the points sorted by position, earliest first.
IntelligentCue::Result selectByTime(std::vector<Point> points, const Placement& pl, const IntelligentCueSettings& s,
                                    const std::map<int, double>& existingHot, const std::vector<double>& existingMemory) {
    sortByPosition(points);
    const int H = hotLimit(s);
    const int M = memoryLimit(s);
    IntelligentCue::Result r;
    if (!s.prohibitOverwriting) {
        for (size_t i = 0; i < points.size() && i < size_t(H); ++i) r.hotCues.push_back({int(i), points[i]});
        for (size_t i = 0; i < points.size() && i < size_t(M); ++i) r.memoryCues.push_back(points[i]);
        return r;
    }
    auto slots = freeSlots(H, existingHot);
    size_t nextSlot = 0;
    for (const auto& p : points) {
        if (nextSlot >= slots.size()) break;
        if (nearAny(pl, p.seconds, existingHot)) continue;
        r.hotCues.push_back({slots[nextSlot++], p});
    }
    const size_t room = memoryRoom(M, existingMemory);
    for (const auto& p : points) {
        if (r.memoryCues.size() >= room) break;
        if (!nearAny(pl, p.seconds, existingMemory)) r.memoryCues.push_back(p);
    }
    return r;
}

std::mutex& providerLock() {
    static std::mutex m;
    return m;
}

IntelligentCue::ModelPointProvider& providerSlot() {
    static IntelligentCue::ModelPointProvider provider;
    return provider;
}

}  // namespace

IntelligentCue::Result IntelligentCue::pick(const std::vector<Point>& candidates, const GridState& grid,
                                            const IntelligentCueSettings& s, const std::map<int, double>& existingHot,
                                            const std::vector<double>& existingMemory) {
    const Placement pl{30 / grid.bpm, 0};
    const int H = hotLimit(s);
    const int M = memoryLimit(s);
    Result r;
    std::vector<Point> hot, memory;
    if (!s.prohibitOverwriting) {
        hot.assign(candidates.begin(), candidates.begin() + long(std::min(candidates.size(), size_t(H))));
        memory.assign(candidates.begin(), candidates.begin() + long(std::min(candidates.size(), size_t(M))));
        sortByPosition(hot);
        sortByPosition(memory);
        for (size_t i = 0; i < hot.size(); ++i) r.hotCues.push_back({int(i), hot[i]});
        r.memoryCues = std::move(memory);
        return r;
    }
    const auto slots = freeSlots(H, existingHot);
    for (const auto& p : candidates) {
        if (hot.size() >= slots.size()) break;
        if (!nearAny(pl, p.seconds, existingHot)) hot.push_back(p);
    }
    sortByPosition(hot);
    for (size_t i = 0; i < hot.size(); ++i) r.hotCues.push_back({slots[i], hot[i]});
    const size_t room = memoryRoom(M, existingMemory);
    for (const auto& p : candidates) {
        if (memory.size() >= room) break;
        if (!nearAny(pl, p.seconds, existingMemory)) memory.push_back(p);
    }
    sortByPosition(memory);
    r.memoryCues = std::move(memory);
    return r;
}

IntelligentCue::Result IntelligentCue::create(const std::optional<GridState>& grid, double duration,
                                              const std::vector<Phrase>& phrases, const IntelligentCueSettings& s,
                                              const std::map<int, double>& existingHot,
                                              const std::vector<double>& existingMemory,
                                              const std::optional<std::vector<Point>>& modelPoints) {
    if (!grid || !grid->isValid() || !(duration > 0)) return {};
    const GridState& g = *grid;
    const Placement pl = placementFor(g, duration);
    auto barTime = [&g](int64_t bar) { return g.barStart(bar); };

    std::vector<Point> points;
    if (s.setAtFirstBar && pl.usable(g.firstDownbeat)) {
        std::optional<Phrase::Kind> kind;
        if (!phrases.empty() && phrases.front().startBar == 0) kind = phrases.front().kind;
        points.push_back({g.firstDownbeat, kind});
    }
    if (s.mode == Mode::automatic && modelPoints) {
        for (const auto& p : *modelPoints)
            if (pl.usable(p.seconds)) mergePoint(points, pl, p.seconds, p.phrase);
        return pick(points, g, s, existingHot, existingMemory);
    }
    if (s.mode == Mode::automatic) {
        for (const auto& phrase : phrases) {
            const double t = barTime(phrase.startBar);
            if (pl.usable(t)) mergePoint(points, pl, t, phrase.kind);
        }
    } else if (s.repeatBars && *s.repeatBars >= 1) {
        const int64_t r = *s.repeatBars;
        for (int64_t n = r; n < 100000; n += r) {
            const double t = barTime(n);
            if (!(t < duration)) break;
            if (pl.usable(t)) mergePoint(points, pl, t, std::nullopt);
        }
    }
    return selectByTime(std::move(points), pl, s, existingHot, existingMemory);
}

void IntelligentCue::setModelPointProvider(ModelPointProvider provider) {
    std::lock_guard lock(providerLock());
    providerSlot() = std::move(provider);
}

std::optional<std::vector<Point>> IntelligentCue::modelPoints(const std::filesystem::path& audioFile,
                                                              const GridState& grid, bool hasEditedPhrases,
                                                              const IntelligentCueSettings& settings) {
    if (hasEditedPhrases || settings.mode != Mode::automatic) return std::nullopt;
    ModelPointProvider provider;
    {
        std::lock_guard lock(providerLock());
        provider = providerSlot();
    }
    if (!provider) return std::nullopt;
    return provider(audioFile, grid);
}

void IntelligentCuePage::choose(Mode mode, IntelligentCueSettings& s) {
    if (s.mode == mode) return;
    s.mode = mode;
    if (mode == Mode::automatic) s.repeatBars.reset();
}

namespace {
bool isRepeatChoice(int bars) {
    const auto& c = IntelligentCueSettings::repeatChoices;
    return std::find(c.begin(), c.end(), bars) != c.end();
}
}  // namespace

void IntelligentCuePage::setRepeat(bool on, int bars, IntelligentCueSettings& s) {
    if (s.mode != Mode::manual && on) return;
    if (on)
        s.repeatBars = isRepeatChoice(bars) ? bars : defaultRepeatBars;
    else
        s.repeatBars.reset();
}

void IntelligentCuePage::setRepeatBars(int bars, IntelligentCueSettings& s) {
    if (s.repeatBars && isRepeatChoice(bars)) s.repeatBars = bars;
}

void IntelligentCuePage::setLimit(int count, CueType type, IntelligentCueSettings& s) {
    if (count < IntelligentCueSettings::limitMin || count > IntelligentCueSettings::limitMax) return;
    if (type == CueType::memory)
        s.memoryCueCount = count;
    else
        s.hotCueCount = count;
}

}  // namespace sorvane
