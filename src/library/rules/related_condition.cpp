#include "library/rules/related_condition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "library/browse/track_record.h"
#include "platform/calendar.h"
#include "platform/json_fwd.h"

namespace sorvane {

namespace {

constexpr std::array<const char*, RelatedCriterion::kindCount> kKindNames = {
    "bpm", "key", "sameGenre", "sameColor", "sameArtist", "matching", "rating", "myTag", "dateAdded",
    "sameComposer", "sameRemixer", "sameLabel", "history", "year", "comment"};


// A required text member; nullopt when missing, null or not a string.
std::optional<std::string> requiredString(const Json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// An optional text member: missing or null is absent; another type fails.
bool optionalString(const Json& o, const char* key, std::optional<std::string>& out) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) {
        out.reset();
        return true;
    }
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// A whole number that fits 64 bits; a float is taken only when it is integral and in range.
std::optional<int64_t> integerOf(const Json& v) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) return std::nullopt;
        return v.get<int64_t>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

using DecodeError = RelatedCriterion::DecodeError;

struct Inner {
    const Json& object;
    std::optional<DecodeError> error;

    const Json* member(const char* key) {
        if (error) return nullptr;
        const auto it = object.find(key);
        if (it == object.end()) {
            error = DecodeError{JsonError::missingKey, std::string("No value associated with key \"") + key + "\"."};
            return nullptr;
        }
        return &*it;
    }
    void mismatch(const char* key, const char* type) {
        if (!error) error = DecodeError{JsonError::wrongType, std::string("Expected to decode ") + type + " for \"" + key + "\"."};
    }
    bool boolean(const char* key) {
        const Json* v = member(key);
        if (!v) return false;
        if (!v->is_boolean()) { mismatch(key, "Bool"); return false; }
        return v->get<bool>();
    }
    int64_t integer(const char* key) {
        const Json* v = member(key);
        if (!v) return 0;
        auto n = integerOf(*v);
        if (!n) { mismatch(key, "Int"); return 0; }
        return *n;
    }
    double real(const char* key) {
        const Json* v = member(key);
        if (!v) return 0;
        if (!v->is_number()) { mismatch(key, "Double"); return 0; }
        return v->get<double>();
    }
    std::vector<std::string> texts(const char* key) {
        const Json* v = member(key);
        std::vector<std::string> out;
        if (!v) return out;
        if (!v->is_array()) { mismatch(key, "Array<String>"); return out; }
        for (const auto& e : *v) {
            if (!e.is_string()) { mismatch(key, "String"); return {}; }
            out.push_back(e.get<std::string>());
        }
        return out;
    }
};

}  // namespace

// ---- RelatedCriterion ----

RelatedCriterion RelatedCriterion::year(bool aroundReference, int64_t years, int64_t from, int64_t to) {
    RelatedCriterion c = make(Kind::year, 0, aroundReference, years);
    c.from = from;
    c.to = to;
    return c;
}

RelatedCriterion RelatedCriterion::comment(std::vector<std::string> words, bool allWords) {
    RelatedCriterion c = make(Kind::comment, 0, allWords);
    c.words = std::move(words);
    return c;
}

RelatedCriterion RelatedCriterion::defaultYear(double now) {
    ZoneCalendar calendar("");
    const int64_t y = calendar.date(now + kReferenceDateUnixSeconds).year;
    return year(true, 0, y - 1, y);
}

std::vector<RelatedCriterion> RelatedCriterion::newConditionItems() {
    return {bpm(defaultBPMRange, true), plain(Kind::sameGenre)};
}

const char* RelatedCriterion::name(Kind k) {
    const auto i = size_t(k);
    return i < kKindNames.size() ? kKindNames[i] : "sameGenre";
}

Result<RelatedCriterion, DecodeError> RelatedCriterion::fromJson(const Json& value) {
    const DecodeError keys{JsonError::wrongType, "Invalid number of keys found, expected one."};
    if (!value.is_object()) return fail(DecodeError{JsonError::wrongType, "Expected to decode Dictionary."});
    std::optional<Kind> found;
    const Json* inner = nullptr;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const auto n = std::find_if(kKindNames.begin(), kKindNames.end(), [&](const char* k) { return it.key() == k; });
        if (n == kKindNames.end()) continue;  // members with other names are not counted
        if (found) return fail(keys);
        found = Kind(n - kKindNames.begin());
        inner = &it.value();
    }
    if (!found) return fail(keys);
    if (!inner->is_object()) return fail(DecodeError{JsonError::wrongType, "Expected to decode Dictionary."});
    Inner in{*inner, std::nullopt};
    RelatedCriterion c = plain(*found);
    switch (*found) {
    case Kind::bpm:
        c.range = in.real("range");
        c.flag = in.boolean("doubleHalf");
        break;
    case Kind::key: c.flag = in.boolean("related"); break;
    case Kind::rating: c.number = in.integer("atLeast"); break;
    case Kind::myTag: c.flag = in.boolean("allTags"); break;
    case Kind::dateAdded: c.number = in.integer("days"); break;
    case Kind::history: c.number = in.integer("within"); break;
    case Kind::year:
        c.flag = in.boolean("aroundReference");
        c.number = in.integer("years");
        c.from = in.integer("from");
        c.to = in.integer("to");
        break;
    case Kind::comment:
        c.words = in.texts("words");
        c.flag = in.boolean("allWords");
        break;
    case Kind::sameGenre: case Kind::sameColor: case Kind::sameArtist: case Kind::matching:
    case Kind::sameComposer: case Kind::sameRemixer: case Kind::sameLabel:
        break;
    }
    if (in.error) return fail(*in.error);
    return c;
}

Json RelatedCriterion::toJson() const {
    Json inner = Json::object();
    switch (kind) {
    case Kind::bpm:
        inner["range"] = range;
        inner["doubleHalf"] = flag;
        break;
    case Kind::key: inner["related"] = flag; break;
    case Kind::rating: inner["atLeast"] = number; break;
    case Kind::myTag: inner["allTags"] = flag; break;
    case Kind::dateAdded: inner["days"] = number; break;
    case Kind::history: inner["within"] = number; break;
    case Kind::year:
        inner["aroundReference"] = flag;
        inner["years"] = number;
        inner["from"] = from;
        inner["to"] = to;
        break;
    case Kind::comment:
        inner["words"] = words;
        inner["allWords"] = flag;
        break;
    case Kind::sameGenre: case Kind::sameColor: case Kind::sameArtist: case Kind::matching:
    case Kind::sameComposer: case Kind::sameRemixer: case Kind::sameLabel:
        break;
    }
    Json j = Json::object();
    j[name(kind)] = std::move(inner);
    return j;
}

// ---- RelatedFileFormat ----

bool RelatedFileFormat::accepts(const TrackRecord& record) const {
    const int64_t code = TrackFileType::code(record.url);
    std::string ext = record.url.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& ch : ext)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    auto on = [&](int slot) { return size_t(slot) < formats.size() && formats[size_t(slot)]; };
    auto rateOK = [&] {
        const auto& b = record.info.bitrate;
        return !b || *b == 0 || *b >= minBitrate;
    };
    if (on(mp3) && code == TrackFileType::mp3) return rateOK();
    if (on(aac) && (code == TrackFileType::mp4 || code == TrackFileType::m4a)) return rateOK();
    if (on(wav) && code == TrackFileType::wav) return true;
    if (on(alac) && code == TrackFileType::alac) return true;
    if (on(flac) && code == TrackFileType::flac) return true;
    if (on(aiff) && code == TrackFileType::aiff) return true;
    if (code == TrackFileType::video) {
        if (ext == "m4v") return on(m4v);
        if (ext == "avi") return on(avi);
        if (ext == "mov") return on(mov);
        if (ext == "mpg" || ext == "mpeg") return on(mpg);
    }
    return false;
}

std::optional<RelatedFileFormat> RelatedFileFormat::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto f = value.find("formats");
    const auto m = value.find("minBitrate");
    if (f == value.end() || !f->is_array() || m == value.end()) return std::nullopt;
    RelatedFileFormat out;
    for (const auto& e : *f) {
        if (!e.is_boolean()) return std::nullopt;
        out.formats.push_back(e.get<bool>());
    }
    const auto rate = integerOf(*m);
    if (!rate) return std::nullopt;
    out.minBitrate = *rate;
    return out;
}

Json RelatedFileFormat::toJson() const {
    Json list = Json::array();
    for (bool b : formats) list.push_back(b);
    return Json{{"formats", std::move(list)}, {"minBitrate", minBitrate}};
}

// ---- RelatedCondition ----

size_t RelatedCondition::hash() const { return std::hash<std::string>{}(toJson().dump()); }

std::optional<RelatedCondition> RelatedCondition::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    RelatedCondition c;
    auto id = requiredString(value, "id");
    auto name = requiredString(value, "name");
    if (!id || !name) return std::nullopt;
    const auto criteria = value.find("criteria");
    if (criteria == value.end() || !criteria->is_array()) return std::nullopt;
    const auto matchAll = value.find("matchAll");
    if (matchAll == value.end() || !matchAll->is_boolean()) return std::nullopt;
    if (!optionalString(value, "folder", c.folder)) return std::nullopt;
    const auto format = value.find("fileFormat");
    if (format != value.end() && !format->is_null()) {
        c.fileFormat = RelatedFileFormat::fromJson(*format);
        if (!c.fileFormat) return std::nullopt;
    }
    for (const auto& e : *criteria) {
        auto r = RelatedCriterion::fromJson(e);
        if (!r) return std::nullopt;
        c.criteria.push_back(std::move(*r));
    }
    c.id = std::move(*id);
    c.name = std::move(*name);
    c.matchAll = matchAll->get<bool>();
    return c;
}

Json RelatedCondition::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    Json list = Json::array();
    for (const auto& c : criteria) list.push_back(c.toJson());
    j["criteria"] = std::move(list);
    j["matchAll"] = matchAll;
    if (folder) j["folder"] = *folder;
    if (fileFormat) j["fileFormat"] = fileFormat->toJson();
    return j;
}

// ---- RelatedFolder ----

std::optional<RelatedFolder> RelatedFolder::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    RelatedFolder f;
    auto id = requiredString(value, "id");
    auto name = requiredString(value, "name");
    if (!id || !name) return std::nullopt;
    if (!optionalString(value, "parent", f.parent)) return std::nullopt;
    f.id = std::move(*id);
    f.name = std::move(*name);
    return f;
}

Json RelatedFolder::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    if (parent) j["parent"] = *parent;
    return j;
}

// ---- MatchingPair ----

MatchingPair MatchingPair::of(const std::string& x, const std::string& y) {
    // UTF-8 byte order is Unicode scalar order.
    return x <= y ? MatchingPair{x, y} : MatchingPair{y, x};
}

std::optional<std::string> MatchingPair::other(const std::string& id) const {
    if (id == a) return b;
    if (id == b) return a;
    return std::nullopt;
}

std::optional<MatchingPair> MatchingPair::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto a = requiredString(value, "a");
    auto b = requiredString(value, "b");
    if (!a || !b) return std::nullopt;
    return of(*a, *b);
}

Json MatchingPair::toJson() const { return Json{{"a", a}, {"b", b}}; }

}  // namespace sorvane
