// The related-tracks header's rules and actions: its menus, the edits of the condition tree
// through the prompter, the reference buttons, the matching pair and the loads of suggestions.
#include <gtest/gtest.h>

#include "library/browse/library_protection.h"
#include "model/browser/related_header.h"
#include "model/app/ui_text.h"
#include "model/model_harness.h"

namespace related_header_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
namespace fs = std::filesystem;

RelatedCondition condition(const std::string& id, const std::string& name, std::optional<std::string> folder = {}) {
    RelatedCondition c;
    c.id = id;
    c.name = name;
    c.criteria = RelatedCriterion::newConditionItems();
    c.folder = std::move(folder);
    return c;
}

const MenuItem* labelled(const std::vector<MenuItem>& items, const QString& label) {
    for (const auto& i : items)
        if (i.label == label) return &i;
    return nullptr;
}

void choose(const std::vector<MenuItem>& items, std::string_view key) {
    const MenuItem* item = MenuItem::find(items, key);
    ASSERT_NE(item, nullptr) << key;
    ASSERT_TRUE(item->run) << key;
    item->run();
}

struct Fixture {
    Harness h;
    AppModel* m = nullptr;

    // A folder "Sets" holding "Warm", and "Peak" at the top level.
    Fixture() {
        m = &h.start();
        h.drain();
        LibraryStore store = m->library().store();
        store.relatedFolders = {{"sets", "Sets", std::nullopt}};
        store.relatedConditions = {condition("warm", "Warm", "sets"), condition("peak", "Peak")};
        m->library().setStore(store);
    }
    ~Fixture() { h.defaults().remove(LibraryProtection21BB::key); }
    void protect() { h.defaults().set(LibraryProtection21BB::key, true); }
    const std::vector<RelatedCondition>& conditions() { return m->library().store().relatedConditions; }
    void load(int deck, const fs::path& file) {
        DeckDisplays d = m->decks();
        d[size_t(deck - 1)].track = trackAt(file);
        m->setDecks(d);
    }
};

TEST(RelatedHeader, ProbeTextIndentsByDepthAndMarksFolders) {
    const std::vector<RelatedHeader::MenuRow> rows = {{RelatedTree::Entry::Kind::folder, "f", "Sets", 0},
                                                     {RelatedTree::Entry::Kind::condition, "c", "Warm", 1}};
    EXPECT_EQ(RelatedHeader::probeText(rows), "menu|Sets\nitem|    Warm");
    EXPECT_EQ(RelatedHeader::probeText({}), "");

    Fixture f;
    EXPECT_EQ(RelatedHeader::conditionMenuProbe(*f.m).toStdString(), "menu|Sets\nitem|    Warm\nitem|Peak");

    const RelatedCondition a = RelatedHeader::newCondition(std::string("sets"));
    const RelatedCondition b = RelatedHeader::newCondition(std::nullopt);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.name, L("related.condition.untitled"));
    EXPECT_EQ(a.criteria, RelatedCriterion::newConditionItems());
    EXPECT_TRUE(a.matchAll);
    EXPECT_EQ(a.folder, std::optional<std::string>("sets"));
    EXPECT_FALSE(b.folder);
    EXPECT_FALSE(a.fileFormat);
}

TEST(RelatedHeader, ConditionMenuItemsFollowTheSelectionTheFoldersAndTheHeader) {
    Fixture f;
    using K = std::vector<std::string>;
    // Nothing selected: the three rows (a folder and two conditions have names, not keys) and the
    // two new items.
    EXPECT_EQ(MenuItem::keys(RelatedHeader::conditionMenu(*f.m, false)),
              (K{"related.condition.none", "related.conditions", "", "", "", "-", "related.condition.new", "related.folder.new"}));
    EXPECT_EQ(RelatedHeader::conditionLabel(*f.m), ui("related.condition.none"));

    auto menu = RelatedHeader::conditionMenu(*f.m, false);
    const MenuItem* folder = labelled(menu, QStringLiteral("Sets"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->kind, MenuItem::Kind::submenu);
    EXPECT_EQ(MenuItem::keys(folder->items), (K{"related.condition.newHere", "related.folder.newHere",
                                               "related.folder.rename", "related.folder.delete"}));
    const MenuItem* warm = labelled(menu, QStringLiteral("    Warm"));
    ASSERT_NE(warm, nullptr);
    warm->run();
    EXPECT_EQ(f.m->relatedConditionID(), std::optional<std::string>("warm"));
    EXPECT_EQ(RelatedHeader::conditionLabel(*f.m), QStringLiteral("Warm"));

    const K selected{"related.condition.none", "related.conditions", "", "", "", "-", "related.condition.new",
                     "related.folder.new", "-", "related.condition.edit", "related.condition.copy",
                     "related.condition.move"};
    K main = selected;
    main.push_back("related.subpanel.show");
    main.push_back("related.condition.delete");
    K sub = selected;
    sub.push_back("related.condition.delete");
    EXPECT_EQ(MenuItem::keys(RelatedHeader::conditionMenu(*f.m, false)), main);
    EXPECT_EQ(MenuItem::keys(RelatedHeader::conditionMenu(*f.m, true)), sub);

    choose(RelatedHeader::conditionMenu(*f.m, false), "related.subpanel.show");
    EXPECT_TRUE(f.m->library().panelShown(LibraryController::Panel::relatedSub));

    // Moving "Warm" to the top level; without folders there is nothing to move to.
    choose(RelatedHeader::conditionMenu(*f.m, false), "related.folder.top");
    EXPECT_FALSE(f.conditions().front().folder);
    LibraryStore store = f.m->library().store();
    store.relatedFolders.clear();
    f.m->library().setStore(store);
    EXPECT_EQ(MenuItem::find(RelatedHeader::conditionMenu(*f.m, false), "related.condition.move"), nullptr);

    choose(RelatedHeader::conditionMenu(*f.m, false), "related.condition.none");
    EXPECT_FALSE(f.m->relatedConditionID());
}

TEST(RelatedHeader, ANewConditionIsStoredOnlyWhenTheEditorIsConfirmed) {
    Fixture f;
    const size_t before = f.conditions().size();
    // Cancelled: nothing stored, nothing selected.
    choose(RelatedHeader::conditionMenu(*f.m, false), "related.condition.new");
    EXPECT_EQ(f.h.prompter.conditionsAsked(), std::vector<bool>{false});
    EXPECT_EQ(f.conditions().size(), before);
    EXPECT_FALSE(f.m->relatedConditionID());

    // Confirmed in the folder with a padded name: stored trimmed, selected.
    RelatedCondition shown;
    f.h.prompter.answerCondition([&](RelatedCondition& c) {
        shown = c;
        c.name = "  Deep  \n";
        return true;
    });
    const auto menu = RelatedHeader::conditionMenu(*f.m, false);
    const auto* folder = labelled(menu, QStringLiteral("Sets"));
    ASSERT_NE(folder, nullptr);
    choose(folder->items, "related.condition.newHere");
    EXPECT_EQ(shown.folder, std::optional<std::string>("sets"));
    ASSERT_EQ(f.conditions().size(), before + 1);
    const auto stored = std::find_if(f.conditions().begin(), f.conditions().end(),
                                     [&](const RelatedCondition& c) { return c.id == shown.id; });
    ASSERT_NE(stored, f.conditions().end());
    EXPECT_EQ(stored->name, "Deep");
    EXPECT_EQ(f.m->relatedConditionID(), std::optional<std::string>(shown.id));

    // A blank name becomes the untitled name; an editor with every criterion off is refused.
    RelatedCondition blank = condition("blank", " \t ");
    EXPECT_TRUE(RelatedHeader::saveCondition(*f.m, blank));
    EXPECT_EQ(f.conditions().back().name, L("related.condition.untitled"));
    blank.id = "empty";
    blank.criteria.clear();
    EXPECT_FALSE(RelatedHeader::saveCondition(*f.m, blank));
    EXPECT_EQ(f.conditions().back().id, "blank");
}

TEST(RelatedHeader, DeletingAFolderClearsTheSelectionOnlyWhenItHeldIt) {
    Fixture f;
    LibraryStore store = f.m->library().store();
    store.relatedFolders.push_back({"other", "Other", std::nullopt});
    f.m->library().setStore(store);
    f.m->setRelatedConditionID(std::string("warm"));

    auto deleteFolder = [&](const char* name) {
        const auto menu = RelatedHeader::conditionMenu(*f.m, false);
        const auto* folder = labelled(menu, QString::fromUtf8(name));
        ASSERT_NE(folder, nullptr);
        choose(folder->items, "related.folder.delete");
    };
    deleteFolder("Other");
    EXPECT_EQ(f.m->relatedConditionID(), std::optional<std::string>("warm"));
    deleteFolder("Sets");
    EXPECT_FALSE(f.m->relatedConditionID());
    EXPECT_EQ(f.conditions().size(), 1u);

    f.m->setRelatedConditionID(std::string("peak"));
    choose(RelatedHeader::conditionMenu(*f.m, false), "related.condition.delete");
    EXPECT_TRUE(f.conditions().empty());
    EXPECT_FALSE(f.m->relatedConditionID());
}

TEST(RelatedHeader, ANewFolderIsStoredAtOnceAndNamedThroughTheSheet) {
    Fixture f;
    // Cancelled: the folder stays with its default name.
    choose(RelatedHeader::conditionMenu(*f.m, false), "related.folder.new");
    ASSERT_EQ(f.m->library().store().relatedFolders.size(), 2u);
    ASSERT_EQ(f.h.prompter.textsAsked().size(), 1u);
    EXPECT_TRUE(f.h.prompter.textsAsked()[0].needsText);
    const RelatedFolder made = f.m->library().store().relatedFolders.back();
    EXPECT_EQ(f.h.prompter.textsAsked()[0].text, made.name);

    // A blank name keeps the old one; a padded one is trimmed.
    auto rename = [&](const std::string& typed) {
        f.h.prompter.answerText(true, typed);
        RelatedHeader::renameFolder(*f.m, made.id);
        return f.m->library().store().relatedFolders.back().name;
    };
    EXPECT_EQ(rename("   "), made.name);
    EXPECT_EQ(rename("  Closing \n"), "Closing");
    // An unknown folder asks nothing.
    const size_t asked = f.h.prompter.textsAsked().size();
    RelatedHeader::renameFolder(*f.m, "gone");
    EXPECT_EQ(f.h.prompter.textsAsked().size(), asked);
}

TEST(RelatedHeader, AProtectedLibraryRefusesEveryTreeEditWithTheNotice) {
    Fixture f;
    f.m->setRelatedConditionID(std::string("peak"));
    f.protect();
    const LibraryStore before = f.m->library().store();
    for (const char* key : {"related.condition.new", "related.folder.new", "related.condition.edit",
                            "related.condition.copy", "related.condition.delete", "related.folder.top"}) {
        f.m->setNotice(std::nullopt);
        choose(RelatedHeader::conditionMenu(*f.m, false), key);
        EXPECT_EQ(f.m->notice(), std::optional<QString>(ui("r21bb.protected.edit"))) << key;
    }
    EXPECT_TRUE(f.h.prompter.conditionsAsked().empty());
    EXPECT_TRUE(f.h.prompter.textsAsked().empty());
    EXPECT_EQ(f.m->library().store().relatedConditions, before.relatedConditions);
    EXPECT_EQ(f.m->library().store().relatedFolders, before.relatedFolders);
    // Choosing a condition is no edit.
    choose(RelatedHeader::conditionMenu(*f.m, false), "related.condition.none");
    EXPECT_FALSE(f.m->relatedConditionID());
    // The editor opened another way shows locked and cannot store.
    RelatedHeader::editCondition(*f.m, condition("x", "X"));
    EXPECT_EQ(f.h.prompter.conditionsAsked(), std::vector<bool>{true});
    EXPECT_FALSE(RelatedHeader::saveCondition(*f.m, condition("x", "X")));
}

TEST(RelatedHeader, TargetMenuListsThePlaylistsAndADeletedTargetShowsTheCollection) {
    Fixture f;
    using K = std::vector<std::string>;
    EXPECT_EQ(MenuItem::keys(RelatedHeader::targetMenu(*f.m)), (K{"related.target.collection"}));
    LibraryStore store = f.m->library().store();
    PlaylistNode folder("Sets", PlaylistNode::Kind::folder, {}, std::nullopt, "setsList");
    folder.children->push_back(PlaylistNode("Warm-up", PlaylistNode::Kind::playlist, {}, std::nullopt, "warmList"));
    store.playlists.push_back(folder);
    f.m->library().setStore(store);

    const auto menu = RelatedHeader::targetMenu(*f.m);
    EXPECT_EQ(MenuItem::keys(menu), (K{"related.target.collection", "browser.playlists", "", ""}));
    const MenuItem* warm = labelled(menu, QStringLiteral("    Warm-up"));
    ASSERT_NE(warm, nullptr);
    warm->run();
    EXPECT_EQ(f.m->relatedTarget(), std::optional<std::string>("warmList"));
    EXPECT_EQ(RelatedHeader::targetLabel(*f.m), QStringLiteral("Warm-up"));

    store.playlists.clear();
    f.m->library().setStore(store);
    EXPECT_EQ(RelatedHeader::targetLabel(*f.m), ui("related.target.collection"));
    choose(RelatedHeader::targetMenu(*f.m), "related.target.collection");
    EXPECT_FALSE(f.m->relatedTarget());
}

TEST(RelatedHeader, ReferenceButtonsByModeAndLayout) {
    using R = RelatedReference;
    const std::vector<int> four{1, 2, 3, 4};
    struct Case {
        AppMode mode;
        ExportLayout layout;
        std::vector<R> shown;
    };
    const Case cases[] = {
        {AppMode::performance, ExportLayout::twoPlayer, {R::list(), R::master(), R::ofDeck(1), R::ofDeck(2), R::ofDeck(3), R::ofDeck(4)}},
        {AppMode::lighting, ExportLayout::twoPlayer, {R::list()}},
        {AppMode::edit, ExportLayout::twoPlayer, {R::list(), R::master()}},
        {AppMode::exportMode, ExportLayout::twoPlayer, {R::list(), R::master(), R::ofDeck(1), R::ofDeck(2)}},
        {AppMode::exportMode, ExportLayout::onePlayer, {R::list(), R::master(), R::ofDeck(1)}},
    };
    for (const auto& c : cases) EXPECT_EQ(RelatedTargetButtons::shown(c.mode, c.layout, four), c.shown);
    EXPECT_FALSE(RelatedTargetButtons::pressChanges(AppMode::lighting, false));
    EXPECT_FALSE(RelatedTargetButtons::pressChanges(AppMode::edit, false));
    EXPECT_TRUE(RelatedTargetButtons::pressChanges(AppMode::edit, true));
    EXPECT_TRUE(RelatedTargetButtons::pressChanges(AppMode::exportMode, false));

    Fixture f;
    auto refs = RelatedHeader::references(*f.m, false);
    ASSERT_GE(refs.size(), 3u);
    EXPECT_EQ(refs[2].label, QStringLiteral("1"));  // a deck number in performance mode
    RelatedHeader::pressReference(*f.m, false, R::list());
    RelatedHeader::pressReference(*f.m, true, R::ofDeck(2));
    refs = RelatedHeader::references(*f.m, false);
    EXPECT_TRUE(refs[0].marked);
    EXPECT_FALSE(refs[1].marked);
    EXPECT_EQ(f.m->relatedSubReference(), R::ofDeck(2));

    f.h.modes.setMode(AppMode::exportMode);
    refs = RelatedHeader::references(*f.m, true);
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_EQ(refs[2].label, ui("related.reference.playerA"));
    EXPECT_EQ(refs[3].label, ui("related.reference.playerB"));
    EXPECT_EQ(RelatedHeader::referenceHelp(*f.m), ui("related.reference.help.export"));
}

TEST(RelatedHeader, MatchingButtonNeedsTwoDifferentTracksAndTogglesThePair) {
    Fixture f;
    const fs::path a = f.h.addTrack("a.wav", 1), b = f.h.addTrack("b.wav", 1);
    f.m->library().ensureIDs({a, b}, true);
    auto state = [&] { return RelatedHeader::matching(*f.m); };
    EXPECT_FALSE(state().enabled);
    EXPECT_EQ(state().help, "related.matching.needsDecks");
    EXPECT_EQ(state().probe, QStringLiteral("disabled"));
    f.load(1, a);
    EXPECT_EQ(state().help, "related.matching.needsDecks");
    f.load(2, a);
    EXPECT_FALSE(state().enabled);
    EXPECT_EQ(state().help, "related.matching.same");
    RelatedHeader::pressMatching(*f.m);  // a disabled button does nothing
    EXPECT_FALSE(f.m->library().isMatching(a, a));

    f.load(2, b);
    EXPECT_TRUE(state().enabled);
    EXPECT_FALSE(state().lit);
    EXPECT_EQ(state().help, "related.matching.help");
    EXPECT_EQ(state().probe, QString());
    RelatedHeader::pressMatching(*f.m);
    EXPECT_TRUE(f.m->library().isMatching(a, b));
    EXPECT_TRUE(state().lit);
    EXPECT_EQ(state().help, "related.matching.registered");
    EXPECT_EQ(state().probe, QStringLiteral("on"));
    RelatedHeader::pressMatching(*f.m);
    EXPECT_FALSE(f.m->library().isMatching(a, b));
}

TEST(RelatedHeader, ASuggestionLoadsOnTheFreeDeckWithoutPlayingOrIsRefused) {
    Fixture f;
    std::vector<LibraryTrack> tracks;
    for (int i = 0; i < 3; ++i) {
        LibraryTrack t = trackAt(f.h.addTrack("s" + std::to_string(i) + ".wav", 2, 120 + i));
        TrackAnalysis an;
        an.bpm = 120 + i;
        an.key = MusicalKey(9, true);
        an.duration = 240;
        an.loudness = -9;
        t.analysis = an;
        tracks.push_back(t);
    }
    f.m->setTracks(tracks);
    f.m->setSelection(tracks[0].url);
    f.m->setRelatedReference(RelatedReference::list());
    ASSERT_EQ(f.m->suggestions().size(), 2u);
    const fs::path picked = f.m->suggestions()[1].track.url;
    const int deck = f.m->freeDeck();
    RelatedHeader::loadSuggestion(*f.m, false, 1);
    RelatedHeader::loadSuggestion(*f.m, false, 7);  // past the end: nothing
    f.h.drain();
    ASSERT_EQ(f.h.engine->loads.size(), 1u);
    EXPECT_EQ(displayOf(f.m->decks(), deck).track->url, picked);
    for (const auto& c : f.h.engine->sent) EXPECT_NE(c.kind, CommandKind::playPause);

    // The load lock refuses a deck that plays: the notice names it and nothing loads.
    f.m->setDeckLoadLock(true);
    DeckSnapshot playing;
    playing.loaded = true;
    playing.duration = 8;
    playing.playing = true;
    for (int d = 1; d <= 4; ++d) f.h.engine->snapshots[d] = playing;
    const int refused = f.m->freeDeck();
    RelatedHeader::loadSuggestion(*f.m, false, 0);
    f.h.drain();
    EXPECT_EQ(f.h.engine->loads.size(), 1u);
    EXPECT_EQ(f.m->notice(), std::optional<QString>(ui("load.refused", {int64_t(refused)})));
}

}  // namespace
}  // namespace related_header_test
