#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/browse/library_protection.h"
#include "model/browser/browser_pane.h"
#include "model/model_harness.h"
#include "model/browser/sidebar_actions.h"
#include "model/browser/smart_editor_sheet.h"
#include "model/browser/smart_playlist_editor.h"
#include "platform/hashing.h"

namespace sorvane {
namespace smart_playlist_editor_test {
namespace {

using namespace sorvane::test;
using Field = SmartRule::Field;
using Op = SmartRule::Op;
using Kind = SmartValueEditor::Kind;

PlaylistNode smartNode(const std::string& id, const std::string& name, SmartPlaylist rules) {
    return PlaylistNode(name, PlaylistNode::Kind::smart, {}, std::move(rules), id);
}

// A library with a playlist "p", a smart playlist "s" (match any: bpm in range 120 to 130) with
// a picture, and a folder "f" holding two playlists.
struct Library {
    Harness h;
    AppModel* model = nullptr;

    Library() {
        model = &h.start();
        LibraryStore store;
        store.playlists.push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {}, std::nullopt, "p"));
        SmartPlaylist rules;
        rules.matchAll = false;
        SmartRule bpm = SmartRule::make(Field::bpm, Op::inRange);
        bpm.number = 120;
        bpm.number2 = 130;
        rules.rules = {bpm};
        PlaylistNode s = smartNode("s", "Fast", rules);
        s.artwork = "fast.png";
        store.playlists.push_back(s);
        PlaylistNode folder("F", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
        folder.children = {PlaylistNode("One", PlaylistNode::Kind::playlist, {}, std::nullopt, "f1"),
                           PlaylistNode("Two", PlaylistNode::Kind::playlist, {}, std::nullopt, "f2")};
        store.playlists.push_back(folder);
        MyTagCategory first{"c1", "Mood", {{"a", "A"}, {"b", "B"}}};
        MyTagCategory empty{"c0", "Empty", {}};
        MyTagCategory second{"c2", "Place", {{"c", "C"}}};
        store.myTagCategories = {first, empty, second};
        model->library().setStore(store);
        h.clock.advance(LibraryController::saveDelay + 1);
        h.drain();
    }
    LibraryController& library() { return model->library(); }
    const LibraryStore& store() { return library().store(); }
    const PlaylistNode& folder() { return *store().node("f"); }
    void protect(bool on) { h.defaults().set(LibraryProtection21BB::key, on); }
    std::string notice() const { return model->notice() ? model->notice()->toStdString() : std::string(); }
    void choose(const std::vector<MenuItem>& items, const std::string& key) {
        const MenuItem* item = MenuItem::find(items, key);
        ASSERT_NE(item, nullptr) << key;
        item->run();
        h.drain();
    }
    std::vector<MenuItem> rowMenu(const std::string& id) {
        const PlaylistNode copy = *store().node(id);
        return SidebarActions::playlistMenu(*model, copy, nullptr);
    }
};

TEST(SmartPlaylistEditorTest, ANewEditorHoldsOneGenreConditionAndAddsArtistConditionsBelow) {
    SmartPlaylistEditor e(SmartEditorTarget::create(std::nullopt));
    EXPECT_STREQ(e.titleKey(), "playlist.newSmart");
    EXPECT_EQ(e.name, "");
    EXPECT_TRUE(e.smart.matchAll);
    ASSERT_EQ(e.smart.rules.size(), 1u);
    const SmartRule first = e.smart.rules[0];
    EXPECT_EQ(first.field, Field::genre);
    EXPECT_EQ(first.op, Op::contains);
    EXPECT_EQ(first.text, "");
    EXPECT_EQ(first.number, 0);
    EXPECT_FALSE(first.date || first.date2);
    EXPECT_EQ(first.unit, SmartRule::Unit::days);
    EXPECT_TRUE(isUUID(first.id));

    const SmartRule added = e.addCondition();
    ASSERT_EQ(e.smart.rules.size(), 2u);
    EXPECT_EQ(e.smart.rules[0], first);
    EXPECT_EQ(added.field, Field::artist);
    EXPECT_EQ(added.op, Op::contains);
    EXPECT_NE(added.id, first.id);

    // Removing goes by id, takes every rule with it and has no lower limit; OK follows.
    e.smart.rules.push_back(first);
    e.removeCondition(first.id);
    ASSERT_EQ(e.smart.rules.size(), 1u);
    EXPECT_TRUE(e.canConfirm());
    e.removeCondition("no such id");
    e.removeCondition(added.id);
    EXPECT_TRUE(e.smart.rules.empty());
    EXPECT_FALSE(e.canConfirm());
    e.addCondition();
    EXPECT_TRUE(e.canConfirm());
}

TEST(SmartPlaylistEditorTest, AFieldChangeKeepsTheOperatorItsKindOffersAndEveryValue) {
    struct Case {
        Field from;
        Op op;
        Field to;
        Op expected;
    };
    const Case cases[] = {
        {Field::genre, Op::contains, Field::bpm, Op::equals},
        {Field::artist, Op::contains, Field::myTag, Op::contains},
        {Field::color, Op::notEquals, Field::title, Op::notEquals},
        {Field::dateAdded, Op::inLast, Field::year, Op::equals},
        {Field::bpm, Op::greater, Field::dateAdded, Op::greater},
        {Field::title, Op::endsWith, Field::color, Op::equals},
        {Field::myTag, Op::notContains, Field::releaseDate, Op::equals},
    };
    for (const Case& c : cases) {
        SmartRule r = SmartRule::make(c.from, c.op);
        r.text = "kept";
        r.number = 7;
        r.date = 100;
        const std::string id = r.id;
        SmartPlaylistEditor::setField(r, c.to);
        EXPECT_EQ(r.field, c.to);
        EXPECT_EQ(r.op, c.expected) << SmartRule::name(c.from) << " to " << SmartRule::name(c.to);
        EXPECT_EQ(r.text, "kept");
        EXPECT_EQ(r.number, 7);
        EXPECT_EQ(r.date, std::optional<double>(100));
        EXPECT_EQ(r.id, id);
    }
}

TEST(SmartPlaylistEditorTest, TheValueEditorFollowsTheFieldsKindAndTheOperator) {
    struct Case {
        Field field;
        Op op;
        SmartValueEditor expected;
    };
    const Case cases[] = {
        {Field::title, Op::contains, {Kind::text, false, false}},
        {Field::key, Op::equals, {Kind::text, false, false}},
        {Field::bpm, Op::equals, {Kind::number, false, false}},
        {Field::bpm, Op::inRange, {Kind::number, true, false}},
        {Field::time, Op::less, {Kind::number, false, true}},
        {Field::time, Op::inRange, {Kind::number, true, true}},
        {Field::dateAdded, Op::greater, {Kind::date, false, false}},
        {Field::dateCreated, Op::inRange, {Kind::date, true, false}},
        {Field::releaseDate, Op::inLast, {Kind::lastCount, false, false}},
        {Field::dateAdded, Op::notInLast, {Kind::lastCount, false, false}},
        {Field::color, Op::equals, {Kind::color, false, false}},
        {Field::myTag, Op::contains, {Kind::tag, false, false}},
    };
    for (const Case& c : cases) {
        SmartRule r = SmartRule::make(c.field, c.op);
        EXPECT_EQ(SmartPlaylistEditor::valueEditor(r), c.expected) << SmartRule::name(c.field) << " " << SmartRule::name(c.op);
    }
}

TEST(SmartPlaylistEditorTest, PickerEntriesForTagsAndColours) {
    const std::vector<MyTagCategory> categories = {
        {"c1", "Mood", {{"a", "A"}, {"b", "B"}}}, {"c0", "Empty", {}}, {"c2", "Place", {{"c", "C"}}}};
    const auto tags = SmartPlaylistEditor::tags(categories);
    const std::vector<SmartTagChoice> expected = {{"a", "Mood / A"}, {"b", "Mood / B"}, {"c", "Place / C"}};
    EXPECT_EQ(tags, expected);
    EXPECT_EQ(SmartPlaylistEditor::tagChoice(tags, "c"), std::optional<size_t>(2));
    EXPECT_EQ(SmartPlaylistEditor::tagChoice(tags, "deleted"), std::nullopt);
    EXPECT_EQ(SmartPlaylistEditor::tagChoice(tags, ""), std::nullopt);

    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, std::optional<int>> colours[] = {
        {0, 0}, {5, 5}, {5.9, 5}, {8, 8}, {8.99, 8}, {-0.5, 0}, {9, std::nullopt}, {-1, std::nullopt},
        {1e300, std::nullopt}, {inf, std::nullopt}, {-inf, std::nullopt}, {std::nan(""), std::nullopt}};
    for (const auto& [number, choice] : colours) EXPECT_EQ(SmartPlaylistEditor::colourChoice(number), choice) << number;
    EXPECT_STREQ(SmartPlaylistEditor::colourKeys[5], "color.green");
}

TEST(SmartPlaylistEditorTest, ABlankNameStoresTheUntitledName) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "U"},           {"   ", "U"},          {"\t \t", "U"},        {"\u00A0\u2003", "U"},
        {"  House ", "  House "}, {"\n", "\n"}, {" \r\n ", " \r\n "}, {"Deep", "Deep"}};
    for (const auto& [typed, stored] : cases) EXPECT_EQ(SmartPlaylistEditor::storedName(typed, "U"), stored) << typed;
}

TEST(SmartPlaylistEditorTest, ANewSmartPlaylistGoesToItsPlaceWithTheRulesAsEdited) {
    Library l;
    auto saveNew = [&](SmartEditorTarget target, const std::string& name) {
        SmartPlaylistEditor e(target);
        e.load(l.store());
        e.name = name;
        e.smart.matchAll = false;
        e.smart.rules[0].text = "House";
        e.smart.rules[0].number = 3;  // a value the rule does not use is kept too
        EXPECT_TRUE(e.save(l.library()));
        return e.smart;
    };
    // In a folder at an index; without an index at the end of the folder; an index beyond the
    // children is held at the end.
    const SmartPlaylist rules = saveNew(SmartEditorTarget::create("f", 1), "At one");
    ASSERT_EQ(l.folder().children->size(), 3u);
    const PlaylistNode& made = l.folder().children->at(1);
    EXPECT_EQ(made.name, "At one");
    EXPECT_EQ(made.kind, PlaylistNode::Kind::smart);
    EXPECT_TRUE(isUUID(made.id));
    EXPECT_TRUE(made.trackIDs.empty());
    EXPECT_EQ(made.smart, std::optional<SmartPlaylist>(rules));
    saveNew(SmartEditorTarget::create("f"), "Last");
    EXPECT_EQ(l.folder().children->back().name, "Last");
    saveNew(SmartEditorTarget::create("f", 99), "Beyond");
    EXPECT_EQ(l.folder().children->back().name, "Beyond");
    // The top level: at an index, or appended; a parent that is no folder appends at the top.
    saveNew(SmartEditorTarget::create(std::nullopt, 0), "First");
    EXPECT_EQ(l.store().playlists.front().name, "First");
    saveNew(SmartEditorTarget::create(std::nullopt), "   ");
    EXPECT_EQ(l.store().playlists.back().name, L("playlist.untitled"));
    saveNew(SmartEditorTarget::create("p", 0), "Under a playlist");
    EXPECT_EQ(l.store().playlists.back().name, "Under a playlist");
    saveNew(SmartEditorTarget::create("ghost"), "Nowhere");
    EXPECT_EQ(l.store().playlists.back().name, "Nowhere");
}

TEST(SmartPlaylistEditorTest, EditingChangesOnlyTheNameAndRulesAndAnUnchangedOKWritesNothing) {
    Library l;
    const PlaylistNode before = *l.store().node("s");
    SmartPlaylistEditor e(SmartEditorTarget::edit("s"));
    e.load(l.store());
    EXPECT_STREQ(e.titleKey(), "playlist.editSmart");
    EXPECT_EQ(e.name, "Fast");
    EXPECT_EQ(e.smart, *before.smart);
    EXPECT_EQ(e.tagChoices.size(), 3u);

    const int64_t revision = l.library().storeRevision();
    EXPECT_FALSE(e.save(l.library()));
    EXPECT_EQ(l.library().storeRevision(), revision);
    EXPECT_FALSE(l.library().savePending());

    // Loading happens once: a later library change does not reach an open editor.
    e.name = "Faster";
    e.load(l.store());
    EXPECT_EQ(e.name, "Faster");
    e.smart.rules[0].number = 124;
    e.addCondition();
    EXPECT_TRUE(e.save(l.library()));
    const PlaylistNode& after = *l.store().node("s");
    EXPECT_EQ(after.name, "Faster");
    EXPECT_EQ(after.smart, std::optional<SmartPlaylist>(e.smart));
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.artwork, before.artwork);
    EXPECT_EQ(after.kind, PlaylistNode::Kind::smart);
    EXPECT_EQ(l.store().playlists[1].id, "s");
    EXPECT_TRUE(l.library().savePending());

    // A playlist that is gone: the edit title, no name, the initial condition; OK changes nothing.
    SmartPlaylistEditor gone(SmartEditorTarget::edit("gone"));
    gone.load(l.store());
    EXPECT_STREQ(gone.titleKey(), "playlist.editSmart");
    EXPECT_EQ(gone.name, "");
    ASSERT_EQ(gone.smart.rules.size(), 1u);
    EXPECT_EQ(gone.smart.rules[0].field, Field::genre);
    const LibraryStore stored = l.store();
    EXPECT_FALSE(gone.save(l.library()));
    EXPECT_EQ(l.store(), stored);
}

TEST(SmartEditorTargetTest, IdentityNamesThePlaylistOrTheNewOnesParent) {
    EXPECT_EQ(SmartEditorTarget::edit("s").identity(), "s");
    EXPECT_EQ(SmartEditorTarget::create("f", 2).identity(), "new-f");
    EXPECT_EQ(SmartEditorTarget::create(std::nullopt).identity(), "new-");
}

TEST(SmartEditorSheetTest, TheMenusOpenTheEditorAndOKSavesWhereTheyAsked) {
    Library l;
    SmartEditorSheet& sheet = l.model->smartEditor();
    // A folder's "new smart playlist": the editor for a new one in that folder, appended.
    bool reopened = true;
    l.h.prompter.answerSmartPlaylist([&](SmartPlaylistEditor& e) {
        EXPECT_EQ(sheet.target(), std::optional<SmartEditorTarget>(SmartEditorTarget::create("f")));
        EXPECT_STREQ(e.titleKey(), "playlist.newSmart");
        EXPECT_EQ(e.tagChoices.size(), 3u);
        reopened = sheet.show(SmartEditorTarget::edit("s"));  // one sheet at a time
        e.name = "Warm";
        return true;
    });
    l.choose(l.rowMenu("f"), "playlist.newSmart");
    EXPECT_FALSE(reopened);
    EXPECT_FALSE(sheet.target());
    ASSERT_EQ(l.folder().children->size(), 3u);
    EXPECT_EQ(l.folder().children->back().name, "Warm");
    EXPECT_EQ(l.folder().children->back().kind, PlaylistNode::Kind::smart);

    // The playlists header's "+" menu: a new one at the top level.
    l.h.prompter.answerSmartPlaylist([](SmartPlaylistEditor&) { return true; });
    l.choose(SidebarActions::newMenu(*l.model, *std::make_unique<BrowserPane>(true).get()), "playlist.newSmart");
    EXPECT_EQ(l.store().playlists.back().kind, PlaylistNode::Kind::smart);
    EXPECT_EQ(l.store().playlists.back().name, L("playlist.untitled"));

    // A smart row edits its playlist; cancelling changes nothing.
    const LibraryStore before = l.store();
    l.h.prompter.answerSmartPlaylist([](SmartPlaylistEditor& e) {
        EXPECT_EQ(e.name, "Fast");
        e.name = "Changed";
        return false;
    });
    l.choose(l.rowMenu("s"), "playlist.editSmart");
    EXPECT_EQ(l.store(), before);
    // OK with every condition removed cannot be pressed.
    l.h.prompter.answerSmartPlaylist([](SmartPlaylistEditor& e) {
        e.smart.rules.clear();
        return true;
    });
    l.choose(l.rowMenu("s"), "playlist.editSmart");
    EXPECT_EQ(l.store(), before);
    // A request from the menus carries a place: parent and index.
    l.h.prompter.answerSmartPlaylist([](SmartPlaylistEditor& e) {
        e.name = "Second";
        return true;
    });
    EXPECT_TRUE(sheet.request(LibraryStore::NewItemPlace{std::string("f"), 1}));
    EXPECT_EQ(l.folder().children->at(1).name, "Second");
    const std::vector<std::string> asked = {"new-f", "new-", "s", "s", "new-f"};
    EXPECT_EQ(l.h.prompter.smartEditorsAsked(), asked);
}

TEST(SmartEditorSheetTest, OnlySmartRowsEditRulesAndProtectionAndTheLimitKeepTheEditorShut) {
    Library l;
    auto keys = [&](const std::string& id) { return MenuItem::keys(l.rowMenu(id)); };
    auto has = [](const std::vector<std::string>& ks, const std::string& key) {
        return std::find(ks.begin(), ks.end(), key) != ks.end();
    };
    EXPECT_TRUE(has(keys("s"), "playlist.editSmart") && !has(keys("s"), "playlist.newSmart"));
    EXPECT_TRUE(has(keys("f"), "playlist.newSmart") && !has(keys("f"), "playlist.editSmart"));
    EXPECT_FALSE(has(keys("p"), "playlist.editSmart") || has(keys("p"), "playlist.newSmart"));
    // A folder's menu starts with the four new and sort items, then a divider.
    const auto folderKeys = keys("f");
    const std::vector<std::string> head(folderKeys.begin(), folderKeys.begin() + 4);
    EXPECT_EQ(head, (std::vector<std::string>{"playlist.new", "playlist.newFolder", "playlist.newSmart", "playlist.sortItems"}));

    l.protect(true);
    l.choose(l.rowMenu("f"), "playlist.newSmart");
    EXPECT_EQ(l.notice(), L("r21bb.protected.edit"));
    l.model->setNotice(std::nullopt);
    l.choose(l.rowMenu("s"), "playlist.editSmart");
    EXPECT_EQ(l.notice(), L("r21bb.protected.edit"));
    EXPECT_TRUE(l.h.prompter.smartEditorsAsked().empty());
    l.protect(false);

    // 127 smart playlists leave room for one more; at 128 the limit alert shows and no editor.
    l.library().mutate([](LibraryStore& s) {
        for (int i = 1; i < 127; ++i) s.add(smartNode("x" + std::to_string(i), "X", SmartPlaylist()), std::nullopt);
    });
    ASSERT_EQ(l.store().intelligentPlaylistCount(), 127);
    l.h.prompter.answerSmartPlaylist([](SmartPlaylistEditor&) { return true; });
    l.choose(l.rowMenu("f"), "playlist.newSmart");
    ASSERT_EQ(l.store().intelligentPlaylistCount(), 128);
    EXPECT_TRUE(l.h.prompter.asked().empty());
    l.choose(l.rowMenu("f"), "playlist.newSmart");
    EXPECT_FALSE(l.model->smartEditor().request(LibraryStore::NewItemPlace{std::nullopt, 0}));
    ASSERT_EQ(l.h.prompter.asked().size(), 2u);
    EXPECT_EQ(l.h.prompter.asked()[0].title, L("playlist.smartLimit.title"));
    EXPECT_EQ(l.h.prompter.asked()[0].message, L("playlist.smartLimit.text", {int64_t(128)}));
    EXPECT_NE(l.h.prompter.asked()[0].message.find("128"), std::string::npos);
    EXPECT_EQ(l.h.prompter.smartEditorsAsked().size(), 1u);
    EXPECT_EQ(l.store().intelligentPlaylistCount(), 128);
    // Editing an existing one is no new playlist: the limit does not apply.
    l.h.prompter.answerSmartPlaylist([](SmartPlaylistEditor& e) {
        e.name = "Renamed";
        return true;
    });
    l.choose(l.rowMenu("s"), "playlist.editSmart");
    EXPECT_EQ(l.store().node("s")->name, "Renamed");
}

}  // namespace
}  // namespace smart_playlist_editor_test
}  // namespace sorvane
