#include <gtest/gtest.h>

#include "library/rules/related_rules.h"
#include "library/rules/related_score.h"

namespace sorvane {
namespace related_ranking_test {
namespace {

using Score = CratelineRelatedScore;
using Item = Score::Item;
using K = RelatedCriterion::Kind;

RelatedCandidate track(const std::string& name, std::optional<double> bpm, const std::string& key,
                       const std::string& artist = "", const std::string& genre = "") {
    RelatedCandidate c;
    c.record.id = "/m/" + name;
    c.record.url = c.record.id;
    c.record.title = name;
    c.record.bpm = bpm;
    c.record.key = key;
    c.record.artist = artist;
    c.record.genre = genre;
    return c;
}

TrackAnalysis analysis(std::optional<double> bpm, std::optional<MusicalKey> key, double loudness = -10,
                       double duration = 300) {
    TrackAnalysis a;
    a.bpm = bpm;
    a.key = key;
    a.loudness = loudness;
    a.duration = duration;
    return a;
}

TEST(RelatedScoreItems, KnownPoints) {
    EXPECT_EQ(Score::bpmScore(12800, 12800), 199);
    EXPECT_EQ(Score::bpmScore(16384, 16384), 200);
    EXPECT_EQ(Score::bpmScore(12800, 6400), 179);
    EXPECT_EQ(Score::bpmScore(12800, 13000), 184);
    EXPECT_EQ(Score::bpmScore(12000, 12600), 150);
    EXPECT_EQ(Score::bpmScore(12800, 13440), 147);
    EXPECT_EQ(Score::bpmScore(12800, 14000), 101);
    EXPECT_EQ(Score::bpmScore(12800, 0), 0);

    struct KeyCase { const char* r; const char* c; int64_t points; };
    for (const auto& k : std::vector<KeyCase>{{"8A", "8A", 180}, {"8A", "8B", 130}, {"8A", "9A", 80}, {"1A", "12A", 80},
                                              {"8A", "3A", 50}, {"8A", "9B", 0}, {"8A", "Am", 0}}) {
        const auto r = track("r", std::nullopt, k.r), c = track("c", std::nullopt, k.c);
        EXPECT_EQ(Score::score(Item::key, r, c, {}), k.points) << k.r << " " << k.c;
    }
    for (const auto& [days, points] : std::vector<std::pair<double, int64_t>>{
             {0, 18}, {0.9, 18}, {1, 17}, {10, 17}, {11, 16}, {90, 9}, {91, 8}, {100, 7}, {169, 1}, {170, 0},
             {180, 0}, {181, 0}, {-1, 0}, {std::nan(""), 0}})
        EXPECT_EQ(Score::dateAddedScore(days), points) << days;

    struct Parse { const char* text; std::optional<Score::Camelot> want; };
    for (const auto& p : std::vector<Parse>{{"8A", Score::Camelot{8, true}}, {"08B", Score::Camelot{8, false}},
                                            {"13A", {}}, {"0B", {}}, {"8a", {}}, {" 8A", {}}, {"Am", {}}, {"A", {}}})
        EXPECT_EQ(Score::parseCamelot(p.text), p.want) << p.text;
}

TEST(RelatedScoreItems, TextsRatingsYearsAndMatching) {
    auto r = track("r", 128, "8A", "X");
    r.record.year = 2000;
    auto c = track("Song (x Remix)", 128, "8A", "Someone");
    EXPECT_EQ(Score::score(Item::artist, r, c, {}), 60);  // the artist in the title, case folded
    auto accented = track("Song (Caf\xC3\xA9 Remix)", 128, "8A");  // Café
    auto plainRef = track("r", 128, "8A", "Cafe");
    EXPECT_EQ(Score::score(Item::artist, plainRef, accented, {}), 60);
    auto accentedRef = track("r", 128, "8A", "Caf\xC3\xA9");
    auto plainTitle = track("Song (Cafe Remix)", 128, "8A");
    EXPECT_EQ(Score::score(Item::artist, accentedRef, plainTitle, {}), 0);
    EXPECT_EQ(Score::score(Item::artist, track("r", 1, ""), track("c", 1, ""), {}), 0);  // both empty

    for (const auto& [rating, points] : std::vector<std::pair<int64_t, int64_t>>{{7, 250}, {-1, 0}, {3, 150}}) {
        c.record.rating = rating;
        EXPECT_EQ(Score::score(Item::rating, r, c, {}), points);
    }
    c.record.year.reset();
    EXPECT_EQ(Score::score(Item::year, r, c, {}), 0);
    c.record.year = 1990;
    EXPECT_EQ(Score::score(Item::year, r, c, {}), 50);

    Score::Context context;
    context.matching = {c.record.id, r.record.id};
    EXPECT_EQ(Score::score(Item::matching, r, c, context), 200);
    EXPECT_EQ(Score::score(Item::matching, r, r, context), 0);  // never the reference itself

    auto g1 = track("a", 1, "", "", "Deep House"), g2 = track("b", 1, "", "", "DEEP HOUSE");
    EXPECT_EQ(Score::score(Item::genre, g1, g2, {}), 30);
    EXPECT_TRUE(Score::sameGenre("Caf\xC3\xA9", "cafe"));

    EXPECT_TRUE(Score::searchContains("Caf\xC3\xA9", "cafe"));
    EXPECT_FALSE(Score::searchContains("Cafe", "caf\xC3\xA9"));
    EXPECT_TRUE(Score::searchContains("Stra\xC3\x9F" "e", "STRASSE"));
    EXPECT_TRUE(Score::searchContains("anything", ""));
}

TEST(RelatedScoreItems, DateAddedCountsWholeDaysSinceTheDayStart) {
    DayStarts days;
    const double now = 800000000.0 + 13 * 3600;  // some afternoon
    const double today = days.start(now);
    Score::Context context;
    context.now = now;
    auto r = track("r", 1, ""), c = track("c", 1, "");
    for (const auto& [ago, points] : std::vector<std::pair<int, int64_t>>{{0, 18}, {10, 17}, {100, 7}, {170, 0}}) {
        c.record.added = today - ago * 86400.0 + 3600;
        EXPECT_EQ(Score::score(Item::dateAdded, r, c, context), points) << ago;
    }
    c.record.added.reset();
    EXPECT_EQ(Score::score(Item::dateAdded, r, c, context), 0);
}

TEST(RelatedScoreHistory, SmallestDistanceOverAllHistories) {
    const auto d = Score::historyDistances("R", {{"P", "Q", "R", "P"}, {"Q", "x1", "x2", "x3", "x4", "R"}, {"Z"}});
    EXPECT_EQ(d.at("Q"), 1);
    EXPECT_EQ(d.at("P"), 1);
    EXPECT_EQ(d.at("x1"), 4);
    EXPECT_FALSE(d.count("Z"));
    EXPECT_FALSE(d.count("R"));

    const auto wide = Score::historyDistances("R", {{"a", "b", "c", "d", "e", "f", "R"}});
    EXPECT_FALSE(wide.count("a"));  // six places away
    EXPECT_EQ(wide.at("b"), 5);
}

TEST(RelatedScoreOrder, TiesGoToTheNewerDayThenArtistAlbumAndNumber) {
    DayStarts days;
    const double day = days.start(800000000.0);
    std::vector<RelatedCandidate> c(6);
    for (auto& x : c) x.record.added = day + 100;
    c[0].record.artist = " ";      // blank
    c[1].record.artist = "X";
    c[2].record.artist = "B";
    c[2].record.album = "";
    c[3].record.artist = "B";
    c[3].record.album = "A";
    c[3].record.trackNumber = 2;
    c[4].record.artist = "B";
    c[4].record.album = "A";        // no number: counts as 0
    c[5].record.added = day + 86400 * 2;  // newer day
    std::vector<Score::Ranked> ranked;
    for (size_t i = 0; i < c.size(); ++i) ranked.push_back({i, 10});
    ranked.push_back({6, 99});  // a bad index is dropped
    const auto out = Score::ordered(ranked, c, 100);
    std::vector<size_t> order;
    for (const auto& r : out) order.push_back(r.index);
    EXPECT_EQ(order, (std::vector<size_t>{5, 4, 3, 2, 1, 0}));
    EXPECT_TRUE(Score::ordered(ranked, c, -3).empty());
    EXPECT_EQ(Score::ordered(ranked, c, 2).size(), 2u);
}

TEST(RelatedCloseness, TempoKeyAndLoudness) {
    const MusicalKey am(9, true), c(0, false), fsharp(6, false);
    const auto same = RelatedTrackRanking::closeness(analysis(120, am), analysis(120, am));
    ASSERT_TRUE(same);
    EXPECT_NEAR(same->first, 1.0, 1e-12);
    EXPECT_EQ(same->second, 0.0);
    const auto doubled = RelatedTrackRanking::closeness(analysis(120, am), analysis(61, am));
    ASSERT_TRUE(doubled);
    EXPECT_NEAR(doubled->second, 122.0 / 120.0 - 1.0, 1e-12);
    // Relative key scores 0.3825, an unrelated one 0.0675, a missing one 0.225.
    EXPECT_NEAR(RelatedTrackRanking::closeness(analysis(120, am), analysis(120, c))->first, 0.4 + 0.3825 + 0.15, 1e-12);
    EXPECT_NEAR(RelatedTrackRanking::closeness(analysis(120, am), analysis(120, fsharp))->first, 0.4 + 0.0675 + 0.15, 1e-12);
    EXPECT_NEAR(RelatedTrackRanking::closeness(analysis(120, {}), analysis(120, c, -18))->first, 0.4 + 0.225, 1e-12);
    EXPECT_FALSE(RelatedTrackRanking::closeness(analysis(0, am), analysis(120, am)));

    // Short tracks, excluded positions and tempo-less tracks are left out; equal scores keep list order.
    const std::vector<std::optional<TrackAnalysis>> list = {
        analysis(124, am), analysis(120, am, -10, 60), analysis(120, am), std::nullopt, analysis({}, am),
        analysis(120, am), analysis(120, fsharp)};
    const auto picks = RelatedTrackRanking::rank(analysis(120, am), list, {5}, 8);
    std::vector<size_t> order;
    for (const auto& p : picks) order.push_back(p.index);
    EXPECT_EQ(order, (std::vector<size_t>{2, 0, 6}));
    EXPECT_TRUE(RelatedTrackRanking::rank(analysis({}, am), list, {}, 8).empty());
    EXPECT_EQ(RelatedTrackRanking::rank(analysis(120, am), list, {}, 1).size(), 1u);
}

}  // namespace
}  // namespace related_ranking_test
}  // namespace sorvane
