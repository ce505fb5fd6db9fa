#pragma once
// A smart playlist: rules whose matching tracks make the list, nothing stored per track. The
// records, which operators each kind of field offers, and their JSON forms.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_fwd.h"

namespace sorvane {

struct TimeZone;
class ZoneCalendar;
struct TrackRecord;

struct SmartRule {
    enum class Field {
        title, artist, album, genre, bpm, key, rating, color, dateAdded, time, comment, label, composer,
        remixer, year, playCount, fileName, myTag, albumArtist, mixName, originalArtist, releaseDate,
        dateCreated
    };
    enum class Kind { text, number, date, tag, color };
    enum class Op {
        equals, notEquals, greater, less, contains, notContains, startsWith, endsWith, inRange, inLast,
        notInLast
    };
    enum class Unit { days, months };

    static constexpr std::array<Field, 23> allFields = {
        Field::title, Field::artist, Field::album, Field::genre, Field::bpm, Field::key,
        Field::rating, Field::color, Field::dateAdded, Field::time, Field::comment, Field::label,
        Field::composer, Field::remixer, Field::year, Field::playCount, Field::fileName, Field::myTag,
        Field::albumArtist, Field::mixName, Field::originalArtist, Field::releaseDate, Field::dateCreated};
    static constexpr std::array<Op, 11> allOps = {
        Op::equals, Op::notEquals, Op::greater, Op::less, Op::contains, Op::notContains,
        Op::startsWith, Op::endsWith, Op::inRange, Op::inLast, Op::notInLast};

    std::string id;  // upper-case UUID text
    Field field = Field::genre;
    Op op = Op::contains;
    std::string text;  // text operand; for myTag the tag's id
    double number = 0;
    double number2 = 0;
    std::optional<double> date;   // seconds since 2001-01-01 UTC, as the library file keeps dates
    std::optional<double> date2;
    Unit unit = Unit::days;

    bool operator==(const SmartRule&) const = default;

    // A rule with a new id and the given test; the other values empty.
    static SmartRule make(Field field, Op op);

    static Kind kind(Field field);
    // The operators offered for a kind, in the order the editor lists them.
    static std::span<const Op> available(Kind kind);
    // Operators that need a text: with an empty one the rule takes no part in evaluation.
    bool isValid() const;

    static std::string_view name(Field field);
    static std::string_view name(Op op);
    static std::string_view name(Unit unit);
    // Exact (case-sensitive) raw values; nullopt for any other text.
    static std::optional<Field> parseField(std::string_view raw);
    static std::optional<Op> parseOp(std::string_view raw);
    static std::optional<Unit> parseUnit(std::string_view raw);

    // nullopt when a required key is missing, of the wrong type, or not a known raw value.
    static std::optional<SmartRule> fromJson(const Json& value);
    Json toJson() const;

    // ---- Matching (smart_playlist_match.h) ----
    class TextMatcher;
    // Whether the track satisfies the rule at `now` (seconds since 2001); `isValid` is not looked
    // at. Without a matcher, one is made for the call (the current zone).
    bool matches(const TrackRecord& track, double now, TextMatcher& matcher) const;
    bool matches(const TrackRecord& track, double now) const;
    // The local day number (days since 1970-01-01) of a moment in the zone; the current zone when
    // none is given. A moment that is not a number gives day 0.
    static int64_t localDay(double date);
    static int64_t localDay(double date, const TimeZone& zone);
    // The same through a calendar already open in the zone (for many look-ups).
    static int64_t localDay(double date, ZoneCalendar& calendar);
    // The first day an `inLast` rule of `months` months accepts at `now`.
    static int64_t pastMonths(int64_t months, double now);
    static int64_t pastMonths(int64_t months, double now, const TimeZone& zone);
};

struct SmartPlaylist {
    bool matchAll = true;
    std::vector<SmartRule> rules;

    bool operator==(const SmartPlaylist&) const = default;

    // Requires "matchAll" (boolean) and "rules" (array of valid rule objects); nullopt otherwise.
    static std::optional<SmartPlaylist> fromJson(const Json& value);
    Json toJson() const;

    // Whether the track belongs: every valid rule matches (`matchAll`) or one does. Without valid
    // rules every track belongs to a match-all list and none to a match-any one.
    bool matches(const TrackRecord& track, double now, SmartRule::TextMatcher& matcher) const;
    bool matches(const TrackRecord& track, double now) const;
    // The tracks that belong, in the order given, judged with one matcher.
    std::vector<TrackRecord> evaluate(const std::vector<TrackRecord>& tracks, double now) const;
};

}  // namespace sorvane
