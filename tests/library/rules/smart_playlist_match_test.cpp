#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "library/browse/track_record.h"
#include "library/rules/smart_playlist_match.h"
#include "platform/calendar.h"

namespace sorvane {
namespace smart_playlist_match_test {
namespace {

using Field = SmartRule::Field;
using Op = SmartRule::Op;
using Unit = SmartRule::Unit;

constexpr double unixOf2001 = 978307200;

// Seconds since 2001 of a wall-clock time in a zone `offsetHours` east of UTC.
double at(int y, int m, int d, int h = 0, int min = 0, double offsetHours = 0) {
    return double(daysFromCivil(y, m, d)) * 86400 + h * 3600 + min * 60 - offsetHours * 3600 - unixOf2001;
}

int64_t dayOf(int y, int m, int d) { return daysFromCivil(y, m, d); }

SmartRule rule(Field field, Op op, std::string text = {}, double number = 0, double number2 = 0) {
    SmartRule r;
    r.id = "00000000-0000-0000-0000-000000000001";
    r.field = field;
    r.op = op;
    r.text = std::move(text);
    r.number = number;
    r.number2 = number2;
    return r;
}

TrackRecord titled(const std::string& title) {
    TrackRecord t;
    t.url = "/m/" + title + ".mp3";
    t.title = title;
    return t;
}

TEST(SmartRuleTextTest, CaseAndAccentsAreIgnoredAndEqualityCoversTheWholeValue) {
    SmartRule::TextMatcher matcher(TimeZone::utc());
    struct Case {
        Op op;
        const char* text;
        const char* value;
        bool expected;
    };
    const Case cases[] = {
        {Op::equals, "cafe", "Café", true},
        {Op::equals, "ab", "abab", false},  // the first match covers only half
        {Op::notEquals, "ab", "abab", true},
        {Op::contains, "ab", "xxABxx", true},
        {Op::notContains, "house", "Deep House", false},
        {Op::notContains, "techno", "Deep House", true},
        {Op::startsWith, "resume", "Résumé Edit", true},
        {Op::startsWith, "edit", "Résumé Edit", false},
        {Op::endsWith, "mix", "Club Mix", true},
        {Op::endsWith, "club", "Club Mix", false},
        {Op::endsWith, "ab", "abxab", true},  // the last match counts
        {Op::equals, "club mix", "Club Mix", true},
        {Op::equals, "club mix", "Club Mix 2", false},
        {Op::greater, "a", "b", false},
        {Op::inRange, "a", "a", false},
        // An empty value: only the empty equality and the non-empty inequality hold.
        {Op::equals, "", "", true},
        {Op::notEquals, "", "", false},
        {Op::notEquals, "x", "", true},
        {Op::contains, "x", "", false},
        {Op::notContains, "x", "", false},
        // An empty text against a value: only the inequality.
        {Op::equals, "", "Club", false},
        {Op::notEquals, "", "Club", true},
        {Op::contains, "", "Club", false},
        {Op::notContains, "", "Club", false},
    };
    for (const Case& c : cases) {
        TrackRecord t;
        t.comment = c.value;
        EXPECT_EQ(rule(Field::comment, c.op, c.text).matches(t, 0, matcher), c.expected)
            << SmartRule::name(c.op) << " '" << c.text << "' in '" << c.value << "'";
    }
}

TEST(SmartRuleTextTest, EachTextFieldReadsItsOwnValue) {
    TrackRecord t;
    t.url = "/music/Kick Loop.wav";
    t.title = "Title";
    t.artist = "Artist";
    t.album = "Album";
    t.genre = "Genre";
    t.key = "8A";
    t.comment = "Comment";
    t.label = "Label";
    t.composer = "Composer";
    t.remixer = "Remixer";
    t.info.albumArtist = "AlbumArtist";
    t.info.mixName = "MixName";
    t.info.originalArtist = "OriginalArtist";
    const std::pair<Field, const char*> fields[] = {
        {Field::title, "title"},       {Field::artist, "artist"},        {Field::album, "album"},
        {Field::genre, "genre"},       {Field::key, "8a"},               {Field::comment, "comment"},
        {Field::label, "label"},       {Field::composer, "composer"},    {Field::remixer, "remixer"},
        {Field::fileName, "kick loop.wav"}, {Field::albumArtist, "albumartist"}, {Field::mixName, "mixname"},
        {Field::originalArtist, "originalartist"},
    };
    SmartRule::TextMatcher matcher(TimeZone::utc());
    for (const auto& [field, value] : fields) {
        EXPECT_TRUE(rule(field, Op::equals, value).matches(t, 0, matcher)) << SmartRule::name(field);
        EXPECT_EQ(rule(field, Op::contains, "title").matches(t, 0, matcher), field == Field::title)
            << SmartRule::name(field);
    }
}

TEST(SmartRuleNumberTest, ToleranceRangesAndMissingValues) {
    SmartRule::TextMatcher matcher(TimeZone::utc());
    struct Case {
        Field field;
        Op op;
        double a, b;
        std::optional<double> value;  // none: the track has no value
        bool expected;
    };
    const Case cases[] = {
        {Field::bpm, Op::equals, 128, 0, 128.004, true},
        {Field::bpm, Op::equals, 128, 0, 127.996, true},
        {Field::bpm, Op::equals, 128, 0, 128.01, false},
        {Field::bpm, Op::notEquals, 128, 0, 128.01, true},
        {Field::bpm, Op::notEquals, 128, 0, 128.004, false},
        {Field::bpm, Op::greater, 128, 0, 128.001, true},
        {Field::bpm, Op::less, 128, 0, 128, false},
        {Field::bpm, Op::inRange, 120, 130, 120, true},
        {Field::bpm, Op::inRange, 120, 130, 130, true},
        {Field::bpm, Op::inRange, 120, 130, 130.01, false},
        {Field::bpm, Op::inRange, 130, 120, 125, false},  // reversed bounds hold nothing
        {Field::bpm, Op::contains, 128, 0, 128, false},
        // No tempo, length or year: only the inequality, whatever its operand.
        {Field::bpm, Op::notEquals, 128, 0, std::nullopt, true},
        {Field::bpm, Op::equals, 0, 0, std::nullopt, false},
        {Field::bpm, Op::less, 1000, 0, std::nullopt, false},
        {Field::time, Op::notEquals, 0, 0, std::nullopt, true},
        {Field::time, Op::inRange, 0, 1e9, std::nullopt, false},
        {Field::year, Op::notEquals, 2020, 0, std::nullopt, true},
        {Field::year, Op::greater, 0, 0, std::nullopt, false},
        {Field::time, Op::greater, 300, 0, 300.5, true},
        {Field::year, Op::equals, 1999, 0, 1999, true},
        {Field::rating, Op::greater, 3, 0, 4, true},
        {Field::playCount, Op::less, 1, 0, 0, true},
        // No colour counts as colour 0.
        {Field::color, Op::equals, 0, 0, std::nullopt, true},
        {Field::color, Op::notEquals, 0, 0, std::nullopt, false},
        {Field::color, Op::equals, 3, 0, 3, true},
    };
    for (const Case& c : cases) {
        TrackRecord t;
        switch (c.field) {
        case Field::bpm: t.bpm = c.value; break;
        case Field::time: t.duration = c.value; break;
        case Field::year:
            if (c.value) t.year = int64_t(*c.value);
            break;
        case Field::rating: t.rating = int64_t(c.value.value_or(0)); break;
        case Field::playCount: t.playCount = int64_t(c.value.value_or(0)); break;
        case Field::color:
            if (c.value) t.color = int64_t(*c.value);
            break;
        default: break;
        }
        EXPECT_EQ(rule(c.field, c.op, {}, c.a, c.b).matches(t, 0, matcher), c.expected)
            << SmartRule::name(c.field) << ' ' << SmartRule::name(c.op) << ' ' << c.a << ' ' << c.b;
    }
}

TEST(SmartRuleTagTest, ExactIdentifiersContainsAndEqualsAlike) {
    TrackRecord t;
    t.myTags = {"TAG-A", "TAG-B"};
    SmartRule::TextMatcher matcher(TimeZone::utc());
    const std::tuple<Op, const char*, bool> cases[] = {
        {Op::contains, "TAG-A", true},      {Op::contains, "tag-a", false}, {Op::equals, "TAG-B", true},
        {Op::notContains, "TAG-A", false},  {Op::notEquals, "TAG-C", true}, {Op::startsWith, "TAG-A", false},
        {Op::contains, "TAG", false},
    };
    for (const auto& [op, tag, expected] : cases) {
        EXPECT_EQ(rule(Field::myTag, op, tag).matches(t, 0, matcher), expected) << SmartRule::name(op) << ' ' << tag;
    }
}

TEST(SmartRuleDateTest, LocalDaysFollowTheZone) {
    const double moment = at(2024, 5, 14, 22, 30);  // UTC
    EXPECT_EQ(SmartRule::localDay(moment, TimeZone::utc()), dayOf(2024, 5, 14));
    EXPECT_EQ(SmartRule::localDay(moment, TimeZone{"GMT+02:00"}), dayOf(2024, 5, 15));
    EXPECT_EQ(SmartRule::localDay(moment, TimeZone{"GMT-23:00"}), dayOf(2024, 5, 13));
    EXPECT_EQ(SmartRule::localDay(at(1970, 1, 1), TimeZone::utc()), 0);
    EXPECT_EQ(SmartRule::localDay(at(1969, 12, 31, 23, 59), TimeZone::utc()), -1);  // rounded down
    // Summer time counts: 23:30 UTC on a July day is the next day in Berlin (UTC+2).
    EXPECT_EQ(SmartRule::localDay(at(2024, 7, 1, 23, 30), TimeZone{"Europe/Berlin"}), dayOf(2024, 7, 2));
    EXPECT_EQ(SmartRule::localDay(at(2024, 1, 1, 23, 30), TimeZone{"Europe/Berlin"}), dayOf(2024, 1, 2));
    EXPECT_EQ(SmartRule::localDay(at(2024, 1, 1, 22, 30), TimeZone{"Europe/Berlin"}), dayOf(2024, 1, 1));
}

TEST(SmartRuleDateTest, InLastCountsLocalDaysWithTodayFirst) {
    // Just after midnight in a zone two hours east of UTC: the UTC date is still the day before.
    const double zone = 2;
    const TimeZone plusTwo{"GMT+02:00"};
    const double now = at(2024, 5, 15, 0, 30, zone);
    struct Case {
        Op op;
        double count;
        std::optional<double> added;
        bool expected;
    };
    const double today = at(2024, 5, 15, 0, 10, zone);
    const double yesterday = at(2024, 5, 14, 23, 50, zone);
    const double sixBack = at(2024, 5, 9, 0, 0, zone);
    const double sevenBack = at(2024, 5, 8, 23, 59, zone);
    const double later = at(2024, 5, 20, 12, 0, zone);
    const Case cases[] = {
        {Op::inLast, 1, today, true},
        {Op::inLast, 1, yesterday, false},
        {Op::inLast, 1, later, true},  // days after today count too
        {Op::inLast, 0, today, true},   // no more than one day, never less
        {Op::inLast, 0, yesterday, false},
        {Op::inLast, -3, yesterday, false},
        {Op::inLast, 0.4, yesterday, false},
        {Op::inLast, 1.5, yesterday, true},  // halves round away from zero: two days
        {Op::inLast, 7, sixBack, true},
        {Op::inLast, 7, sevenBack, false},
        {Op::notInLast, 7, sevenBack, true},
        {Op::notInLast, 7, sixBack, false},
        {Op::notInLast, 1, yesterday, true},
        // No added date: neither operator matches.
        {Op::inLast, 7, std::nullopt, false},
        {Op::notInLast, 7, std::nullopt, false},
        // A count that is no finite 64-bit number matches nothing.
        {Op::inLast, std::nan(""), today, false},
        {Op::notInLast, std::nan(""), sevenBack, false},
        {Op::inLast, std::numeric_limits<double>::infinity(), sevenBack, false},
        {Op::notInLast, -std::numeric_limits<double>::infinity(), sevenBack, false},
        {Op::inLast, 1e19, sevenBack, false},
        {Op::inLast, 1e18, sevenBack, true},
    };
    SmartRule::TextMatcher matcher(plusTwo);
    for (const Case& c : cases) {
        TrackRecord t;
        t.added = c.added;
        SmartRule r = rule(Field::dateAdded, c.op, {}, c.count);
        r.unit = Unit::days;
        EXPECT_EQ(r.matches(t, now, matcher), c.expected)
            << SmartRule::name(c.op) << ' ' << c.count << " added " << (c.added ? *c.added : -1);
        // A matcher of its own for each test answers alike.
        SmartRule::TextMatcher fresh(plusTwo);
        EXPECT_EQ(r.matches(t, now, fresh), c.expected);
    }

    // The same moments at UTC: yesterday (local) and today (local) are both the UTC day of now.
    SmartRule::TextMatcher utc(TimeZone::utc());
    TrackRecord t;
    t.added = yesterday;
    EXPECT_TRUE(rule(Field::dateAdded, Op::inLast, {}, 1).matches(t, now, utc));
}

TEST(SmartRuleDateTest, PastMonthsStartsAtTheLastDayOfTheMonthBefore) {
    const double now = at(2024, 5, 15, 12, 0);
    const struct {
        int64_t months;
        int64_t expected;
    } cases[] = {
        {1, dayOf(2024, 4, 30)},  {3, dayOf(2024, 2, 29)}, {0, dayOf(2024, 4, 30)},
        {-4, dayOf(2024, 4, 30)}, {2, dayOf(2024, 3, 31)}, {13, dayOf(2023, 4, 30)},
        {5, dayOf(2023, 12, 31)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmartRule::pastMonths(c.months, now, TimeZone::utc()), c.expected) << c.months;
    }
    // The month's first day and the time of day are taken in UTC and read as local time, and the
    // day is counted without the offset: 01:00 on May 1st at UTC+13 is April 30th 12:00 UTC, and the
    // day before that is April 29th.
    EXPECT_EQ(SmartRule::pastMonths(1, at(2024, 5, 15, 1, 0), TimeZone{"GMT+13:00"}), dayOf(2024, 4, 29));
    EXPECT_EQ(SmartRule::pastMonths(1, at(2024, 5, 15, 12, 0), TimeZone{"GMT+02:00"}), dayOf(2024, 4, 30));
    // Far back the count still goes back; beyond the calendar's reach (where it would wrap into the
    // future) the local day of now stands, as for a moment no calendar holds.
    EXPECT_LT(SmartRule::pastMonths(1'000'000, now, TimeZone::utc()), dayOf(-80000, 1, 1));
    EXPECT_EQ(SmartRule::pastMonths(100'000'000, now, TimeZone::utc()), dayOf(2024, 5, 15));
    EXPECT_EQ(SmartRule::pastMonths(1, std::numeric_limits<double>::infinity(), TimeZone::utc()),
              SmartRule::localDay(std::numeric_limits<double>::infinity(), TimeZone::utc()));

    // An inLast rule in months accepts from that day on.
    SmartRule::TextMatcher matcher(TimeZone::utc());
    SmartRule r = rule(Field::dateAdded, Op::inLast, {}, 1);
    r.unit = Unit::months;
    TrackRecord t;
    t.added = at(2024, 4, 30, 0, 0);
    EXPECT_TRUE(r.matches(t, now, matcher));
    t.added = at(2024, 4, 29, 23, 59);
    EXPECT_FALSE(r.matches(t, now, matcher));
    r.op = Op::notInLast;
    EXPECT_TRUE(r.matches(t, now, matcher));
    r.number = 3;
    EXPECT_FALSE(r.matches(t, now, matcher));
}

TEST(SmartRuleDateTest, ComparisonsAndRangesByDay) {
    SmartRule::TextMatcher matcher(TimeZone::utc());
    TrackRecord t;
    t.added = at(2024, 5, 15, 18, 0);
    auto with = [](Op op, std::optional<double> date, std::optional<double> date2 = std::nullopt) {
        SmartRule r = rule(Field::dateAdded, op);
        r.date = date;
        r.date2 = date2;
        return r;
    };
    const double sameDay = at(2024, 5, 15, 1, 0);
    const double dayBefore = at(2024, 5, 14, 23, 0);
    const std::pair<SmartRule, bool> cases[] = {
        {with(Op::equals, sameDay), true},
        {with(Op::notEquals, sameDay), false},
        {with(Op::greater, dayBefore), true},
        {with(Op::less, dayBefore), false},
        {with(Op::inRange, dayBefore, sameDay), true},
        {with(Op::inRange, sameDay, dayBefore), false},
        {with(Op::contains, sameDay), false},
        // An absent operand date never matches, not even the inequality.
        {with(Op::equals, std::nullopt), false},
        {with(Op::notEquals, std::nullopt), false},
        {with(Op::inRange, dayBefore, std::nullopt), false},
        {with(Op::equals, std::nan("")), false},
    };
    for (const auto& [r, expected] : cases) {
        EXPECT_EQ(r.matches(t, 0, matcher), expected) << SmartRule::name(r.op);
    }
    // No added date: nothing matches.
    t.added.reset();
    EXPECT_FALSE(with(Op::notEquals, sameDay).matches(t, 0, matcher));
}

TEST(SmartRuleDateTest, ReleaseAndCreationDaysComeFromTheirTexts) {
    SmartRule::TextMatcher matcher(TimeZone::utc());
    SmartRule after = rule(Field::releaseDate, Op::greater);
    after.date = at(2020, 1, 1, 12);
    SmartRule notOn = rule(Field::releaseDate, Op::notEquals);
    notOn.date = at(2020, 1, 1, 12);
    const std::tuple<const char*, bool, bool> cases[] = {
        {"2024-05-01", true, true}, {"2019-12-31", false, true}, {"2020-01-01", false, false},
        {"", false, false},         {"1970-01-01", false, false}, {"1969-12-31", false, false},
        {"2024", false, false},
    };
    for (const auto& [text, later, different] : cases) {
        TrackRecord t;
        t.info.releaseDate = text;
        t.info.dateCreated = text;
        EXPECT_EQ(after.matches(t, 0, matcher), later) << text;
        EXPECT_EQ(notOn.matches(t, 0, matcher), different) << text;
        SmartRule created = after;
        created.field = Field::dateCreated;
        EXPECT_EQ(created.matches(t, 0, matcher), later) << text;
    }
}

TEST(SmartPlaylistMatchTest, ValidRulesDecideAllOrAny) {
    const std::vector<TrackRecord> tracks = {titled("Club Mix"), titled("Radio Edit"), titled("Dub")};
    auto titles = [](const std::vector<TrackRecord>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.title);
        return out;
    };
    using Titles = std::vector<std::string>;
    SmartPlaylist p;
    EXPECT_EQ(titles(p.evaluate(tracks, 0)), (Titles{"Club Mix", "Radio Edit", "Dub"}));  // no rules: all
    p.matchAll = false;
    EXPECT_TRUE(p.evaluate(tracks, 0).empty());  // no rules: none
    p.rules = {rule(Field::title, Op::contains, "")};  // invalid only
    EXPECT_TRUE(p.evaluate(tracks, 0).empty());
    p.matchAll = true;
    EXPECT_EQ(p.evaluate(tracks, 0).size(), 3u);

    // The invalid rule is skipped; the valid one decides.
    p.rules.push_back(rule(Field::title, Op::endsWith, "mix"));
    EXPECT_EQ(titles(p.evaluate(tracks, 0)), (Titles{"Club Mix"}));
    p.rules.push_back(rule(Field::title, Op::startsWith, "radio"));
    EXPECT_TRUE(p.evaluate(tracks, 0).empty());  // no title does both
    p.matchAll = false;
    EXPECT_EQ(titles(p.evaluate(tracks, 0)), (Titles{"Club Mix", "Radio Edit"}));  // input order kept
    EXPECT_TRUE(p.evaluate({}, 0).empty());

    // `equals` with an empty text is valid: the tracks without a comment.
    TrackRecord commented = titled("Commented");
    commented.comment = "warm-up";
    SmartPlaylist noComment{true, {rule(Field::comment, Op::equals, "")}};
    EXPECT_TRUE(noComment.matches(titled("Plain"), 0));
    EXPECT_FALSE(noComment.matches(commented, 0));
    SmartPlaylist withComment{true, {rule(Field::comment, Op::notEquals, "")}};
    EXPECT_TRUE(withComment.matches(commented, 0));
    EXPECT_FALSE(withComment.matches(titled("Plain"), 0));
}

TEST(SmartPlaylistMatchTest, OneMatcherServesEveryRuleOfAPass) {
    SmartRule::TextMatcher matcher(TimeZone::utc());
    EXPECT_TRUE(matcher.collator().hasCollator());
    SmartPlaylist p{true, {rule(Field::genre, Op::contains, "house"), rule(Field::bpm, Op::inRange, {}, 120, 130)}};
    TrackRecord a;
    a.genre = "Deep Hóuse";
    a.bpm = 124;
    TrackRecord b = a;
    b.bpm = 131;
    TrackRecord c = a;
    c.genre = "Techno";
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(p.matches(a, 0, matcher));
        EXPECT_FALSE(p.matches(b, 0, matcher));
        EXPECT_FALSE(p.matches(c, 0, matcher));
    }
}

}  // namespace
}  // namespace smart_playlist_match_test
}  // namespace sorvane
