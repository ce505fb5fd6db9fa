#include <gtest/gtest.h>

#include "library/rules/related_rules.h"

namespace sorvane {
namespace related_rules_test {
namespace {

using Score = CratelineRelatedScore;
using K = RelatedCriterion::Kind;
using Pick = RelatedConditions::Pick;

RelatedCandidate track(const std::string& file, std::optional<double> bpm, const std::string& key,
                       const std::string& artist = "", const std::string& genre = "") {
    RelatedCandidate c;
    c.record.id = "/m/" + file;
    c.record.url = c.record.id;
    c.record.title = file;
    c.record.bpm = bpm;
    c.record.key = key;
    c.record.artist = artist;
    c.record.genre = genre;
    return c;
}

bool matches(const RelatedCriterion& k, const RelatedCandidate& r, const RelatedCandidate& c,
             const std::map<std::string, int64_t>& history = {}, const std::set<std::string>& matching = {}) {
    return RelatedConditions::matches(k, r, c, matching, 800000000.0, history);
}

TEST(RelatedCriteriaMatch, TempoAndKey) {
    const auto r = track("r.mp3", 128, "8A");
    struct Case { RelatedCriterion k; double bpm; bool match; };
    const Case tempo[] = {
        {RelatedCriterion::bpm(5, false), 121.60, true}, {RelatedCriterion::bpm(5, false), 134.40, true},
        {RelatedCriterion::bpm(5, false), 134.41, false}, {RelatedCriterion::bpm(5.9, false), 134.41, false},
        {RelatedCriterion::bpm(30, false), 166.40, true}, {RelatedCriterion::bpm(30.5, false), 128, false},
        {RelatedCriterion::bpm(0, false), 128.00, true}, {RelatedCriterion::bpm(0, false), 128.01, false},
        {RelatedCriterion::bpm(5, false), 64, false},     {RelatedCriterion::bpm(5, true), 64, true},
        {RelatedCriterion::bpm(5, true), 262, true},      {RelatedCriterion::bpm(5, false), 0, false},
    };
    for (const auto& c : tempo) EXPECT_EQ(matches(c.k, r, track("c.mp3", c.bpm, "")), c.match) << c.k.range << " " << c.bpm;

    struct KeyCase { const char* ref; const char* cand; bool related; bool match; };
    const KeyCase keys[] = {
        {"8A", "8A", true, true},  {"8A", "8B", true, true},  {"8A", "7A", true, true},   {"8A", "9A", true, true},
        {"8A", "9B", true, false}, {"8A", "10A", true, false}, {"12B", "1B", true, true}, {"12B", "1A", true, false},
        {"8A", "8A", false, true}, {"8A", "8B", false, false}, {"8A", "8a", true, false}, {"8A", "Am", true, false},
    };
    for (const auto& k : keys)
        EXPECT_EQ(matches(RelatedCriterion::key(k.related), track("r", 1, k.ref), track("c", 1, k.cand)), k.match)
            << k.ref << " " << k.cand << " " << k.related;
    // An analysed key wins over the record's text.
    auto analysed = track("c", 1, "3A");
    analysed.analysis = TrackAnalysis{};
    analysed.analysis->key = MusicalKey(9, true);  // A minor: 8A
    EXPECT_TRUE(matches(RelatedCriterion::key(false), r, analysed));

    const auto ranges = RelatedConditions::bpmRanges(12800, 5, true);
    EXPECT_EQ(ranges, (std::vector<RelatedConditions::Range>{{12160, 13440}, {6080, 6720}, {24320, 26880}}));
}

TEST(RelatedCriteriaMatch, TagsDatesHistoryYearsAndComments) {
    auto r = track("r", 1, "", "X", "House");
    r.record.myTags = {"t1", "t2"};
    r.record.year = 2010;
    auto c = track("c", 1, "", "Y", "house");
    c.record.myTags = {"t2"};
    EXPECT_TRUE(matches(RelatedCriterion::myTag(false), r, c));
    EXPECT_FALSE(matches(RelatedCriterion::myTag(true), r, c));
    c.record.myTags = {"t1", "t2"};
    EXPECT_TRUE(matches(RelatedCriterion::myTag(true), r, c));
    EXPECT_TRUE(matches(RelatedCriterion::plain(K::sameGenre), r, c));
    EXPECT_FALSE(matches(RelatedCriterion::plain(K::sameColor), r, c));  // no colour on the reference
    c.record.color = 2;
    r.record.color = 2;
    EXPECT_TRUE(matches(RelatedCriterion::plain(K::sameColor), r, c));

    const std::map<std::string, int64_t> history = {{"/m/c", 3}};
    for (const auto& [within, match] : std::vector<std::pair<int, bool>>{{3, true}, {2, false}, {5, true}})
        EXPECT_EQ(matches(RelatedCriterion::history(within), r, c, history), match) << within;
    EXPECT_FALSE(matches(RelatedCriterion::history(3), r, c, {{"/m/c", 0}}));
    EXPECT_FALSE(matches(RelatedCriterion::history(3), r, c, {}));

    for (const auto& [year, match] : std::vector<std::pair<std::optional<int64_t>, bool>>{
             {2008, true}, {2012, true}, {2013, false}, {std::nullopt, false}}) {
        c.record.year = year;
        EXPECT_EQ(matches(RelatedCriterion::year(true, 2, 0, 0), r, c), match);
    }
    r.record.year = 1;
    c.record.year.reset();
    EXPECT_TRUE(matches(RelatedCriterion::year(true, 2, 0, 0), r, c));  // 0 to 3 holds a missing year

    c.record.comment = "Deep Dub Techno";
    EXPECT_TRUE(matches(RelatedCriterion::comment({"deep", "dub"}, true), r, c));
    c.record.comment = "deep house";
    EXPECT_FALSE(matches(RelatedCriterion::comment({"deep", "dub"}, true), r, c));
    EXPECT_TRUE(matches(RelatedCriterion::comment({"deep", "dub"}, false), r, c));
    EXPECT_TRUE(matches(RelatedCriterion::comment({"", ""}, true), r, c));
    EXPECT_FALSE(matches(RelatedCriterion::comment({"", ""}, false), r, c));

    EXPECT_TRUE(matches(RelatedCriterion::plain(K::matching), r, c, {}, {"/m/c"}));
    EXPECT_FALSE(matches(RelatedCriterion::plain(K::matching), r, r, {}, {"/m/r"}));

    DayStarts days;
    const double today = days.start(800000000.0);
    c.record.added = today + 10;
    EXPECT_TRUE(matches(RelatedCriterion::dateAdded(0), r, c));
    c.record.added = today - 10;
    EXPECT_FALSE(matches(RelatedCriterion::dateAdded(0), r, c));
    EXPECT_TRUE(matches(RelatedCriterion::dateAdded(1), r, c));
    EXPECT_FALSE(matches(RelatedCriterion::dateAdded(181), r, c));
    c.record.added.reset();
    EXPECT_FALSE(matches(RelatedCriterion::dateAdded(30), r, c));
}

TEST(RelatedCriteriaApply, IllFormedOrEmptyReferenceCriteriaDrop) {
    auto r = track("r", 1, "");
    struct Case { RelatedCriterion k; bool applies; };
    const Case cases[] = {
        {RelatedCriterion::myTag(false), false},
        {RelatedCriterion::history(0), false},
        {RelatedCriterion::history(5), true},
        {RelatedCriterion::year(false, 0, 2010, 2000), false},
        {RelatedCriterion::year(false, 0, 2000, 2010), false},  // the reference has no year
        {RelatedCriterion::plain(K::sameLabel), false},
        {RelatedCriterion::comment({}, true), false},
        {RelatedCriterion::plain(K::sameColor), true},
        {RelatedCriterion::bpm(99, false), true},
    };
    for (const auto& c : cases) EXPECT_EQ(RelatedConditions::applies(c.k, r), c.applies) << RelatedCriterion::name(c.k.kind);
    r.record.year = 2005;
    EXPECT_TRUE(RelatedConditions::applies(RelatedCriterion::year(false, 0, 2000, 2010), r));
    EXPECT_FALSE(RelatedConditions::applies(RelatedCriterion::year(true, -1, 0, 0), r));
}

TEST(RelatedCriteriaMatch, TempoChangeFoldsOnce) {
    const auto r = track("r", 120, "");
    struct Case { std::optional<double> bpm; std::optional<double> change; };
    const Case cases[] = {{126, 0.05}, {250, 125.0 / 120.0 - 1}, {70, 140.0 / 120.0 - 1}, {180, 0.5},
                          {90, -0.25}, {std::nullopt, std::nullopt}, {0, std::nullopt}};
    for (const auto& c : cases) {
        const auto got = RelatedConditions::bpmChange(r, track("c", c.bpm, ""));
        ASSERT_EQ(got.has_value(), c.change.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.change, 1e-12);
        }
    }
}

// A small library whose order is worked out by hand against a reference at 128 BPM in 8A by X:
//   a  128 8A  X   house  ★3  2000   bpm 199 key 180 artist 60 genre 30 rating 150 year 60 = 679
//   b  130 9A  Y   Techno ★5  —      bpm 184 key  80                 rating 250          = 514
//   c  140 8B  Z, titled "Song (X Remix)", House, 1990: bpm 101 key 130 artist 60 genre 30 year 50 = 371
//   d   64 3A  ★1                    bpm 179 key  50                 rating  50          = 279
//   e   no tempo, by X               artist 60                                          =  60
// plus the reference itself and a text file, which never appear.
struct Library {
    RelatedCandidate reference = track("r.mp3", 128, "8A", "X", "House");
    std::vector<RelatedCandidate> candidates;
    Library() {
        reference.record.year = 2000;
        auto a = track("a.mp3", 128, "8A", "X", "house");
        a.record.rating = 3;
        a.record.year = 2000;
        auto b = track("b.mp3", 130, "9A", "Y", "Techno");
        b.record.rating = 5;
        auto c = track("c.flac", 140, "8B", "Z", "House");
        c.record.title = "Song (X Remix)";
        c.record.year = 1990;
        auto d = track("d.wav", 64, "3A");
        d.record.rating = 1;
        auto e = track("e.mp3", std::nullopt, "", "X");
        auto t = track("notes.txt", 128, "8A", "X", "House");
        candidates = {e, d, reference, c, b, t, a};
    }
    std::vector<std::string> names(const std::vector<Pick>& picks) const {
        std::vector<std::string> out;
        for (const auto& p : picks) out.push_back(candidates[p.index].record.id.substr(3));
        return out;
    }
    std::vector<Pick> rank(std::vector<RelatedCriterion> criteria, const Score::Context& context = {},
                           std::set<size_t> excluding = {}) const {
        RelatedCondition condition{"c", "C", std::move(criteria), true, {}, {}};
        return RelatedConditions::rank(condition, reference, candidates, excluding, {}, context, 1000);
    }
};

TEST(RelatedRanking, OrdersTheLibraryByTotalScore) {
    const Library lib;
    const auto all = lib.rank({});
    EXPECT_EQ(lib.names(all), (std::vector<std::string>{"a.mp3", "b.mp3", "c.flac", "d.wav", "e.mp3"}));
    std::vector<int64_t> scores;
    for (const auto& p : all) scores.push_back(p.score);
    EXPECT_EQ(scores, (std::vector<int64_t>{679, 514, 371, 279, 60}));
    EXPECT_NEAR(*all[1].bpmChange, 130.0 / 128.0 - 1, 1e-12);
    EXPECT_EQ(all[3].bpmChange, 0.0);  // 64 doubles to 128
    EXPECT_EQ(all[4].bpmChange, std::nullopt);

    EXPECT_EQ(lib.names(lib.rank({RelatedCriterion::bpm(5, true)})), (std::vector<std::string>{"a.mp3", "b.mp3", "d.wav"}));
    EXPECT_EQ(lib.names(lib.rank({RelatedCriterion::key(true)})), (std::vector<std::string>{"a.mp3", "b.mp3", "c.flac"}));
    EXPECT_EQ(lib.names(lib.rank({RelatedCriterion::plain(K::sameArtist)})), (std::vector<std::string>{"a.mp3", "c.flac", "e.mp3"}));
    // A MyTag criterion with an untagged reference does not filter.
    EXPECT_EQ(lib.rank({RelatedCriterion::myTag(false)}).size(), 5u);
    EXPECT_EQ(lib.names(lib.rank({}, {}, {6, 4})), (std::vector<std::string>{"c.flac", "d.wav", "e.mp3"}));

    // A matching partner gains 200 and moves to the top.
    Score::Context context;
    context.matching = {"/m/b.mp3"};
    const auto paired = lib.rank({}, context);
    EXPECT_EQ(lib.names(paired).front(), "b.mp3");
    EXPECT_EQ(paired.front().score, 714);

    RelatedCondition none{"c", "C", {}, true, {}, {}};
    EXPECT_TRUE(RelatedConditions::rank(none, lib.reference, lib.candidates, {}, {}, std::nullopt, 0).empty());
    EXPECT_TRUE(RelatedConditions::rank(none, lib.reference, lib.candidates, {}, {}, std::nullopt, -1).empty());
}

TEST(RelatedReferenceTrack, ListMasterAndDeck) {
    using D = RelatedConditions::Deck;
    const std::vector<D> decks = {{1, std::filesystem::path("/m/1.mp3"), false, true},
                                  {2, std::nullopt, true, false},
                                  {3, std::filesystem::path("/m/3.mp3"), true, false}};
    const std::optional<std::filesystem::path> sel = std::filesystem::path("/m/sel.mp3");
    EXPECT_EQ(RelatedConditions::referenceURL(RelatedReference::list(), sel, decks), sel);
    EXPECT_EQ(RelatedConditions::referenceURL(RelatedReference::master(), sel, decks), std::filesystem::path("/m/3.mp3"));
    EXPECT_EQ(RelatedConditions::referenceURL(RelatedReference::ofDeck(2), sel, decks), std::nullopt);
    EXPECT_EQ(RelatedConditions::referenceURL(RelatedReference::ofDeck(4), sel, decks), std::nullopt);
    EXPECT_EQ(RelatedConditions::referenceURL(RelatedReference::ofDeck(1), sel, decks), std::filesystem::path("/m/1.mp3"));

    const auto presets = RelatedConditions::presets("A", "B", "C");
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].id, "preset-bpm-key");
    EXPECT_EQ(presets[1].criteria, (std::vector<RelatedCriterion>{RelatedCriterion::dateAdded(30), RelatedCriterion::plain(K::sameGenre)}));
    EXPECT_EQ(presets[2].name, "C");
}

TEST(RelatedFolderTree, FlattensInStoredOrderAndSurvivesCycles) {
    using E = RelatedTree::Entry;
    auto folder = [](std::string id, std::optional<std::string> parent) { return RelatedFolder{id, id, std::move(parent)}; };
    auto condition = [](std::string id, std::optional<std::string> f) { return RelatedCondition{id, id, {}, true, std::move(f), {}}; };
    const auto tree = RelatedTree::entries(
        {folder("F", {}), folder("G", "F"), folder("A", "B"), folder("B", "A"), folder("S", "S"), folder("O", "nowhere")},
        {condition("C", "F"), condition("CG", "G"), condition("T", {}), condition("CS", "S")});
    const std::vector<E> want = {
        {E::Kind::folder, "F", "F", 0},     {E::Kind::folder, "G", "G", 1},   {E::Kind::condition, "CG", "CG", 2},
        {E::Kind::condition, "C", "C", 1},  {E::Kind::folder, "O", "O", 0},   {E::Kind::condition, "T", "T", 0},
        {E::Kind::folder, "A", "A", 0},     {E::Kind::folder, "B", "B", 1},   {E::Kind::folder, "S", "S", 0},
        {E::Kind::condition, "CS", "CS", 1}};
    EXPECT_EQ(tree, want);
    EXPECT_EQ(RelatedTree::subtree("F", {folder("F", {}), folder("G", "F"), folder("H", "G"), folder("X", {})}),
              (std::set<std::string>{"F", "G", "H"}));

    auto registered = [](const std::filesystem::path&, const std::filesystem::path&) { return true; };
    using M = MatchingRegistration;
    EXPECT_EQ(M::decide(std::nullopt, std::filesystem::path("/m/b"), registered).kind, M::Kind::needsDecks1And2);
    EXPECT_EQ(M::decide(std::filesystem::path("/m/b"), std::filesystem::path("/m/./b"), registered).kind, M::Kind::sameTrack);
    const auto toggle = M::decide(std::filesystem::path("/m/a"), std::filesystem::path("/m/b"), registered);
    EXPECT_EQ(toggle.kind, M::Kind::toggle);
    EXPECT_TRUE(toggle.registered);
}

}  // namespace
}  // namespace related_rules_test
}  // namespace sorvane
