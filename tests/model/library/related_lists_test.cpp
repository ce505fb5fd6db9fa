// The browser's related-track lists: what goes in, how rows are labelled, and that they are
// recomputed only when something they depend on changed.
#include <gtest/gtest.h>

#include "library/rules/related_rules.h"
#include "model/model_harness.h"

namespace related_lists_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
namespace fs = std::filesystem;

LibraryTrack analysed(const fs::path& url, std::optional<double> bpm, std::optional<MusicalKey> key,
                      std::optional<std::string> artist = std::nullopt) {
    LibraryTrack t = trackAt(url);
    TrackAnalysis a;
    a.bpm = bpm;
    a.key = key;
    a.duration = 240;
    a.loudness = -9;
    t.analysis = a;
    t.artist = std::move(artist);
    return t;
}

std::vector<std::string> names(const std::vector<AppModel::Suggestion>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.track.url.filename().string());
    return out;
}

struct Fixture {
    Harness h;
    AppModel* m = nullptr;
    int published = 0, subPublished = 0;
    const MusicalKey am{9, true};  // 8A

    Fixture() {
        m = &h.start();
        h.drain();
        QObject::connect(m, &AppModel::suggestionsChanged, [this] { ++published; });
        QObject::connect(m, &AppModel::subSuggestionsChanged, [this] { ++subPublished; });
    }
    fs::path file(const std::string& name) const { return h.musicFolder() / name; }
    void load(int deck, const LibraryTrack& t) {
        DeckDisplays d = m->decks();
        d[size_t(deck - 1)].track = t;
        m->setDecks(d);
    }
    // Reference r at 125 BPM in 8A; a at 124 (-0.8 %), b at 125 without a key, c on deck 3, d on
    // deck 1, e too short, f without analysis.
    void library() {
        LibraryTrack shortOne = analysed(file("e.mp3"), 125, am);
        shortOne.analysis->duration = 30;
        LibraryTrack bare = trackAt(file("f.mp3"));
        m->setTracks({analysed(file("r.mp3"), 125, am), analysed(file("a.mp3"), 124, am, "Ann"),
                      analysed(file("b.mp3"), 125, std::nullopt), analysed(file("c.mp3"), 125, am),
                      analysed(file("d.mp3"), 125, am), shortOne, bare});
        load(3, m->tracks()[3]);
        load(1, m->tracks()[4]);
    }
};

TEST(RelatedLists, WithoutConditionClosestTracksAndNeverDeckTracksOrTheReference) {
    Fixture f;
    f.library();
    f.m->setSelection(f.file("r.mp3"));
    f.m->setRelatedReference(RelatedReference::list());
    EXPECT_EQ(names(f.m->suggestions()), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    const auto& a = f.m->suggestions()[0];
    EXPECT_EQ(a.reason, L("copilot.reason", {std::string("8A"), std::string("8A"), std::string("-0.8%")}));
    EXPECT_FALSE(a.rank);
    EXPECT_EQ(f.m->suggestions()[1].reason, L("copilot.reason", {std::string("8A"), std::string("?"), std::string("+0.0%")}));

    // An outside database key replaces the analysed one in the texts.
    LibraryTrack keyed = analysed(f.file("a.mp3"), 124, f.am);
    keyed.databaseKey = DatabaseKey{"10B", MusicalKey(2, false)};  // D major
    f.m->setTracks({analysed(f.file("r.mp3"), 125, f.am), keyed});
    f.m->updateSuggestions();
    ASSERT_EQ(f.m->suggestions().size(), 1u);
    EXPECT_EQ(f.m->suggestions()[0].reason, L("copilot.reason", {std::string("8A"), std::string("10B"), std::string("-0.8%")}));
    // A reference without an analysed tempo has no list (a third track changes the list's inputs).
    f.m->setTracks({analysed(f.file("r.mp3"), std::nullopt, f.am), analysed(f.file("a.mp3"), 124, f.am),
                    analysed(f.file("b.mp3"), 124, f.am)});
    f.m->updateSuggestions();
    EXPECT_TRUE(f.m->suggestions().empty());
}

TEST(RelatedLists, ReferencesThatResolveToNothingOrToAnOutsideFile) {
    Fixture f;
    f.library();
    f.m->setRelatedReference(RelatedReference::ofDeck(2));  // empty deck
    EXPECT_TRUE(f.m->suggestions().empty());
    f.m->setRelatedReference(RelatedReference::list());  // nothing selected
    EXPECT_TRUE(f.m->suggestions().empty());

    // A file opened from outside the library, loaded on deck 2, still gets a list.
    f.load(2, analysed("/elsewhere/x.mp3", 125, f.am));
    f.m->setRelatedReference(RelatedReference::ofDeck(2));
    EXPECT_EQ(names(f.m->suggestions()), (std::vector<std::string>{"r.mp3", "a.mp3", "b.mp3"}));
}

TEST(RelatedLists, UnchangedInputsPublishNothingAndTheSubListCopiesTheMain) {
    Fixture f;
    f.library();
    f.m->setSelection(f.file("r.mp3"));
    f.m->setRelatedReference(RelatedReference::list());
    const int after = f.published;
    for (int i = 0; i < 45; ++i) f.m->refresh();  // three eligible ticks
    f.m->updateSuggestions();
    EXPECT_EQ(f.published, after);

    // While the related list is shown, the list reference stays on the track it was opened with.
    f.m->setRelatedShown(true);
    f.m->setSelection(f.file("a.mp3"));
    f.m->updateSuggestions();
    EXPECT_EQ(f.published, after);
    EXPECT_EQ(f.m->relatedListSelection(), f.file("r.mp3"));
    f.m->setRelatedShown(false);
    f.m->updateSuggestions();
    EXPECT_EQ(f.published, after + 1);
    EXPECT_EQ(f.m->relatedListSelection(), f.file("a.mp3"));

    f.m->setRelatedSubReference(RelatedReference::list());
    EXPECT_EQ(f.subPublished, 0);  // not shown: left alone
    f.m->setRelatedSubShown(true);
    EXPECT_EQ(f.subPublished, 1);
    EXPECT_EQ(f.m->subSuggestions(), f.m->suggestions());
    f.m->setRelatedSubShown(true);  // the same value recomputes nothing
    EXPECT_EQ(f.subPublished, 1);

    f.m->setRelatedSubReference(RelatedReference::ofDeck(1));
    EXPECT_EQ(names(f.m->subSuggestions()), (std::vector<std::string>{"r.mp3", "a.mp3", "b.mp3"}));
}

TEST(RelatedLists, ConditionListsRankFollowEditsAndKeepToTheTarget) {
    Fixture f;
    f.library();
    f.m->setSelection(f.file("r.mp3"));
    f.m->setRelatedReference(RelatedReference::list());
    // The new library holds the three preset conditions.
    ASSERT_GE(f.m->library().store().relatedConditions.size(), 3u);
    EXPECT_EQ(f.m->library().store().relatedConditions[0].id, "preset-bpm-key");

    RelatedCondition all{"all", "All", {}, true, {}, {}};
    f.m->library().saveRelatedCondition(all);
    f.m->setRelatedConditionID("all");
    // Every track but the reference, deck tracks included; f has no tempo, so its detail is its artist.
    const auto& list = f.m->suggestions();
    ASSERT_EQ(list.size(), 6u);
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].rank, int64_t(i + 1));
    const auto byName = [&](const std::string& n) {
        return *std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.track.url.filename() == n; });
    };
    const auto a = byName("a.mp3");
    EXPECT_EQ(a.reason, L("related.reason.score", {int64_t(a.score),
                                                   L("copilot.reason", {std::string("8A"), std::string("8A"), std::string("-0.8%")})}));
    const auto bare = byName("f.mp3");
    EXPECT_EQ(bare.reason, L("related.reason.score", {int64_t(bare.score), std::string()}));

    // A rating edit on any track republishes the condition list on the next eligible tick.
    const int before = f.published;
    f.m->library().edit({f.file("f.mp3")}, [](TrackEdit& e) { e.rating = 5; });
    for (int i = 0; i < 15; ++i) f.m->refresh();
    EXPECT_EQ(f.published, before + 1);
    const auto order = names(f.m->suggestions());
    const auto at = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    EXPECT_LT(at("f.mp3"), at("b.mp3"));  // 250 rating points lift it above a key-less track

    // A target playlist limits the candidates; a track listed twice is ranked once.
    LibraryStore s = f.m->library().store();
    PathIndex index = s.pathIndex();
    const std::string idA = s.ensureTrack(f.file("a.mp3"), index, 0.0, true);
    const std::string idC = s.ensureTrack(f.file("c.mp3"), index, 0.0, true);
    s.playlists.push_back(PlaylistNode("Set", PlaylistNode::Kind::playlist, {idA, idC, idA}, std::nullopt, "SET"));
    f.m->library().setStore(s);
    f.m->setRelatedTarget("SET");
    EXPECT_EQ(names(f.m->suggestions()), (std::vector<std::string>{"c.mp3", "a.mp3"}));  // c matches the tempo exactly
}

}  // namespace
}  // namespace related_lists_test
