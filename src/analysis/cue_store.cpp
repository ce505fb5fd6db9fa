#include "analysis/cue_store.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

#include "analysis/checked_math.h"
#include "analysis/json_read.h"
#include "analysis/track_file_name.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace sorvane {

namespace {

std::array<CueColor, 16> makePalette() {
    const std::array<CueColor, 8> base = {{{51, 204, 102},
                                           {242, 64, 77},
                                           {255, 153, 38},
                                           {242, 217, 51},
                                           {51, 191, 242},
                                           {89, 115, 255},
                                           {191, 102, 255},
                                           {255, 102, 191}}};
    std::array<CueColor, 16> out{};
    for (size_t i = 0; i < 8; ++i) {
        out[i] = base[i];
        out[i + 8] = {base[i].red * 7 / 10, base[i].green * 7 / 10, base[i].blue * 7 / 10};
    }
    return out;
}

}  // namespace

const std::array<CueColor, 16>& CueColor::palette() {
    static const std::array<CueColor, 16> table = makePalette();
    return table;
}

const std::array<CueColor, 16>& CueColor::hotCuePicker() {
    static const std::array<CueColor, 16> table = {{{222, 68, 207},
                                                    {180, 50, 255},
                                                    {170, 114, 255},
                                                    {100, 115, 255},
                                                    {48, 90, 255},
                                                    {80, 180, 255},
                                                    {0, 224, 255},
                                                    {31, 163, 146},
                                                    {16, 177, 118},
                                                    {40, 226, 20},
                                                    {165, 225, 22},
                                                    {180, 190, 4},
                                                    {195, 175, 4},
                                                    {224, 100, 27},
                                                    {230, 40, 40},
                                                    {255, 18, 123}}};
    return table;
}

std::optional<CueColor> CueStore::MemoryMark::color() const {
    if (!red || !green || !blue) return std::nullopt;
    return CueColor{*red, *green, *blue};
}

std::optional<double> CueStore::TrackCues::memoryLoopEnd(size_t i) const {
    if (!memoryLoopEnds || i >= memoryLoopEnds->size() || i >= memoryCues.size()) return std::nullopt;
    const double end = (*memoryLoopEnds)[i];
    if (!(end > memoryCues[i])) return std::nullopt;
    return end;
}

CueStore::TrackCues CueStore::TrackCues::convertingMemoryCuesToHotCues(int slots) const {
    TrackCues out = *this;
    auto used = [this](int slot) {
        return std::any_of(hotCues.begin(), hotCues.end(), [slot](const HotCue& h) { return h.slot == slot; });
    };
    // Free slots are found lazily, so a large slot count costs nothing extra.
    int next = 0;
    for (size_t i = 0; i < memoryCues.size(); ++i) {
        while (next < slots && used(next)) ++next;
        if (next >= slots) break;
        HotCue h;
        h.slot = next++;
        h.seconds = memoryCues[i];
        h.end = memoryLoopEnd(i);
        out.hotCues.push_back(h);
    }
    std::stable_sort(out.hotCues.begin(), out.hotCues.end(),
                     [](const HotCue& a, const HotCue& b) { return a.slot < b.slot; });
    return out;
}

CueStore::TrackCues CueStore::TrackCues::sortingHotCuesByTime() const {
    TrackCues out = *this;
    // NaN positions (never written by the store) sort last instead of breaking the ordering.
    std::stable_sort(out.hotCues.begin(), out.hotCues.end(), [](const HotCue& a, const HotCue& b) {
        if (std::isnan(a.seconds)) return false;
        return std::isnan(b.seconds) || a.seconds < b.seconds;
    });
    for (size_t i = 0; i < out.hotCues.size(); ++i) out.hotCues[i].slot = int(std::min<size_t>(i, INT_MAX));
    return out;
}

namespace {

int64_t millis(double seconds) { return checked::toInt64(std::round(seconds * 1000)); }

using HotSignature = std::vector<std::tuple<int, int64_t, int64_t>>;
using MemorySignature = std::vector<std::pair<int64_t, int64_t>>;

HotSignature hotSignature(const CueStore::TrackCues& c) {
    HotSignature s;
    for (const auto& h : c.hotCues) s.emplace_back(h.slot, millis(h.seconds), h.end ? millis(*h.end) : -1000);
    std::sort(s.begin(), s.end());
    return s;
}

MemorySignature memorySignature(const CueStore::TrackCues& c) {
    MemorySignature s;
    for (size_t i = 0; i < c.memoryCues.size(); ++i) {
        auto end = c.memoryLoopEnd(i);
        s.emplace_back(millis(c.memoryCues[i]), end ? millis(*end) : -1000);
    }
    std::sort(s.begin(), s.end());
    return s;
}

}  // namespace

bool CueStore::TrackCues::samePositions(const TrackCues& other) const {
    return hotSignature(*this) == hotSignature(other) && memorySignature(*this) == memorySignature(other);
}

namespace {

std::optional<JsonError> optionalInt32(const Json& o, const char* key, std::optional<int>& out) {
    std::optional<int64_t> wide;
    if (auto e = jsonread::optionalInt(o, key, wide)) return e;
    out.reset();
    if (wide) {
        if (*wide < INT_MIN || *wide > INT_MAX) return JsonError::wrongType;
        out = int(*wide);
    }
    return std::nullopt;
}

Result<CueStore::HotCue, JsonError> hotCueFromJson(const Json& o) {
    using namespace jsonread;
    if (!o.is_object()) return fail(JsonError::wrongType);
    CueStore::HotCue h;
    int64_t slot = 0;
    if (auto e = requireInt(o, "slot", slot)) return fail(*e);
    if (slot < INT_MIN || slot > INT_MAX) return fail(JsonError::wrongType);
    h.slot = int(slot);
    if (auto e = requireDouble(o, "seconds", h.seconds)) return fail(*e);
    if (auto e = optionalInt32(o, "red", h.red)) return fail(*e);
    if (auto e = optionalInt32(o, "green", h.green)) return fail(*e);
    if (auto e = optionalInt32(o, "blue", h.blue)) return fail(*e);
    if (auto e = optionalDouble(o, "end", h.end)) return fail(*e);
    if (auto e = optionalString(o, "comment", h.comment)) return fail(*e);
    return h;
}

Result<CueStore::MemoryMark, JsonError> markFromJson(const Json& o) {
    using namespace jsonread;
    if (!o.is_object()) return fail(JsonError::wrongType);
    CueStore::MemoryMark m;
    if (auto e = requireDouble(o, "seconds", m.seconds)) return fail(*e);
    if (auto e = optionalInt32(o, "red", m.red)) return fail(*e);
    if (auto e = optionalInt32(o, "green", m.green)) return fail(*e);
    if (auto e = optionalInt32(o, "blue", m.blue)) return fail(*e);
    if (auto e = optionalString(o, "comment", m.comment)) return fail(*e);
    return m;
}

}  // namespace

Json CueStore::TrackCues::toJson() const {
    Json j = Json::object();
    Json hot = Json::array();
    for (const auto& h : hotCues) {
        Json o = {{"slot", h.slot}, {"seconds", h.seconds}};
        putOptional(o, "red", h.red);
        putOptional(o, "green", h.green);
        putOptional(o, "blue", h.blue);
        putOptional(o, "end", h.end);
        putOptional(o, "comment", h.comment);
        hot.push_back(std::move(o));
    }
    j["hotCues"] = std::move(hot);
    j["memoryCues"] = memoryCues;
    if (memoryLoopEnds) j["memoryLoopEnds"] = *memoryLoopEnds;
    if (memoryMarks) {
        Json marks = Json::array();
        for (const auto& m : *memoryMarks) {
            Json o = {{"seconds", m.seconds}};
            putOptional(o, "red", m.red);
            putOptional(o, "green", m.green);
            putOptional(o, "blue", m.blue);
            putOptional(o, "comment", m.comment);
            marks.push_back(std::move(o));
        }
        j["memoryMarks"] = std::move(marks);
    }
    j["savedAt"] = savedAt;
    return j;
}

Result<CueStore::TrackCues, JsonError> CueStore::TrackCues::fromJson(const Json& o) {
    using namespace jsonread;
    if (!o.is_object()) return fail(JsonError::wrongType);
    TrackCues c;
    const Json* hot = member(o, "hotCues");
    if (!hot) return fail(JsonError::missingKey);
    if (!hot->is_array()) return fail(JsonError::wrongType);
    for (const auto& element : *hot) {
        auto h = hotCueFromJson(element);
        if (!h) return fail(h.error());
        c.hotCues.push_back(std::move(*h));
    }
    if (auto e = requireDoubleArray(o, "memoryCues", c.memoryCues)) return fail(*e);
    if (auto e = optionalDoubleArray(o, "memoryLoopEnds", c.memoryLoopEnds)) return fail(*e);
    if (const Json* marks = member(o, "memoryMarks")) {
        if (!marks->is_array()) return fail(JsonError::wrongType);
        std::vector<MemoryMark> list;
        for (const auto& element : *marks) {
            auto m = markFromJson(element);
            if (!m) return fail(m.error());
            list.push_back(std::move(*m));
        }
        c.memoryMarks = std::move(list);
    }
    if (auto e = requireDouble(o, "savedAt", c.savedAt)) return fail(*e);
    return c;
}

std::filesystem::path CueStore::defaultDirectory() { return paths::cueStore(); }

std::filesystem::path CueStore::file(const std::filesystem::path& audioFile) const {
    return directory / trackFileName(audioFile);
}

std::optional<CueStore::TrackCues> CueStore::load(const std::filesystem::path& audioFile) const {
    auto text = readFile(file(audioFile));
    if (!text) return std::nullopt;
    auto json = parseJson(*text);
    if (!json) return std::nullopt;
    auto cues = TrackCues::fromJson(*json);
    if (!cues) return std::nullopt;
    return std::move(*cues);
}

Status<StoreError> CueStore::save(const TrackCues& cues, const std::filesystem::path& audioFile) const {
    if (auto made = ensureDirectory(directory); !made) return fail(StoreError::fromFile(made.error()));
    JsonWriteOptions options;
    options.pretty = true;
    auto text = writeJson(cues.toJson(), options);
    if (!text) return fail(StoreError::fromEncoding(text.error()));
    if (auto written = writeFileAtomically(file(audioFile), *text); !written)
        return fail(StoreError::fromFile(written.error()));
    return Ok{};
}

}  // namespace sorvane
