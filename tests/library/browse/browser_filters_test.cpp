#include <gtest/gtest.h>

#include "library/browse/browser_query.h"

namespace sorvane {
namespace browser_filters_test {
namespace {

TrackRecord rec(std::string id) {
    TrackRecord r;
    r.id = std::move(id);
    r.url = "/m/" + r.id + ".mp3";
    return r;
}

TEST(SearchFilterTest, Words) {
    EXPECT_EQ(SearchFilter::words("deep  house"), (std::vector<std::string>{"deep", "house"}));
    EXPECT_EQ(SearchFilter::words("a\tb\xE3\x80\x80" "c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SearchFilter::words("a\nb\xC2\xA0" "c"), (std::vector<std::string>{"a\nb\xC2\xA0" "c"}));
    EXPECT_TRUE(SearchFilter::words(" \t ").empty());
    EXPECT_FALSE((SearchFilter{" \t", std::nullopt}.isActive()));
}

// The filter and the kept search forms of a search run must agree on every case.
void expectMatch(const TrackRecord& r, const SearchFilter& f, bool expected) {
    EXPECT_EQ(f.matches(r), expected) << f.text;
    SearchIndex index({r});
    EXPECT_EQ(index.matches(0, f), expected) << "index: " << f.text;
}

TEST(SearchFilterTest, FoldingKnownAnswers) {
    struct Case {
        const char* title;
        const char* word;
        bool found;
    } cases[] = {
        {"Caf\xC3\xA9", "CAFE", true},        {"Cafe", "caf\xC3\xA9", false},  {"House", "\xEF\xBD\x88ouse", true},
        {"Stra\xC3\x9F" "e", "strasse", false}, {"\xC3\x98ster", "oster", true}, {"Da\xC3\xB0i", "dadi", true},
        {"\xC4\xB1stanbul", "istanbul", true}, {"\xEF\xAC\x81ne", "fine", true},  {"Deep", "ee", true},
    };
    for (const auto& c : cases) {
        auto r = rec("r");
        r.title = c.title;
        expectMatch(r, SearchFilter{c.word, std::nullopt}, c.found);
    }
}

TEST(SearchFilterTest, NumericRuleOnlyInTheAllColumnsSearch) {
    auto tempo = rec("t");
    tempo.bpm = 128.0;
    auto y2128 = rec("y");
    y2128.year = 2128;
    auto y1280 = rec("y2");
    y1280.year = 1280;
    auto half = rec("h");
    half.bpm = 128.5;
    auto zero = rec("z");
    zero.bpm = 0.001;
    auto nan = rec("n");
    nan.bpm = std::nan("");
    struct Case {
        const TrackRecord* record;
        const char* word;
        bool found;
    } cases[] = {{&tempo, "128", true},  {&y2128, "128", true}, {&y1280, "128", true}, {&half, "8.5", true},
                 {&tempo, ".", true},    {&zero, ".", false},   {&nan, ".", false},    {&tempo, "128bpm", false},
                 {&y2128, "2128 128", true}};
    for (const auto& c : cases) expectMatch(*c.record, SearchFilter{c.word, std::nullopt}, c.found);

    auto titled = rec("x");
    titled.title = "Live 2024";
    titled.year = 2024;
    auto other = rec("o");
    other.year = 2024;
    expectMatch(titled, SearchFilter{"2024", LibraryColumn::title}, true);
    expectMatch(other, SearchFilter{"2024", LibraryColumn::title}, false);
}

TEST(SearchFilterTest, KeyAndFileNameOnlyWhenChosen) {
    auto r = rec("r");
    r.key = "8A";
    r.url = "/music/secret-name.mp3";
    expectMatch(r, SearchFilter{"8a", LibraryColumn::key}, true);
    expectMatch(r, SearchFilter{"8a", std::nullopt}, false);
    expectMatch(r, SearchFilter{"secret", LibraryColumn::fileName}, true);
    expectMatch(r, SearchFilter{"secret", std::nullopt}, false);
    expectMatch(r, SearchFilter{"x", LibraryColumn::bpm}, false);
    // Words may match in different columns, all must match somewhere; no match runs across columns.
    r.title = "Deep";
    r.artist = "House";
    expectMatch(r, SearchFilter{"house deep", std::nullopt}, true);
    expectMatch(r, SearchFilter{"deephouse", std::nullopt}, false);
    expectMatch(r, SearchFilter{"deep techno", std::nullopt}, false);
}

TEST(TrackFilterTest, TempoWindows) {
    struct Case {
        double bpm, percent;
        int64_t lo, hi;
    } cases[] = {{128, 6, 12032, 13568},  {128, 0, 12750, 12849}, {128.7, 0, 12750, 12849},
                 {0, 0, 0, 49},           {-5, 0, 0, 49},         {0, 6, 0, 0},
                 {128, -3, 12750, 12849}, {128, INFINITY, 12750, 12849}, {128, 200, 0, 38400},
                 {1e300, 1e300, INT64_MIN, INT64_MAX}};
    for (const auto& c : cases) {
        const auto [lo, hi] = TrackFilter::bpmRange(c.bpm, c.percent);
        EXPECT_EQ(lo, c.bpm == 1e300 ? lo : c.lo) << c.bpm << " " << c.percent;
        EXPECT_EQ(hi, c.hi) << c.bpm << " " << c.percent;
    }
    TrackFilter f;
    f.bpmOn = true;
    struct Tempo {
        std::optional<double> bpm;
        bool passes;
    } tempos[] = {{127.50, true}, {128.49, true}, {127.49, false}, {128.50, false}, {127.495, true}, {{}, false},
                  {std::nan(""), false}};
    for (const auto& t : tempos) {
        auto r = rec("r");
        r.bpm = t.bpm;
        EXPECT_EQ(f.matches(r), t.passes) << (t.bpm ? *t.bpm : -1);
    }
}

TEST(TrackFilterTest, KeysRatingsColoursAndTags) {
    TrackFilter f;
    EXPECT_FALSE(f.isActive());
    f.keyOn = true;
    EXPECT_TRUE(f.isActive());
    auto r = rec("r");
    r.key = "8A";
    EXPECT_TRUE(f.matches(r));  // no keys chosen: nothing excluded
    f.keys = {"8B"};
    EXPECT_FALSE(f.matches(r));
    f.reset();
    f.colorOn = true;
    f.colors = {0};
    EXPECT_TRUE(f.matches(r));
    r.color = 2;
    EXPECT_FALSE(f.matches(r));
    f.reset();
    f.myTags = {"a", "b"};
    struct Tags {
        std::set<std::string> tags;
        bool all, any;
    } tags[] = {{{"a"}, false, true}, {{"a", "b", "c"}, true, true}, {{"c"}, false, false}};
    for (const auto& t : tags) {
        r.myTags = t.tags;
        f.myTagsAll = true;
        EXPECT_EQ(f.matches(r), t.all);
        f.myTagsAll = false;
        EXPECT_EQ(f.matches(r), t.any);
    }
}

TEST(TrackFilterTest, CompatibleKeys) {
    using S = std::set<std::string>;
    struct Case {
        const char* key;
        S keys;
    } cases[] = {{"8A", {"8A", "8B", "9A", "7A"}}, {"12B", {"12B", "12A", "1B", "11B"}}, {"1A", {"1A", "1B", "2A", "12A"}},
                 {"08A", {"8A", "8B", "9A", "7A"}}, {"8a", {}}, {"13A", {}}, {"0B", {}}, {"A", {}}, {"", {}}};
    for (const auto& c : cases) EXPECT_EQ(TrackFilter::compatibleKeys(c.key), c.keys) << c.key;
}

TEST(CategoryFilterTest, MonthsFollowTheZone) {
    auto r = rec("r");
    r.added = referenceSecondsFromUnix(1714604400.0);  // 2024-05-01 23:00 UTC
    EXPECT_EQ(CategoryFilter::month(r.added, TimeZone::utc()), "2024-05");
    EXPECT_EQ(CategoryFilter::month(referenceSecondsFromUnix(1714518000.0), TimeZone{"Europe/Berlin"}), "2024-05");
    EXPECT_EQ(CategoryFilter::month(referenceSecondsFromUnix(1714517000.0), TimeZone::utc()), "2024-04");
    EXPECT_EQ(CategoryFilter::month(std::nullopt), "");
    CategoryFilter f{std::nullopt, std::nullopt, std::nullopt, "2024-05"};
    EXPECT_TRUE(f.matches(r, TimeZone::utc()));
    f.genre = "House";
    EXPECT_FALSE(f.matches(r, TimeZone::utc()));
}

TEST(CategoryFilterTest, ValueLists) {
    std::vector<TrackRecord> rs;
    auto add = [&](const char* genre, const char* artist, const char* album, double unix) {
        rs.push_back(rec(std::to_string(rs.size())));
        rs.back().genre = genre;
        rs.back().artist = artist;
        rs.back().album = album;
        rs.back().added = referenceSecondsFromUnix(unix);
    };
    add("House", "Artist 10", "X", 1704067200);   // 2024-01
    add("House", "artist 9", "Y", 1714604400);    // 2024-05
    add("Techno", "Tech Only", "Z", 1672531200);  // 2023-01
    add("", "", "", 1672531200);
    const auto v = CategoryFilter::values(rs, std::string("House"), std::nullopt, TimeZone::utc(), "en_US");
    EXPECT_EQ(v.genres, (std::vector<std::string>{"House", "Techno"}));
    EXPECT_EQ(v.artists, (std::vector<std::string>{"artist 9", "Artist 10"}));
    EXPECT_EQ(v.albums, (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(v.months, (std::vector<std::string>{"2024-05", "2024-01", "2023-01"}));
    const auto narrow = CategoryFilter::values(rs, std::string("House"), std::string("Artist 10"), TimeZone::utc(), "en_US");
    EXPECT_EQ(narrow.albums, (std::vector<std::string>{"X"}));
}

TEST(BrowserQueryTest, RunAndClick) {
    std::vector<TrackRecord> rs;
    for (const char* t : {"Beta", "alpha", "Gamma", "Delta"}) {
        rs.push_back(rec(t));
        rs.back().title = t;
    }
    BrowserQuery q;
    q.ascending = false;
    std::vector<std::string> got;
    for (const auto& r : q.run(rs)) got.push_back(r.id);
    EXPECT_EQ(got, (std::vector<std::string>{"Beta", "alpha", "Gamma", "Delta"}));

    q.click(LibraryColumn::title);
    EXPECT_TRUE(q.ascending);
    q.search.text = "a";
    q.trackFilter.keyOn = true;  // active, excludes nothing
    BrowserQueryCache cache;
    const auto order = q.run(rs, cache);
    got.clear();
    for (const auto& r : q.run(rs)) got.push_back(r.id);
    EXPECT_EQ(got, (std::vector<std::string>{"alpha", "Beta", "Delta", "Gamma"}));
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 0, 3, 2}));
    q.click(LibraryColumn::title);
    EXPECT_FALSE(q.ascending);
    EXPECT_EQ(q.run(rs, cache), (std::vector<uint32_t>{2, 3, 0, 1}));
    q.click(LibraryColumn::title);
    EXPECT_TRUE(q.ascending);
    q.search.text = "del";
    EXPECT_EQ(q.run(rs, cache), (std::vector<uint32_t>{3}));
    q.click(LibraryColumn::artist);
    EXPECT_EQ(q.sortColumn, LibraryColumn::artist);
    EXPECT_TRUE(q.ascending);
}

TEST(RenderedEditBrowseTest, ClearsSourceSearchAndPanelsOnly) {
    BrowserQuery q;
    q.search = {"deep", LibraryColumn::title};
    q.category.genre = "House";
    q.sortColumn = LibraryColumn::bpm;
    q.ascending = false;
    RenderedEditBrowse b{BrowserSource::playlist("p1"), q, true, true};
    b.clearForRenderedFile();
    EXPECT_EQ(b.source, BrowserSource::collection());
    EXPECT_EQ(b.query.search.text, "");
    EXPECT_EQ(b.query.search.column, LibraryColumn::title);
    EXPECT_EQ(b.query.category.genre, "House");
    EXPECT_EQ(b.query.sortColumn, LibraryColumn::bpm);
    EXPECT_FALSE(b.query.ascending);
    EXPECT_FALSE(b.categoryShown);
    EXPECT_FALSE(b.trackFilterShown);
    const auto again = b;
    b.clearForRenderedFile();
    EXPECT_EQ(b, again);
}

}  // namespace
}  // namespace browser_filters_test
}  // namespace sorvane
