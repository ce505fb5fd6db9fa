#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "library/browse/library_protection.h"
#include "library/interchange/playlist_file.h"
#include "platform/json.h"
#include "model/browser/browser_pane.h"
#include "model/library/device_export_pending.h"
#include "model/model_harness.h"
#include "model/browser/sidebar_actions.h"
#include "model/browser/track_context_menu.h"
#include "model/browser/track_list_actions.h"
#include "model/browser/track_table.h"

namespace sorvane {
namespace track_list_actions_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

StoredTrack stored(const std::string& id, const fs::path& path) {
    StoredTrack s;
    s.id = id;
    s.path = path.string();
    s.inCollection = true;
    return s;
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A library of three click tracks (a, b, c), a playlist "p" of b and c, a smart playlist and a
// folder, and a main pane whose builds run by hand.
struct Fixture {
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPane> pane;
    fs::path a, b, c;

    Fixture() {
        a = h.addTrack("a.wav", 2);
        b = h.addTrack("b.wav", 2);
        c = h.addTrack("c.wav", 2);
        model = &h.start();
        LibraryStore store;
        store.tracks["a"] = stored("a", a);
        store.tracks["b"] = stored("b", b);
        store.tracks["c"] = stored("c", c);
        store.playlists.push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {"b", "c", "a"}, std::nullopt, "p"));
        store.playlists.push_back(PlaylistNode("S", PlaylistNode::Kind::smart, {}, SmartPlaylist(), "s"));
        PlaylistNode folder("F", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
        folder.children = {PlaylistNode("Inner", PlaylistNode::Kind::playlist, {}, std::nullopt, "q")};
        store.playlists.push_back(folder);
        model->library().setStore(store);
        model->setTracks({trackAt(a), trackAt(b), trackAt(c)});
        pane = std::make_unique<BrowserPane>(true, BrowserPane::Seams{&h.clock, &builds});
        pane->attach(model);
        settle();
        model->setNotice(std::nullopt);  // the start's word on the missing sound card
    }
    void settle() {
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
    }
    void show(const BrowserSource& source) {
        pane->setSource(source);
        settle();
    }
    void protect(bool on) { h.defaults().set(LibraryProtection21BB::key, on); }
    std::string notice() const { return model->notice() ? model->notice()->toStdString() : std::string(); }
    bool inStore(const fs::path& file) { return model->library().stored(file) != nullptr; }
    std::vector<fs::path> playlist(const std::string& id) { return model->library().urls(id); }
    std::optional<fs::path> deckFile(int deck) {
        const auto& t = model->decks()[size_t(deck - 1)].track;
        return t ? std::optional<fs::path>(t->url) : std::nullopt;
    }
    std::vector<MenuItem> menu(const std::set<std::string>& ids) { return TrackContextMenu::build(*model, *pane, ids); }
    void choose(const std::vector<MenuItem>& items, const std::string& key) {
        const MenuItem* item = MenuItem::find(items, key);
        ASSERT_NE(item, nullptr) << key;
        item->run();
        h.drain();
    }
};

TEST(TrackListActionsTest, ADoubleClickedRowLoadsOnTheFreeDeckWithTheListAsItsSource) {
    Fixture f;
    ASSERT_TRUE(TrackListActions::loadRowOnFreeDeck(*f.model, *f.pane, f.b.string()));
    f.h.drain();
    EXPECT_EQ(f.deckFile(1), f.b);
    EXPECT_FALSE(TrackListActions::loadRowOnFreeDeck(*f.model, *f.pane, "/nowhere.wav"));

    // The load lock keeps a playing deck: the free deck is the next one that may load.
    f.model->setDeckLoadLock(true);
    DeckSnapshot playing;
    playing.playing = true;
    f.h.engine->snapshots[1] = playing;
    f.h.engine->snapshots[2] = playing;
    TrackListActions::loadRow(*f.model, *f.pane, f.pane->rows()[0], 2);
    f.h.drain();
    EXPECT_FALSE(f.deckFile(2));
    EXPECT_NE(f.notice().find('2'), std::string::npos);
}

TEST(TrackListActionsTest, ARowFromOutsideTheCollectionJoinsItUnlessTheLibraryIsProtected) {
    for (bool protectedLibrary : {false, true}) {
        Fixture f;
        // A row of a file outside the collection and the library folder (as recordings list them).
        const fs::path outside = f.h.home.path() / "elsewhere" / "outside.wav";
        fs::create_directories(outside.parent_path());
        fs::copy_file(f.h.addTrack("outside.wav", 2), outside);
        BrowserRow row = f.pane->rows().at(0);
        row.id = outside.string();
        row.trackRef = std::make_shared<const LibraryTrack>(trackAt(outside));
        row.inCollection = false;
        f.protect(protectedLibrary);
        TrackListActions::loadRow(*f.model, *f.pane, row, 1);
        f.h.drain();
        EXPECT_EQ(f.deckFile(1), outside) << protectedLibrary;
        const StoredTrack* entry = f.model->library().stored(outside);
        EXPECT_EQ(entry != nullptr && entry->inCollection, !protectedLibrary);
    }
}

TEST(TrackListActionsTest, AFileDroppedOnADeckJoinsTheCollectionAndLoadsWithoutPlaying) {
    Fixture f;
    const fs::path outside = f.h.addTrack("Outside.WAV", 2);
    const fs::path text = f.h.musicFolder() / "notes.txt";
    std::ofstream(text) << "x";
    EXPECT_FALSE(TrackListActions::deckDrop(*f.model, 2, {DropLocation::file(text.string())}));
    EXPECT_FALSE(TrackListActions::deckDrop(*f.model, 2, {DropLocation::link("sorvane-sequence://1")}));
    // Only the first file counts; an upper-case extension is audio.
    EXPECT_TRUE(TrackListActions::deckDrop(*f.model, 2,
                                           {DropLocation::file(outside.string()), DropLocation::file(f.a.string())}));
    f.h.drain();
    EXPECT_EQ(f.deckFile(2), outside);
    EXPECT_FALSE(f.model->engine().snapshot(2).playing);
    EXPECT_TRUE(f.inStore(outside));
    EXPECT_EQ(f.h.engine->count(CommandKind::playPause, 2), 0u);

    // Protected: the file loads as it is and the library takes nothing in.
    const fs::path other = f.h.addTrack("other.wav", 2);
    f.protect(true);
    EXPECT_TRUE(TrackListActions::deckDrop(*f.model, 1, {DropLocation::file(other.string())}));
    f.h.drain();
    EXPECT_EQ(f.deckFile(1), other);
    EXPECT_FALSE(f.inStore(other));
}

TEST(TrackListActionsTest, DropsOnAPlaylistInsertBeforeTheRowOnlyInItsOwnOrder) {
    struct Case {
        bool sorted;
        std::vector<std::string> expected;  // file names after the drop
    };
    for (const Case& c : {Case{false, {"b.wav", "c.wav", "n1.wav", "n2.wav", "a.wav"}},
                          Case{true, {"b.wav", "c.wav", "a.wav", "n1.wav", "n2.wav"}}}) {
        Fixture f;
        const fs::path n1 = f.h.addTrack("n1.wav", 1), n2 = f.h.addTrack("n2.wav", 1);
        f.show(BrowserSource::playlist("p"));
        if (c.sorted) f.pane->setSort(LibraryColumn::artist, true);
        f.settle();
        // The third row of the list in its own order is a.wav.
        EXPECT_TRUE(TrackListActions::drop(*f.model, *f.pane, {DropLocation::file(n1.string()), DropLocation::file(n2.string())},
                                           f.a.string()));
        f.h.drain();
        std::vector<std::string> names;
        for (const auto& u : f.playlist("p")) names.push_back(u.filename().string());
        EXPECT_EQ(names, c.expected) << c.sorted;
    }
}

TEST(TrackListActionsTest, DropsOnOtherListsAndUnderProtection) {
    Fixture f;
    const fs::path n = f.h.addTrack("n.wav", 1);
    f.show(BrowserSource::playlist("s"));
    EXPECT_FALSE(TrackListActions::drop(*f.model, *f.pane, {DropLocation::file(n.string())}, std::nullopt));
    f.show(BrowserSource::collection());
    // Only files not yet in the collection are imported.
    EXPECT_FALSE(TrackListActions::drop(*f.model, *f.pane, {DropLocation::file(f.a.string())}, std::nullopt));
    EXPECT_TRUE(TrackListActions::drop(*f.model, *f.pane, {DropLocation::file(n.string())}, std::nullopt));
    f.h.drain();
    EXPECT_TRUE(f.inStore(n));

    const fs::path m = f.h.addTrack("m.wav", 1);
    f.protect(true);
    f.model->setNotice(std::nullopt);
    f.settle();
    // Reordering the list's own rows is refused silently, a new file with the import notice.
    EXPECT_FALSE(TrackListActions::drop(*f.model, *f.pane, {DropLocation::file(f.a.string())}, std::nullopt));
    EXPECT_EQ(f.notice(), "");
    EXPECT_FALSE(TrackListActions::drop(*f.model, *f.pane, {DropLocation::file(m.string())}, std::nullopt));
    EXPECT_EQ(f.notice(), L("r21bb.protected.import"));
    EXPECT_FALSE(f.inStore(m));
}

TEST(TrackListActionsTest, DeleteRemovesFromAPlainPlaylistOrAsksInTheCollection) {
    Fixture f;
    f.show(BrowserSource::playlist("p"));
    f.pane->setSelection({f.b.string()});
    TrackListActions::deleteSelected(*f.model, *f.pane);
    EXPECT_EQ(f.playlist("p"), (std::vector<fs::path>{f.c, f.a}));
    EXPECT_TRUE(f.h.prompter.asked().empty());

    f.show(BrowserSource::collection());
    f.pane->setSelection({f.c.string()});
    f.h.prompter.answerButton(1);  // cancel
    TrackListActions::deleteSelected(*f.model, *f.pane);
    EXPECT_EQ(f.h.prompter.asked().size(), 1u);
    EXPECT_TRUE(f.inStore(f.c));

    f.protect(true);
    f.show(BrowserSource::playlist("p"));
    f.pane->setSelection({f.c.string()});
    TrackListActions::deleteSelected(*f.model, *f.pane);
    EXPECT_EQ(f.playlist("p").size(), 2u);
    EXPECT_EQ(f.notice(), L("r21bb.protected.edit"));
}

TEST(TrackListActionsTest, TypingJumpsToARowOfAListSortedByAColumn) {
    Fixture f;
    f.model->setTracks({trackAt(f.a), trackAt(f.b), trackAt(f.c)});
    f.model->library().edit({f.a}, [](TrackEdit& e) { e.title = "Acid"; });
    f.model->library().edit({f.b}, [](TrackEdit& e) { e.title = "abc"; });
    f.model->library().edit({f.c}, [](TrackEdit& e) { e.title = "Beat"; });
    f.settle();
    TypeToFind find(*f.pane, f.h.clock);
    EXPECT_FALSE(find.key("a"));  // a list in its own order takes no keys
    f.pane->setSort(LibraryColumn::title, true);
    f.settle();
    EXPECT_FALSE(find.key("-"));
    EXPECT_TRUE(find.key("a"));
    f.h.clock.advance(0.3);
    EXPECT_TRUE(find.key("B"));
    f.h.clock.advance(0.3);  // the first wait is over but a newer key came
    EXPECT_TRUE(f.pane->selection().empty());
    f.h.clock.advance(0.2);
    EXPECT_EQ(f.pane->selection(), (std::set<std::string>{f.b.string()}));
}

TEST(TrackContextMenuTest, ItemsFollowTheSourceAndTheRows) {
    Fixture f;
    EXPECT_TRUE(f.menu({"/none"}).empty());
    auto has = [&](const std::string& key) { return MenuItem::find(f.menu({f.a.string()}), key) != nullptr; };
    struct Case {
        BrowserSource source;
        bool removeTracks, getInfo, removeFromCollection;
    };
    for (const Case& c : {Case{BrowserSource::collection(), false, true, true},
                          Case{BrowserSource::playlist("p"), true, true, false},
                          Case{BrowserSource::playlistsAllTracks(), false, true, false},
                          Case{BrowserSource::folder(), false, false, false}}) {
        f.show(c.source);
        EXPECT_EQ(has("playlist.removeTracks"), c.removeTracks);
        EXPECT_EQ(has("r21ao.getInfo"), c.getInfo);
        EXPECT_EQ(has("library.removeFromCollection"), c.removeFromCollection);
    }
    f.show(BrowserSource::collection());
    // One load item per shown deck; rows in the collection offer no import.
    const auto items = f.menu({f.a.string(), f.b.string()});
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const MenuItem& i) { return i.key == "library.loadTo"; }),
              int64_t(f.model->layout().shownDecks().size()));
    EXPECT_EQ(MenuItem::find(items, "library.addToCollection"), nullptr);
    EXPECT_EQ(MenuItem::find(items, "relocate.manual"), nullptr);
    // Plain playlists at any depth, never folders or smart lists.
    std::vector<std::string> lists;
    for (const auto& i : MenuItem::find(items, "playlist.addTo")->items) lists.push_back(i.label.toStdString());
    EXPECT_EQ(lists, (std::vector<std::string>{"P", "Inner", "", L("playlist.newWithTracks")}));
}

TEST(TrackContextMenuTest, TheSamplerTrackTypeChangesHowTheSamplerPlaysTheTrack) {
    Fixture f;
    f.show(BrowserSource::collection());
    auto typeItem = [&](const std::string& key) { return *MenuItem::find(f.menu({f.a.string()}), key); };
    // A track without a type is normal: one-shot and loop are offered, normal is not.
    EXPECT_TRUE(typeItem("r21by.trackType").enabled);
    EXPECT_TRUE(typeItem("r21by.trackType.loop").enabled);
    EXPECT_FALSE(typeItem("r21by.trackType.normal").enabled);

    // Loop from the menu: the next load into a slot plays the track as a loop.
    f.choose(f.menu({f.a.string()}), "r21by.trackType.loop");
    EXPECT_EQ(f.model->library().store().samplerMode("a"), SamplerTrackMode::loop);
    EXPECT_FALSE(typeItem("r21by.trackType.loop").enabled);
    f.model->samplerLoad(trackAt(f.a), 5);
    f.h.drain();
    ASSERT_TRUE(f.h.engine->samplerSlot(5).loaded);
    EXPECT_EQ(f.h.engine->samplerSlot(5).mode, SamplerPlayMode::loop);
    EXPECT_FALSE(f.h.engine->samplerSlot(5).gate);

    // Normal leaves a track loaded in the sampler as it is; one-shot changes it.
    f.choose(f.menu({f.a.string()}), "r21by.trackType.normal");
    EXPECT_EQ(f.model->library().store().samplerMode("a"), SamplerTrackMode::loop);
    f.choose(f.menu({f.a.string()}), "r21by.trackType.oneShot");
    EXPECT_EQ(f.model->library().store().samplerMode("a"), SamplerTrackMode::oneShot);

    // Protected, the items change nothing and say why; outside PERFORMANCE the menu is off.
    f.protect(true);
    f.choose(f.menu({f.b.string()}), "r21by.trackType.loop");
    EXPECT_EQ(f.model->library().store().samplerMode("b"), SamplerTrackMode::normal);
    EXPECT_EQ(f.notice(), L("r21bb.protected.edit"));
    f.protect(false);
    f.h.modes.setMode(AppMode::exportMode);
    EXPECT_FALSE(typeItem("r21by.trackType").enabled);
    EXPECT_FALSE(typeItem("r21by.trackType.loop").enabled);
}

TEST(TrackContextMenuTest, ProtectionRefusesEditsButNotCueTools) {
    Fixture f;
    f.protect(true);
    const auto items = f.menu({f.a.string()});
    EXPECT_FALSE(MenuItem::find(items, "artwork.add")->enabled);
    f.choose(items, "color.red");
    EXPECT_EQ(f.notice(), L("r21bb.protected.edit"));
    EXPECT_FALSE(f.model->library().stored(f.a)->edit.color);
    f.choose(items, "taglist.add");
    EXPECT_TRUE(f.model->library().store().tagList.empty());
    f.model->setNotice(std::nullopt);
    f.choose(items, "cues.sort");  // not refused: it reports on its own
    EXPECT_NE(f.notice(), L("r21bb.protected.edit"));

    f.protect(false);
    const auto open = f.menu({f.a.string(), f.b.string()});
    f.choose(open, "color.pink");
    EXPECT_EQ(f.model->library().stored(f.b)->edit.color, 1);
    f.choose(open, "color.purple");
    EXPECT_EQ(f.model->library().stored(f.a)->edit.color, 8);
    f.choose(open, "color.none");
    EXPECT_FALSE(f.model->library().stored(f.a)->edit.color);
    // Loading acts on the first chosen row in list order.
    f.choose(f.menu({f.c.string(), f.b.string()}), "library.loadTo");
    EXPECT_EQ(f.deckFile(1), f.b);
}

TEST(TrackContextMenuTest, ItemsOutlivingTheModelDoNothing) {
    Fixture f;
    const auto items = f.menu({f.a.string()});
    const MenuItem* remove = MenuItem::find(items, "library.removeFromCollection");
    ASSERT_NE(remove, nullptr);
    f.pane.reset();
    f.h.model.reset();
    remove->run();
    MenuItem::find(items, "color.red")->run();
    EXPECT_TRUE(f.h.prompter.asked().empty());
}

TEST(PlaylistExportTest, FilesWithKnownContent) {
    Fixture f;
    const fs::path out = f.h.home.path() / "out";
    fs::create_directories(out);
    const std::string empty = f.model->library().newNode(PlaylistNode::Kind::playlist, std::nullopt, "Empty", std::nullopt);
    f.h.prompter.answerFiles({(out / "empty.m3u8").string()});
    f.choose(SidebarActions::playlistMenu(*f.model, *f.model->library().store().node(empty), f.pane.get()),
             "playlist.export.m3u8");
    EXPECT_EQ(slurp(out / "empty.m3u8"), "#EXTM3U\r\n");
    EXPECT_EQ(f.h.prompter.panels().back().suggestedName, "Empty.m3u8");

    f.model->library().edit({f.b}, [](TrackEdit& e) {
        e.title = "Tab\there";
        e.rating = 3;
    });
    LibraryTrack longOne = trackAt(f.c);
    TrackAnalysis analysis;
    analysis.duration = 65600;
    longOne.analysis = analysis;
    longOne.info.fileSize = 65600;
    f.model->setTracks({trackAt(f.a), trackAt(f.b), longOne});
    const auto records = PlaylistExport::records(*f.model, "p");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NE(PlaylistFile::m3u8(records).find("#EXTINF:65535,"), std::string::npos);

    const std::string text = PlaylistExport::text(*f.model, records, {LibraryColumn::title, LibraryColumn::rating});
    EXPECT_EQ(text.substr(0, text.find('\n')), "#\t" + L("library.col.title") + "\t" + L("library.col.rating"));
    EXPECT_NE(text.find("\n1\tTab here\t***  \n"), std::string::npos);
    f.h.prompter.answerFiles({(out / "p.txt").string()});
    f.choose(SidebarActions::playlistMenu(*f.model, *f.model->library().store().node("p"), f.pane.get()),
             "playlist.export.txt");
    EXPECT_EQ(slurp(out / "p.txt").substr(0, 4), std::string("\xFF\xFE#\0", 4));

    // The text export writes the columns the user shows, not the collection's defaults: a hidden
    // artist column is left out, a column the user added is written.
    const std::vector<LibraryColumn> before = PlaylistExport::visibleExportColumns();
    auto has = [](const std::vector<LibraryColumn>& list, LibraryColumn c) {
        return std::find(list.begin(), list.end(), c) != list.end();
    };
    ASSERT_TRUE(has(before, LibraryColumn::artist));
    const std::vector<LibraryColumn> exportable =
        PlaylistFile::txtColumns(std::vector<LibraryColumn>(allLibraryColumns.begin(), allLibraryColumns.end()));
    const auto added = std::find_if(exportable.begin(), exportable.end(), [&](LibraryColumn c) { return !has(before, c); });
    ASSERT_NE(added, exportable.end());
    std::string addedID(libraryColumnName(*added));
    for (char& ch : addedID) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    ColumnLayout layout;
    layout.visibility["artist"] = ColumnLayout::Visibility::hidden;
    layout.visibility[addedID] = ColumnLayout::Visibility::visible;
    TrackList::saveColumns(f.h.defaults(), layout, ListColumnSet::collection, true);
    const std::vector<LibraryColumn> after = PlaylistExport::visibleExportColumns();
    EXPECT_FALSE(has(after, LibraryColumn::artist));
    EXPECT_TRUE(has(after, *added)) << addedID;
    EXPECT_TRUE(has(after, LibraryColumn::title));
    // Through the playlist's menu: the file's header line names those columns.
    f.h.prompter.answerFiles({(out / "user.txt").string()});
    f.choose(SidebarActions::playlistMenu(*f.model, *f.model->library().store().node("p"), f.pane.get()),
             "playlist.export.txt");
    const std::string written = slurp(out / "user.txt");
    std::string header;  // the English titles are ASCII: every other byte after the mark
    for (size_t i = 2; i + 1 < written.size() && written[i] != '\n'; i += 2) header += written[i];
    EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), std::ptrdiff_t(after.size()));
    EXPECT_EQ(header.find(L("library.col.artist")), std::string::npos);
    EXPECT_NE(header.find(L("library.col." + std::string(libraryColumnName(*added)))), std::string::npos);

    // A place that cannot be written says so and leaves nothing.
    f.h.prompter.answerFiles({(out / "missing" / "p.m3u8").string()});
    f.choose(SidebarActions::playlistMenu(*f.model, *f.model->library().store().node("p"), f.pane.get()),
             "playlist.export.m3u8");
    EXPECT_EQ(f.notice(), L("playlist.export.failed", {std::string("p.m3u8")}));
}

TEST(SidebarActionsTest, RowMenusByKindAndProtection) {
    Fixture f;
    auto keysOf = [&](const std::string& id) {
        return MenuItem::keys(SidebarActions::playlistMenu(*f.model, *f.model->library().store().node(id), f.pane.get()));
    };
    auto has = [](const std::vector<std::string>& keys, const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    const auto folder = keysOf("f"), smart = keysOf("s"), plain = keysOf("p");
    EXPECT_FALSE(has(folder, "playlist.export") || has(folder, "palette.add") || has(folder, "r21ak.loadToSamplerBank"));
    EXPECT_TRUE(has(folder, "playlist.deleteFolder"));
    EXPECT_TRUE(has(smart, "playlist.export") && !has(smart, "r21ak.loadToSamplerBank"));
    EXPECT_TRUE(has(plain, "r21ak.loadToSamplerBank") && !has(plain, "playlist.deleteArtwork"));
    // Palette slots count from 1 on screen and fill slots from 0.
    const auto menu = SidebarActions::playlistMenu(*f.model, *f.model->library().store().node("p"), f.pane.get());
    const auto& paletteItems = MenuItem::find(menu, "palette.add")->items;
    ASSERT_EQ(paletteItems.size(), 4u);
    paletteItems[2].run();
    EXPECT_EQ(f.model->library().store().palette[2], std::optional<std::string>("p"));

    const fs::path n = f.h.addTrack("n.wav", 1);
    f.protect(true);
    EXPECT_FALSE(SidebarActions::dropOnPlaylist(*f.model, *f.model->library().store().node("p"), {DropLocation::file(n.string())}));
    EXPECT_FALSE(SidebarActions::dropOnCollection(*f.model, {DropLocation::file(n.string())}));
    EXPECT_EQ(f.notice(), "");
    f.choose(SidebarActions::playlistMenu(*f.model, *f.model->library().store().node("p"), f.pane.get()), "playlist.rename");
    EXPECT_EQ(f.notice(), L("r21bb.protected.edit"));
    EXPECT_TRUE(f.h.prompter.textsAsked().empty());
    f.choose(SidebarActions::newMenu(*f.model, *f.pane), "playlist.new");
    EXPECT_EQ(f.model->library().store().playlists.size(), 3u);

    f.protect(false);
    EXPECT_TRUE(SidebarActions::dropOnPlaylist(*f.model, *f.model->library().store().node("p"), {DropLocation::file(n.string())}));
    EXPECT_EQ(f.playlist("p").back(), n);
    EXPECT_FALSE(SidebarActions::dropOnPlaylist(*f.model, *f.model->library().store().node("s"), {DropLocation::file(n.string())}));
    f.choose(SidebarActions::newMenu(*f.model, *f.pane), "playlist.new");
    EXPECT_EQ(f.pane->source(), BrowserSource::playlist(f.model->library().store().playlists.back().id));
}

TEST(SidebarActionsTest, RootsFollowTheLibrary) {
    Fixture f;
    auto sources = [&] {
        std::vector<BrowserSource> out;
        for (const auto& r : SidebarActions::roots(*f.model)) out.push_back(r.source);
        return out;
    };
    auto has = [](const std::vector<BrowserSource>& s, const BrowserSource& x) { return std::find(s.begin(), s.end(), x) != s.end(); };
    EXPECT_EQ(sources().front(), BrowserSource::collection());
    EXPECT_FALSE(has(sources(), BrowserSource::missing()));
    EXPECT_TRUE(has(sources(), BrowserSource::playlistsAllTracks()));
    f.h.defaults().set("showPlaylistAllTracks", false);
    EXPECT_FALSE(has(sources(), BrowserSource::playlistsAllTracks()));
    EXPECT_TRUE(has(sources(), BrowserSource::playlist("p")));

    // Tree steps walk the visible rows: the folder's playlist only while the folder is open.
    const auto f1 = SidebarActions::moved(*f.model, BrowserSource::playlist("f"), 1);
    EXPECT_NE(f1, std::optional<BrowserSource>(BrowserSource::playlist("q")));
    TreeFolders open;
    open.set("p:f", true);
    f.model->browser().setFolders(open);
    EXPECT_EQ(SidebarActions::moved(*f.model, BrowserSource::playlist("f"), 1), BrowserSource::playlist("q"));
    EXPECT_EQ(SidebarActions::moved(*f.model, BrowserSource::collection(), -1), std::nullopt);
}

TEST(TrackContextMenuTest, DeviceExportAndAnalysisItemsReachTheirOperations) {
    Fixture f;
    f.show(BrowserSource::collection());
    std::vector<std::string> opened;
    WindowRequests::set([&](const std::string& id) { opened.push_back(id); });
    DeviceExportPending::shared().setTracks({"/old.mp3"});
    const auto items = f.menu({f.c.string(), f.a.string()});
    const auto keys = MenuItem::keys(items);
    auto at = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
    EXPECT_EQ(at("deviceExport.exportTracks"), at("taglist.add") + 1);
    EXPECT_EQ(at("analysis.key.menu"), at("library.resetPlayCount") + 1);
    EXPECT_EQ(at("analysis.missing.menu"), at("analysis.key.menu") + 1);

    // The queue is replaced by the chosen rows in list order, and the window opens.
    f.choose(items, "deviceExport.exportTracks");
    EXPECT_EQ(DeviceExportPending::shared().tracks(), (std::vector<fs::path>{f.a, f.c}));
    EXPECT_EQ(opened, std::vector<std::string>{"device-export"});
    WindowRequests::set({});
    DeviceExportPending::shared().setTracks({});

    // Key analysis of two tracks asks first; missing data says what it does with the two rows.
    f.choose(items, "analysis.key.menu");
    ASSERT_EQ(f.h.prompter.asked().size(), 1u);
    EXPECT_EQ(f.h.prompter.asked()[0].title, L("analysis.key.confirm.title"));
    f.model->setNotice(std::nullopt);
    f.choose(items, "analysis.missing.menu");
    EXPECT_TRUE(f.notice() == L("analysis.missing.running", {int64_t(2)}) || f.notice() == L("analysis.missing.none"))
        << f.notice();
}

// The track's own analysis items: the lock item switches to the opposite of its label, and a
// locked track is not analysed again.
TEST(TrackContextMenuTest, TheAnalysisItemsLockUnlockAndRefuseALockedReanalysis) {
    Fixture f;
    f.show(BrowserSource::collection());
    const LibraryTrack track = trackAt(f.b);
    auto items = f.menu({f.b.string()});
    auto keys = MenuItem::keys(items);
    const auto analyse = std::find(keys.begin(), keys.end(), "library.analyze");
    ASSERT_NE(analyse, keys.end());
    ASSERT_NE(analyse + 1, keys.end());
    EXPECT_EQ(*(analyse + 1), "library.analysisLock");
    EXPECT_FALSE(f.model->isAnalysisLocked(track));

    f.choose(items, "library.analysisLock");
    EXPECT_TRUE(f.model->isAnalysisLocked(track));
    items = f.menu({f.b.string()});
    EXPECT_NE(MenuItem::find(items, "library.analysisUnlock"), nullptr);
    EXPECT_EQ(MenuItem::find(items, "library.analysisLock"), nullptr);

    f.model->setNotice(std::nullopt);
    f.choose(items, "library.analyze");
    EXPECT_EQ(f.notice(), L("analysis.lockedSkipped", {std::string("b")}));

    // An item built before the lock changed still switches to the opposite of what it showed.
    const auto stale = items;
    f.choose(stale, "library.analysisUnlock");
    EXPECT_FALSE(f.model->isAnalysisLocked(track));
    f.choose(stale, "library.analysisUnlock");
    EXPECT_FALSE(f.model->isAnalysisLocked(track));

    f.model->setNotice(std::nullopt);
    f.choose(f.menu({f.b.string()}), "library.analyze");  // analysed again: running, or already done
    EXPECT_TRUE(f.notice() == L("analysis.running", {std::string("b")}) ||
                f.notice() == L("analysis.failedKept", {std::string("b")}))
        << f.notice();
}

TEST(SidebarActionsTest, ToolbarMenusReachTheImportsBackupsAndTheXMLBeatGrids) {
    Fixture f;
    using K = std::vector<std::string>;
    const auto imports = SidebarActions::importMenu(*f.model);
    EXPECT_EQ(MenuItem::keys(imports), (K{"library.import.track", "library.import.folder", "playlist.folderImport.menu",
                                          "playlist.importFile", "-", "crateline.import", "applemusic.choose",
                                          "library.chooseFolder"}));
    // Each opens its own file panel (cancelled by the script).
    for (const char* key : {"library.import.track", "library.import.folder", "playlist.folderImport.menu",
                            "playlist.importFile", "crateline.import", "applemusic.choose", "library.chooseFolder"}) {
        const size_t before = f.h.prompter.panels().size();
        f.choose(SidebarActions::importMenu(*f.model), key);
        EXPECT_EQ(f.h.prompter.panels().size(), before + 1) << key;
    }
    EXPECT_EQ(f.h.prompter.panels()[4].extensions, std::vector<std::string>{"xml"});

    int relocateFoldersShown = 0;
    auto library = [&] { return SidebarActions::libraryMenu(*f.model, *f.pane, [&] { ++relocateFoldersShown; }); };
    EXPECT_EQ(MenuItem::keys(library()),
              (K{"backup.menu", "restore.menu", "-", "clxml.export.menu", "clxml.beatGrid.menu", "-",
                 "relocate.showMissing", "relocate.auto.all", "relocate.folders", "-", "played.colour",
                 "played.reset", "-", "pref.adv.myTagComments"}));
    f.choose(library(), "relocate.folders");
    EXPECT_EQ(relocateFoldersShown, 1);
    auto checks = [&] {
        std::vector<bool> out;
        const auto menu = library();
        for (const auto& i : MenuItem::find(menu, "clxml.beatGrid.menu")->items) out.push_back(i.checked);
        return out;
    };
    const char* key = LibraryController::xmlBeatGridKey;
    EXPECT_EQ(checks(), (std::vector<bool>{false, true}));  // absent: tempo change points
    f.h.defaults().set(key, int64_t(2));
    EXPECT_EQ(checks(), (std::vector<bool>{false, false}));
    f.choose(library(), "clxml.beatGrid.no");
    EXPECT_EQ(f.h.defaults().intValue(key), std::optional<int64_t>(0));
    EXPECT_EQ(checks(), (std::vector<bool>{true, false}));
    f.choose(library(), "clxml.beatGrid.no");  // unchecking changes nothing
    EXPECT_EQ(f.h.defaults().intValue(key), std::optional<int64_t>(0));
    f.choose(library(), "clxml.beatGrid.changePoints");
    EXPECT_EQ(f.h.defaults().intValue(key), std::optional<int64_t>(1));
    f.h.defaults().remove(key);

    // The backup asks where to write the archive.
    const size_t before = f.h.prompter.panels().size() + f.h.prompter.asked().size();
    f.choose(library(), "backup.menu");
    EXPECT_GT(f.h.prompter.panels().size() + f.h.prompter.asked().size(), before);
}

TEST(SidebarActionsTest, ThePlaylistFileImportOfThePlusMenuIsRefusedWhileProtected) {
    Fixture f;
    f.protect(true);
    f.choose(SidebarActions::newMenu(*f.model, *f.pane), "playlist.importFile");
    EXPECT_EQ(f.notice(), L("r21bb.protected.import"));
    EXPECT_TRUE(f.h.prompter.panels().empty());
    f.protect(false);
    f.choose(SidebarActions::newMenu(*f.model, *f.pane), "playlist.importFile");
    EXPECT_EQ(f.h.prompter.panels().size(), 1u);
}

}  // namespace
}  // namespace track_list_actions_test
}  // namespace sorvane
