#include "library/rules/smart_playlist_match.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/ucal.h>

#include "library/browse/guarded_numbers.h"
#include "library/browse/track_file_info.h"
#include "library/browse/track_record.h"
#include "platform/json_fwd.h"
#include "platform/unicode.h"

namespace sorvane {

namespace {

constexpr double secondsPerDay = 86400;
// Two numbers closer than this are equal: a tempo shown as 128.00 equals 128.
constexpr double sameNumber = 0.005;
constexpr int64_t maxMonthsBack = 12 * 5'000'000;

using MatchField = SmartRule::Field;
using MatchOp = SmartRule::Op;

int64_t saturatingMinus(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) {
        return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    return out;
}

class OpenCalendar {
public:
    // Gregorian throughout (no Julian change), as the day numbers count; `zoneID` empty: the
    // current zone.
    explicit OpenCalendar(const std::string& zoneID) {
        UErrorCode status = U_ZERO_ERROR;
        const std::u16string zone = toUTF16(zoneID);
        cal_ = ucal_open(zoneID.empty() ? nullptr : reinterpret_cast<const UChar*>(zone.c_str()),
                         zoneID.empty() ? 0 : int32_t(zone.size()), "en_US@calendar=gregorian", UCAL_GREGORIAN,
                         &status);
        if (U_FAILURE(status) && cal_ != nullptr) {
            ucal_close(cal_);
            cal_ = nullptr;
        }
        if (cal_ != nullptr) ucal_setGregorianChange(cal_, -1.0e16, &status);
    }
    ~OpenCalendar() {
        if (cal_ != nullptr) ucal_close(cal_);
    }
    OpenCalendar(const OpenCalendar&) = delete;
    OpenCalendar& operator=(const OpenCalendar&) = delete;
    UCalendar* get() const { return cal_; }

private:
    UCalendar* cal_ = nullptr;
};

// The first day of the month of `now` as UTC sees it, at now's UTC time of day read as local
// time, `back` months and one day earlier: the day number of that moment, counted without the
// zone's offset. None when the calendars cannot give the moment.
std::optional<int64_t> monthsBack(int64_t back, double now, const TimeZone& zone) {
    // ICU's calendar reaches about five million years either way; further back it wraps silently.
    if (!std::isfinite(now) || back > maxMonthsBack) return std::nullopt;
    OpenCalendar utc("UTC");
    std::optional<OpenCalendar> ownZone;
    if (utc.get() == nullptr) ownZone.emplace(zone.identifier);
    UCalendar* a = utc.get() != nullptr ? utc.get() : ownZone->get();
    OpenCalendar local(zone.identifier);
    UCalendar* b = local.get();
    if (a == nullptr || b == nullptr) return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(a, unixSecondsFromReference(now) * 1000.0, &status);
    const int32_t year = ucal_get(a, UCAL_EXTENDED_YEAR, &status);
    const int32_t month = ucal_get(a, UCAL_MONTH, &status);
    const int32_t hour = ucal_get(a, UCAL_HOUR_OF_DAY, &status);
    const int32_t minute = ucal_get(a, UCAL_MINUTE, &status);
    const int32_t second = ucal_get(a, UCAL_SECOND, &status);
    if (U_FAILURE(status)) return std::nullopt;

    ucal_clear(b);
    ucal_set(b, UCAL_EXTENDED_YEAR, year);
    ucal_set(b, UCAL_MONTH, month);
    ucal_set(b, UCAL_DATE, 1);
    ucal_set(b, UCAL_HOUR_OF_DAY, hour);
    ucal_set(b, UCAL_MINUTE, minute);
    ucal_set(b, UCAL_SECOND, second);
    const double start = ucal_getMillis(b, &status);
    if (U_FAILURE(status)) return std::nullopt;
    ucal_add(b, UCAL_MONTH, -int32_t(back), &status);
    ucal_add(b, UCAL_DATE, -1, &status);
    const double ms = ucal_getMillis(b, &status);
    if (U_FAILURE(status) || !std::isfinite(ms) || !(ms < start)) return std::nullopt;
    return guarded::floored(ms / 1000.0 / secondsPerDay);
}

int64_t pastMonthsIn(int64_t months, double now, const TimeZone& zone) {
    if (const auto day = monthsBack(std::max<int64_t>(months - 1, 0), now, zone)) return *day;
    return SmartRule::localDay(now, zone);
}

// The text a text field reads; empty for other fields. `fileName` keeps the one value made here.
std::string_view textValue(MatchField field, const TrackRecord& t, std::string& fileName) {
    switch (field) {
    case MatchField::title: return t.title;
    case MatchField::artist: return t.artist;
    case MatchField::album: return t.album;
    case MatchField::genre: return t.genre;
    case MatchField::key: return t.key;
    case MatchField::comment: return t.comment;
    case MatchField::label: return t.label;
    case MatchField::composer: return t.composer;
    case MatchField::remixer: return t.remixer;
    case MatchField::fileName: return fileName = t.fileName();
    case MatchField::albumArtist: return t.info.albumArtist;
    case MatchField::mixName: return t.info.mixName;
    case MatchField::originalArtist: return t.info.originalArtist;
    default: return {};
    }
}

// The value a number or colour field reads; none where the track has none (tempo, length, year).
std::optional<double> numberValue(MatchField field, const TrackRecord& t) {
    switch (field) {
    case MatchField::bpm: return t.bpm;
    case MatchField::time: return t.duration;
    case MatchField::year: return t.year ? std::optional<double>(double(*t.year)) : std::nullopt;
    case MatchField::rating: return double(t.rating);
    case MatchField::playCount: return double(t.playCount);
    case MatchField::color: return double(t.color.value_or(0));
    default: return std::nullopt;
    }
}

bool textMatches(MatchOp op, std::string_view value, std::string_view text, const ICUCollator& collator) {
    if (value.empty()) return (op == MatchOp::equals && text.empty()) || (op == MatchOp::notEquals && !text.empty());
    if (text.empty()) return op == MatchOp::notEquals;
    switch (op) {
    case MatchOp::equals:
    case MatchOp::notEquals: {
        // Equal only when the first match covers the whole value: "ab" is not "abab".
        const auto m = collator.search(text, value, false);
        const bool whole = m && m->start == 0 && m->length == m->textLength;
        return (op == MatchOp::equals) == whole;
    }
    case MatchOp::contains: return collator.search(text, value, false).has_value();
    case MatchOp::notContains: return !collator.search(text, value, false).has_value();
    case MatchOp::startsWith: {
        const auto m = collator.search(text, value, false);
        return m && m->start == 0;
    }
    case MatchOp::endsWith: {
        const auto m = collator.search(text, value, true);
        return m && m->start + m->length == m->textLength;
    }
    default: return false;
    }
}

bool numberMatches(MatchOp op, std::optional<double> value, double a, double b) {
    if (!value) return op == MatchOp::notEquals;
    const double x = *value;
    switch (op) {
    case MatchOp::equals: return std::fabs(x - a) < sameNumber;
    case MatchOp::notEquals: return std::fabs(x - a) >= sameNumber;
    case MatchOp::greater: return x > a;
    case MatchOp::less: return x < a;
    case MatchOp::inRange: return a <= x && x <= b;
    default: return false;
    }
}

bool tagMatches(MatchOp op, const TrackRecord& t, const std::string& tag) {
    const bool holds = t.myTags.count(tag) != 0;
    switch (op) {
    case MatchOp::contains:
    case MatchOp::equals: return holds;
    case MatchOp::notContains:
    case MatchOp::notEquals: return !holds;
    default: return false;
    }
}

std::optional<int64_t> trackDay(MatchField field, const TrackRecord& t, SmartRule::TextMatcher& matcher) {
    switch (field) {
    case MatchField::dateAdded:
        if (!t.added || !std::isfinite(*t.added)) return std::nullopt;
        return matcher.localDay(*t.added);
    case MatchField::releaseDate: return CratelineDateText::day(t.info.releaseDate);
    case MatchField::dateCreated: return CratelineDateText::day(t.info.dateCreated);
    default: return std::nullopt;
    }
}

bool dateMatches(const SmartRule& rule, int64_t day, double now, SmartRule::TextMatcher& matcher) {
    // A rule date that is absent (or not a number) never matches, not even `notEquals`.
    auto ruleDay = [&](const std::optional<double>& date) -> std::optional<int64_t> {
        if (!date || !std::isfinite(*date)) return std::nullopt;
        return matcher.localDay(*date);
    };
    switch (rule.op) {
    case MatchOp::equals:
    case MatchOp::notEquals:
    case MatchOp::greater:
    case MatchOp::less: {
        const auto d = ruleDay(rule.date);
        if (!d) return false;
        if (rule.op == MatchOp::equals) return day == *d;
        if (rule.op == MatchOp::notEquals) return day != *d;
        return rule.op == MatchOp::greater ? day > *d : day < *d;
    }
    case MatchOp::inRange: {
        const auto from = ruleDay(rule.date);
        const auto to = ruleDay(rule.date2);
        return from && to && *from <= day && day <= *to;
    }
    case MatchOp::inLast:
    case MatchOp::notInLast: {
        const auto first = matcher.inLastThreshold(now, rule.number, rule.unit);
        if (!first) return false;
        return rule.op == MatchOp::inLast ? day >= *first : day < *first;
    }
    default: return false;
    }
}

}  // namespace

// ------------------------------------------------------------------ matcher

SmartRule::TextMatcher::TextMatcher(TimeZone zone)
    : collator_("en_US", true), zone_(std::move(zone)), calendar_(zone_.identifier) {}

int64_t SmartRule::TextMatcher::localDay(double date) { return SmartRule::localDay(date, calendar_); }

std::optional<int64_t> SmartRule::TextMatcher::inLastThreshold(double now, double count, Unit unit) {
    if (lastThreshold_ && lastThreshold_->now == now && lastThreshold_->count == count && lastThreshold_->unit == unit) {
        return lastThreshold_->day;
    }
    std::optional<int64_t> day;
    const double whole = std::round(count);  // halves away from zero
    // A count beyond 64 bits, or not a number, has no first day: the rule matches nothing.
    if (std::isfinite(now) && std::isfinite(whole) && whole >= -9223372036854775808.0 &&
        whole < 9223372036854775808.0) {
        const auto n = static_cast<int64_t>(whole);
        if (unit == Unit::days) {
            day = saturatingMinus(localDay(now), std::max<int64_t>(n - 1, 0));  // today is the first of the n days
        } else {
            day = pastMonthsIn(n, now, zone_);
        }
    }
    lastThreshold_ = Threshold{now, count, unit, day};
    return day;
}

// ------------------------------------------------------------------ rules

int64_t SmartRule::localDay(double date) { return localDay(date, TimeZone::current()); }

int64_t SmartRule::localDay(double date, const TimeZone& zone) {
    ZoneCalendar calendar(zone.identifier);
    return localDay(date, calendar);
}

int64_t SmartRule::localDay(double date, ZoneCalendar& calendar) {
    const double unix = unixSecondsFromReference(date);
    return guarded::floored((unix + double(calendar.offsetSeconds(unix))) / secondsPerDay);
}

int64_t SmartRule::pastMonths(int64_t months, double now) { return pastMonths(months, now, TimeZone::current()); }

int64_t SmartRule::pastMonths(int64_t months, double now, const TimeZone& zone) {
    return pastMonthsIn(months, now, zone);
}

bool SmartRule::matches(const TrackRecord& track, double now, TextMatcher& matcher) const {
    switch (kind(field)) {
    case Kind::text: {
        std::string fileName;
        return textMatches(op, textValue(field, track, fileName), text, matcher.collator());
    }
    case Kind::number:
    case Kind::color: return numberMatches(op, numberValue(field, track), number, number2);
    case Kind::tag: return tagMatches(op, track, text);
    case Kind::date: {
        const auto day = trackDay(field, track, matcher);
        return day && dateMatches(*this, *day, now, matcher);
    }
    }
    return false;
}

bool SmartRule::matches(const TrackRecord& track, double now) const {
    TextMatcher matcher;
    return matches(track, now, matcher);
}

// ------------------------------------------------------------------ playlists

bool SmartPlaylist::matches(const TrackRecord& track, double now, SmartRule::TextMatcher& matcher) const {
    // Rules that are not valid take no part; with none left, all tracks belong or none does.
    for (const SmartRule& rule : rules) {
        if (!rule.isValid()) continue;
        const bool hit = rule.matches(track, now, matcher);
        if (matchAll && !hit) return false;
        if (!matchAll && hit) return true;
    }
    return matchAll;
}

bool SmartPlaylist::matches(const TrackRecord& track, double now) const {
    SmartRule::TextMatcher matcher;
    return matches(track, now, matcher);
}

std::vector<TrackRecord> SmartPlaylist::evaluate(const std::vector<TrackRecord>& tracks, double now) const {
    SmartRule::TextMatcher matcher;
    std::vector<TrackRecord> out;
    for (const TrackRecord& t : tracks) {
        if (matches(t, now, matcher)) out.push_back(t);
    }
    return out;
}

}  // namespace sorvane
