#include <gtest/gtest.h>

#include <random>

#include "library/browse/library_sort.h"

namespace sorvane {
namespace library_sort_test {
namespace {

TrackRecord rec(std::string id) {
    TrackRecord r;
    r.id = std::move(id);
    r.url = "/m/" + r.id + ".mp3";
    return r;
}

std::vector<std::string> ids(const std::vector<TrackRecord>& rs) {
    std::vector<std::string> out;
    for (const auto& r : rs) out.push_back(r.id);
    return out;
}

std::vector<std::string> sortedIDs(const std::vector<TrackRecord>& rs, LibraryColumn c, bool ascending = true) {
    return ids(LibrarySort::sorted(rs, c, ascending, TimeZone::utc()));
}

TEST(LibrarySortTest, CamelotKeysInWheelOrder) {
    std::vector<TrackRecord> rs;
    for (const char* k : {"10A", "2A", "1B", "1A", ""}) {
        rs.push_back(rec(std::string("k") + k));
        rs.back().key = k;
    }
    EXPECT_EQ(sortedIDs(rs, LibraryColumn::key), (std::vector<std::string>{"k", "k1A", "k1B", "k2A", "k10A"}));

    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {{"8a", "8A", 0}, {"", "", 0}, {"", "1A", -1}, {"1A", "", 1}, {"12B", "1A", 1},
                 {"Am", "12B", 1}, {"99999999999999999999999A", "99999999999999999999998A", 1}};
    const ICUCollator collator("en_US", false);
    for (const auto& c : cases) EXPECT_EQ(LibrarySort::compareKey(c.a, c.b, collator), c.result) << c.a << " " << c.b;
}

TEST(LibrarySortTest, EqualKeysLeaveTheChainToDecide) {
    auto a = rec("a");
    a.key = "8a";
    a.artist = "Zed";
    auto b = rec("b");
    b.key = "8A";
    b.artist = "Abe";
    EXPECT_EQ(sortedIDs({a, b}, LibraryColumn::key), (std::vector<std::string>{"b", "a"}));
}

TEST(LibrarySortTest, TempoComparesToOneHundredth) {
    auto a = rec("a");
    a.bpm = 128.004;
    a.artist = "B";
    auto b = rec("b");
    b.bpm = 128.001;
    b.artist = "A";
    auto c = rec("c");
    c.bpm = 128.006;
    c.artist = "A";
    auto none = rec("none");
    EXPECT_EQ(sortedIDs({a, b, c, none}, LibraryColumn::bpm), (std::vector<std::string>{"none", "b", "a", "c"}));
}

TEST(LibrarySortTest, TitleDigitsCollateOneByOneAndTheNaturalKeyReadsThemAsNumbers) {
    auto ten = rec("ten");
    ten.title = "Track 10";
    auto two = rec("two");
    two.title = "Track 2";
    EXPECT_EQ(sortedIDs({two, ten}, LibraryColumn::title), (std::vector<std::string>{"ten", "two"}));
    EXPECT_LT(LibrarySort::compare(LibrarySort::text("Track 2"), LibrarySort::text("Track 10")), 0);
    EXPECT_EQ(LibrarySort::text("Track 02"), LibrarySort::text("track 2"));
    EXPECT_LT(LibrarySort::compare(LibrarySort::text("\xC3\x89mile"), LibrarySort::text("emma")), 0);
    EXPECT_EQ(LibrarySort::text("  \t ").kind, LibrarySort::Key::Kind::empty);
    const auto k = LibrarySort::text("1.5");
    ASSERT_EQ(k.text.parts.size(), 3u);
    EXPECT_TRUE(k.text.parts[0].isNumber);
    EXPECT_EQ(k.text.parts[1].text, ".");
    EXPECT_EQ(k.text.parts[2].number, 5);
}

TEST(LibrarySortTest, CamelotSortKeys) {
    EXPECT_EQ(LibrarySort::camelotKey("1A"), LibrarySort::Key::makeNumber(2));
    EXPECT_EQ(LibrarySort::camelotKey("12B"), LibrarySort::Key::makeNumber(25));
    EXPECT_EQ(LibrarySort::camelotKey("8a").kind, LibrarySort::Key::Kind::text);
    EXPECT_EQ(LibrarySort::camelotKey("A").kind, LibrarySort::Key::Kind::text);
    EXPECT_EQ(LibrarySort::camelotKey("").kind, LibrarySort::Key::Kind::empty);
}

TEST(LibrarySortTest, EmptyTitlesFirstAscendingAndDescendingIsTheExactReverse) {
    std::vector<TrackRecord> rs;
    const char* titles[] = {"b", "", "a", "b", "B", "", "a"};
    for (int i = 0; i < 7; ++i) {
        rs.push_back(rec("r" + std::to_string(i)));
        rs.back().title = titles[i];
        rs.back().trackNumber = 7 - i;
    }
    const auto up = sortedIDs(rs, LibraryColumn::title, true);
    auto down = sortedIDs(rs, LibraryColumn::title, false);
    EXPECT_EQ(up.front(), "r5");  // empty titles first, the higher track number later
    EXPECT_EQ(up[1], "r1");
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(up, down);
    // Lower case before upper case at the tertiary strength.
    EXPECT_LT(std::find(up.begin(), up.end(), "r3") - up.begin(), std::find(up.begin(), up.end(), "r4") - up.begin());
}

TEST(LibrarySortTest, HeadOfFifteenScalarsDecidesBeforeTheRest) {
    auto exact = rec("exact");
    exact.title = "abcdefghijklmno";  // 15 scalars
    auto longer = rec("longer");
    longer.title = "abcdefghijklmnoz";
    auto longer2 = rec("longer2");
    longer2.title = "abcdefghijklmnoa";
    EXPECT_EQ(sortedIDs({exact, longer, longer2}, LibraryColumn::title),
              (std::vector<std::string>{"longer2", "longer", "exact"}));
}

TEST(LibrarySortTest, MyTagsKeyedSortPutsUntaggedLastBothWays) {
    auto none1 = rec("n1");
    auto ab = rec("ab");
    ab.myTags = {"b", "a"};
    auto c = rec("c");
    c.myTags = {"c"};
    auto none2 = rec("n2");
    auto ab2 = rec("ab2");
    ab2.myTags = {"a", "b"};
    const std::vector<TrackRecord> rs = {none1, ab, c, none2, ab2};
    EXPECT_EQ(sortedIDs(rs, LibraryColumn::myTag, true), (std::vector<std::string>{"ab", "ab2", "c", "n1", "n2"}));
    EXPECT_EQ(sortedIDs(rs, LibraryColumn::myTag, false), (std::vector<std::string>{"c", "ab", "ab2", "n1", "n2"}));
}

TEST(LibrarySortTest, ArtworkKeepsInputOrder) {
    const std::vector<TrackRecord> rs = {rec("z"), rec("a"), rec("m")};
    EXPECT_EQ(sortedIDs(rs, LibraryColumn::artwork, true), (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(sortedIDs(rs, LibraryColumn::artwork, false), (std::vector<std::string>{"z", "a", "m"}));
}

TEST(LibrarySortTest, AddedByLocalDayAndAbsentFirst) {
    // 23:30 UTC on 7 March and 00:30 UTC on 8 March are the same day in Berlin.
    auto late = rec("late");
    late.added = referenceSecondsFromUnix(1709854200.0);
    auto early = rec("early");
    early.added = referenceSecondsFromUnix(1709857800.0);
    auto none = rec("none");
    EXPECT_EQ(LibrarySort::number(LibrarySort::Field::added, none), INT64_MIN);
    EXPECT_EQ(ids(LibrarySort::sorted({early, late, none}, LibraryColumn::added, true, TimeZone{"Europe/Berlin"})),
              (std::vector<std::string>{"none", "early", "late"}));
    EXPECT_EQ(ids(LibrarySort::sorted({early, late, none}, LibraryColumn::added, true, TimeZone::utc())),
              (std::vector<std::string>{"none", "late", "early"}));
}

TEST(LibrarySortTest, NumbersThatDoNotFitAreGuarded) {
    auto r = rec("r");
    struct Case {
        LibrarySort::Field field;
        std::optional<double> value;
        int64_t number;
    } cases[] = {{LibrarySort::Field::bpm, std::nan(""), 0},
                 {LibrarySort::Field::bpm, 1e300, INT64_MAX},
                 {LibrarySort::Field::bpm, -1e300, INT64_MIN},
                 {LibrarySort::Field::bpm, 127.495, 12750},
                 {LibrarySort::Field::time, 1e300, INT64_MAX},
                 {LibrarySort::Field::time, std::nan(""), 0},
                 {LibrarySort::Field::time, 125.9, 125}};
    for (const auto& c : cases) {
        r.bpm = c.value;
        r.duration = c.value;
        EXPECT_EQ(LibrarySort::number(c.field, r), c.number);
    }
    EXPECT_EQ(LibrarySort::natcmp("a123456789012345678901234567890", "a123456789012345678901234567891"), -1);
    EXPECT_EQ(LibrarySort::natcmp("07", "7"), 0);
    EXPECT_EQ(LibrarySort::natcmp("x", "x1"), -1);
}

TEST(LibrarySortCacheTest, KeptKeysGiveTheFreshOrderAfterEditsAndRepeats) {
    std::mt19937 rng(5);
    const char* words[] = {"Love", "love", "Løve", "Night", "Zoë", "zoe", "Track 2", "Track 10", "", "Èlan",
                           "A very long title that runs past the head", "A very long title that runs past the tail"};
    std::vector<TrackRecord> rs;
    for (int i = 0; i < 300; ++i) {
        auto r = rec("id" + std::to_string(i % 280));  // some identifiers repeat
        r.title = words[rng() % 12];
        r.artist = words[rng() % 12];
        r.album = words[rng() % 12];
        r.discNumber = int64_t(rng() % 3);
        r.trackNumber = int64_t(rng() % 5);
        rs.push_back(r);
    }
    LibrarySortCache cache;
    for (int round = 0; round < 4; ++round) {
        for (LibraryColumn c : {LibraryColumn::title, LibraryColumn::artist, LibraryColumn::album}) {
            for (bool up : {true, false}) {
                EXPECT_EQ(ids(cache.sorted(rs, c, up, TimeZone::utc())), sortedIDs(rs, c, up))
                    << round << " " << libraryColumnName(c) << up;
            }
        }
        for (int k = 0; k < 40; ++k) rs[rng() % rs.size()].title = words[rng() % 12];  // records change
        rs[rng() % rs.size()].discNumber = int64_t(rng() % 3);
        // The same list edited in place: orders kept from before must not come back.
        for (LibraryColumn c : {LibraryColumn::title, LibraryColumn::artist}) {
            for (bool up : {false, true}) {
                EXPECT_EQ(ids(cache.sorted(rs, c, up, TimeZone::utc())), sortedIDs(rs, c, up))
                    << round << " edited " << libraryColumnName(c) << up;
            }
        }
        rs.erase(rs.begin() + 10, rs.begin() + 20);  // and leave
    }
}

TEST(ICUCollatorTest, Search) {
    const ICUCollator primary("en_US", true);
    EXPECT_FALSE(primary.search("", "abc", false));
    EXPECT_FALSE(primary.search("a", "", false));
    const auto first = primary.search("cafe", "Un CAF\xC3\x89 et un caf\xC3\xA9", false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, 3);
    EXPECT_EQ(first->length, 4);
    EXPECT_EQ(first->textLength, 18);
    EXPECT_EQ(primary.search("cafe", "Un CAF\xC3\x89 et un caf\xC3\xA9", true)->start, 14);
    EXPECT_FALSE(primary.search("tea", "coffee", false));
}

}  // namespace
}  // namespace library_sort_test
}  // namespace sorvane
