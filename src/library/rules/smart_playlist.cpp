#include "library/rules/smart_playlist.h"

#include <cmath>

#include "platform/hashing.h"
#include "platform/json.h"

namespace sorvane {

namespace {

constexpr std::array<std::string_view, 23> kFieldNames = {
    "title", "artist", "album", "genre", "bpm", "key", "rating", "color", "dateAdded", "time", "comment",
    "label", "composer", "remixer", "year", "playCount", "fileName", "myTag", "albumArtist", "mixName",
    "originalArtist", "releaseDate", "dateCreated"};
constexpr std::array<std::string_view, 11> kOpNames = {
    "equals", "notEquals", "greater", "less", "contains", "notContains", "startsWith", "endsWith", "inRange",
    "inLast", "notInLast"};

using Op = SmartRule::Op;
constexpr Op kTextOps[] = {Op::equals, Op::notEquals, Op::contains, Op::notContains, Op::startsWith, Op::endsWith};
constexpr Op kNumberOps[] = {Op::equals, Op::notEquals, Op::greater, Op::less, Op::inRange};
constexpr Op kDateOps[] = {Op::equals, Op::notEquals, Op::greater, Op::less, Op::inLast, Op::notInLast, Op::inRange};
constexpr Op kTagOps[] = {Op::contains, Op::notContains};
constexpr Op kColorOps[] = {Op::equals, Op::notEquals};

template <size_t N>
std::optional<size_t> indexOf(const std::array<std::string_view, N>& names, std::string_view raw) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == raw) return i;
    return std::nullopt;
}

const std::string* stringAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::optional<double> numberAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// An optional date: a missing key or null is no date; any other non-number fails the rule.
bool optionalDateAt(const Json& object, const char* key, std::optional<double>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_number()) return false;
    out = it->get<double>();
    return true;
}

// JSON cannot hold NaN or infinities; they are written as 0 so the file stays readable.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

SmartRule SmartRule::make(Field field, Op op) {
    SmartRule r;
    r.id = makeUUID();
    r.field = field;
    r.op = op;
    return r;
}

SmartRule::Kind SmartRule::kind(Field field) {
    switch (field) {
        case Field::bpm: case Field::rating: case Field::time: case Field::year: case Field::playCount:
            return Kind::number;
        case Field::color: return Kind::color;
        case Field::dateAdded: case Field::releaseDate: case Field::dateCreated: return Kind::date;
        case Field::myTag: return Kind::tag;
        default: return Kind::text;
    }
}

std::span<const SmartRule::Op> SmartRule::available(Kind kind) {
    switch (kind) {
        case Kind::text: return kTextOps;
        case Kind::number: return kNumberOps;
        case Kind::date: return kDateOps;
        case Kind::tag: return kTagOps;
        case Kind::color: return kColorOps;
    }
    return kTextOps;
}

bool SmartRule::isValid() const {
    const bool needsText = op == Op::contains || op == Op::notContains || op == Op::startsWith || op == Op::endsWith;
    return !(needsText && text.empty());
}

std::string_view SmartRule::name(Field field) {
    const auto i = static_cast<size_t>(field);
    return i < kFieldNames.size() ? kFieldNames[i] : std::string_view{};
}

std::string_view SmartRule::name(Op op) {
    const auto i = static_cast<size_t>(op);
    return i < kOpNames.size() ? kOpNames[i] : std::string_view{};
}

std::string_view SmartRule::name(Unit unit) { return unit == Unit::months ? "months" : "days"; }

std::optional<SmartRule::Field> SmartRule::parseField(std::string_view raw) {
    const auto i = indexOf(kFieldNames, raw);
    return i ? std::optional<Field>(allFields[*i]) : std::nullopt;
}

std::optional<SmartRule::Op> SmartRule::parseOp(std::string_view raw) {
    const auto i = indexOf(kOpNames, raw);
    return i ? std::optional<Op>(allOps[*i]) : std::nullopt;
}

std::optional<SmartRule::Unit> SmartRule::parseUnit(std::string_view raw) {
    if (raw == "days") return Unit::days;
    if (raw == "months") return Unit::months;
    return std::nullopt;
}

std::optional<SmartRule> SmartRule::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const std::string* id = stringAt(value, "id");
    const std::string* fieldText = stringAt(value, "field");
    const std::string* opText = stringAt(value, "op");
    const std::string* text = stringAt(value, "text");
    const std::string* unitText = stringAt(value, "unit");
    const auto number = numberAt(value, "number");
    const auto number2 = numberAt(value, "number2");
    if (!id || !fieldText || !opText || !text || !unitText || !number || !number2) return std::nullopt;
    if (!isUUID(*id)) return std::nullopt;
    const auto f = parseField(*fieldText);
    const auto o = parseOp(*opText);
    const auto u = parseUnit(*unitText);
    if (!f || !o || !u) return std::nullopt;
    SmartRule r;
    if (!optionalDateAt(value, "date", r.date) || !optionalDateAt(value, "date2", r.date2)) return std::nullopt;
    r.id = *id;
    for (char& c : r.id) c = (c >= 'a' && c <= 'f') ? char(c - 'a' + 'A') : c;  // canonical form
    r.field = *f;
    r.op = *o;
    r.text = *text;
    r.number = *number;
    r.number2 = *number2;
    r.unit = *u;
    return r;
}

Json SmartRule::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["field"] = std::string(name(field));
    j["op"] = std::string(name(op));
    j["text"] = text;
    j["number"] = finiteOrZero(number);
    j["number2"] = finiteOrZero(number2);
    if (date) j["date"] = finiteOrZero(*date);
    if (date2) j["date2"] = finiteOrZero(*date2);
    j["unit"] = std::string(name(unit));
    return j;
}

std::optional<SmartPlaylist> SmartPlaylist::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto m = value.find("matchAll");
    const auto r = value.find("rules");
    if (m == value.end() || !m->is_boolean()) return std::nullopt;
    if (r == value.end() || !r->is_array()) return std::nullopt;
    SmartPlaylist s;
    s.matchAll = m->get<bool>();
    s.rules.reserve(r->size());
    for (const Json& item : *r) {
        auto rule = SmartRule::fromJson(item);
        if (!rule) return std::nullopt;
        s.rules.push_back(std::move(*rule));
    }
    return s;
}

Json SmartPlaylist::toJson() const {
    Json j = Json::object();
    j["matchAll"] = matchAll;
    Json list = Json::array();
    for (const auto& r : rules) list.push_back(r.toJson());
    j["rules"] = std::move(list);
    return j;
}

}  // namespace sorvane
