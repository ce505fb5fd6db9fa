// The library panels' models over a running application model: the information editor's draft
// and saves, the Track and Playlist menus, the keyboard's palette functions and the palette lists.
#include <gtest/gtest.h>

#include "library/browse/library_protection.h"
#include "library/interchange/collection_auto_export.h"
#include "library/interchange/crateline_library.h"
#include "platform/log.h"
#include "model/browser/browser_pane.h"
#include "model/browser/library_palettes.h"
#include "model/browser/my_tag_panel.h"
#include "model/browser/track_info_editor.h"
#include "model/browser/track_playlist_commands.h"
#include "model/library/library_controller.h"
#include "model/model_harness.h"

namespace sorvane {
namespace library_panels_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

StoredTrack storedEntry(const std::string& id, const fs::path& path) {
    StoredTrack s;
    s.id = id;
    s.path = path.string();
    s.inCollection = true;
    return s;
}

// Three click tracks a, b, c; a playlist "p" of b, c, a; a smart playlist; a folder "f" holding
// the playlist "q"; and a main pane whose builds run by hand.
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
        for (const auto& [id, f] : {std::pair{"a", a}, std::pair{"b", b}, std::pair{"c", c}}) store.tracks[id] = storedEntry(id, f);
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
        model->setNotice(std::nullopt);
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
    std::string rowID(const fs::path& file) {
        for (const auto& r : pane->rows())
            if (r.track().url == file) return r.id;
        return {};
    }
    void select(const std::vector<fs::path>& files) {
        std::set<std::string> ids;
        for (const auto& f : files) ids.insert(rowID(f));
        pane->setSelection(ids);
        h.events();
    }
    void protect(bool on) { h.defaults().set(LibraryProtection21BB::key, on); }
    std::string notice() const { return model->notice() ? model->notice()->toStdString() : std::string(); }
    const TrackEdit& edit(const fs::path& f) { return model->library().stored(f)->edit; }
};

// ---------------------------------------------------------------------------------------------
// Information editor

TEST(TrackInfoEditorModelTest, TextsSaveForTheShownFileAndFollowTheLibraryUntilTyped) {
    Fixture f;
    TrackInfoEditorModel e(*f.model);
    e.sync();
    EXPECT_FALSE(e.shownURL());
    f.select({f.c, f.b});
    e.sync();
    ASSERT_EQ(e.shownURL(), f.b);  // the first selected file in list order, only that one
    EXPECT_EQ(e.draft().title, "b");
    EXPECT_FALSE(e.saveEnabled());
    e.setField(0, "New Title");
    e.setField(1, "Someone");
    EXPECT_TRUE(e.saveEnabled());
    e.save();
    f.h.drain();
    EXPECT_EQ(f.edit(f.b).title, "New Title");
    EXPECT_EQ(f.edit(f.b).artist, "Someone");
    EXPECT_FALSE(f.edit(f.c).title.has_value());
    e.sync();
    EXPECT_FALSE(e.saveEnabled());

    // An untouched draft follows an edit made elsewhere; a typed one keeps the text.
    f.model->library().edit({f.b}, [](TrackEdit& t) { t.comment = "from the list"; });
    f.h.drain();
    e.sync();
    EXPECT_EQ(e.draft().comment, "from the list");
    e.setField(4, "typed");
    f.model->library().edit({f.b}, [](TrackEdit& t) { t.label = "Label"; });
    f.h.drain();
    e.sync();
    EXPECT_EQ(e.draft().comment, "typed");

    // Rating and colour at once; a colour outside the eight is never stored.
    e.setRating(4);
    e.setColor(3);
    e.setColor(99);
    EXPECT_EQ(f.edit(f.b).rating, 4);
    EXPECT_EQ(f.edit(f.b).color, 3);
}

TEST(TrackInfoEditorModelTest, YearsAreCheckedOnlyWhenChanged) {
    struct Case {
        const char* typed;
        bool refused;
        std::optional<int64_t> stored;
    } cases[] = {{" 1998 ", false, 1998}, {"1998a", true, 2001}, {"10000", true, 2001},
                 {"-5", true, 2001},      {"", false, {}},       {"0", false, 0}};
    for (const auto& k : cases) {
        Fixture f;
        f.model->library().edit({f.a}, [](TrackEdit& t) { t.year = 2001; });
        TrackInfoEditorModel e(*f.model);
        f.select({f.a});
        e.sync();
        e.setField(8, k.typed);
        e.save();
        EXPECT_EQ(e.yearProblem(), k.refused) << k.typed;
        EXPECT_EQ(f.edit(f.a).year, k.stored) << k.typed;
        EXPECT_EQ(e.draft().year, k.typed);  // left as typed either way
    }
}

TEST(TrackInfoEditorModelTest, ReturnNeverWritesOneFilesDraftOntoAnother) {
    Fixture f;
    TrackInfoEditorModel e(*f.model);
    f.select({f.a});
    e.sync();
    e.setField(0, "Meant for a");
    // The selection moves on before the editor has loaded the next file.
    f.select({f.b});
    e.returnKey();
    EXPECT_FALSE(f.edit(f.b).title.has_value());
    EXPECT_FALSE(f.edit(f.a).title.has_value());
    e.sync();
    EXPECT_EQ(e.draft().title, "b");
    // Return for the file it was loaded for saves, unchanged draft or not.
    e.setField(0, "Meant for b");
    e.returnKey();
    EXPECT_EQ(f.edit(f.b).title, "Meant for b");
}

TEST(TrackInfoEditorModelTest, TheLockRefusesReloadTagAndKeepsTheOverrides) {
    Fixture f;
    TrackInfoEditorModel e(*f.model);
    f.model->library().edit({f.a}, [](TrackEdit& t) { t.title = "Kept"; });
    f.select({f.a});
    e.sync();
    f.protect(true);
    e.reloadTag();
    EXPECT_EQ(f.edit(f.a).title, "Kept");
    EXPECT_EQ(f.notice(), L("r21bb.protected.edit"));
    EXPECT_FALSE(e.saveEnabled());
    f.protect(false);
    e.reloadTag();
    EXPECT_FALSE(f.edit(f.a).title.has_value());
}

// ---------------------------------------------------------------------------------------------
// MyTag panel state

TEST(MyTagPanelStateTest, TicksFollowHowManySelectedTracksCarryATag) {
    Fixture f;
    LibraryController& library = f.model->library();
    MyTagPanelState none = MyTagPanelState::of(library);
    ASSERT_FALSE(none.categories.empty());
    const std::string g = none.categories[0].tags[0].id;
    EXPECT_FALSE(none.categories[0].tags[0].enabled);
    f.select({f.a, f.b, f.c});
    library.toggleMyTag(g, {f.a, f.b});
    auto tag = [&] { return MyTagPanelState::of(library).categories[0].tags[0]; };
    EXPECT_TRUE(tag().mixed);
    EXPECT_FALSE(tag().checked);
    library.toggleMyTag(g, library.selectedURLs());  // mixed: all get it
    EXPECT_TRUE(tag().checked);
    library.toggleMyTag(g, library.selectedURLs());  // all: all lose it
    EXPECT_FALSE(tag().checked);
    EXPECT_FALSE(tag().mixed);
    EXPECT_TRUE(MyTagPanelState::upperHalf(8.9));
    EXPECT_FALSE(MyTagPanelState::upperHalf(9));
}

// ---------------------------------------------------------------------------------------------
// Menus

TEST(TrackPlaylistMenus, EntriesEnableByTheSelectionAndTheShownNode) {
    Fixture f;
    using C = TrackPlaylistCommands;
    struct Case {
        const char* command;
        bool noPane, nodeP, folder, smart;
    } cases[] = {
        {"deletePlaylist", false, true, true, true},      {"sortItems", false, false, true, false},
        {"renumberTrackOrder", false, true, false, false}, {"exportTxt", false, true, false, true},
        {"exportM3u8", false, true, false, true},          {"newPlaylist", true, true, true, true},
        {"importPlaylist", true, true, true, true},        {"noSuchCommand", false, false, false, false},
    };
    auto at = [&](const BrowserSource& s, const char* command) {
        f.show(s);
        return C::enabled(*f.model, f.pane.get(), command);
    };
    for (const auto& k : cases) {
        EXPECT_EQ(C::enabled(*f.model, nullptr, k.command), k.noPane) << k.command;
        EXPECT_EQ(at(BrowserSource::playlist("p"), k.command), k.nodeP) << k.command;
        EXPECT_EQ(at(BrowserSource::playlist("f"), k.command), k.folder) << k.command;
        EXPECT_EQ(at(BrowserSource::playlist("s"), k.command), k.smart) << k.command;
    }
    // A playlist of one track has nothing to renumber.
    f.show(BrowserSource::playlist("q"));
    EXPECT_FALSE(C::enabled(*f.model, f.pane.get(), "renumberTrackOrder"));

    // Track entries: nothing selected, then rows selected; relocation only for a missing file.
    f.show(BrowserSource::collection());
    f.model->browser().setSelection(std::nullopt);
    for (const char* c : {"analyzeTrack", "reloadTag", "addToPlaylist", "showInFinder", "relocate", "importToCollection"})
        EXPECT_FALSE(C::enabled(*f.model, nullptr, c)) << c;
    f.select({f.c, f.a});
    EXPECT_EQ(C::selectedListURLs(*f.model, f.pane.get()), (std::vector<fs::path>{f.a, f.c}));  // list order
    for (const char* c : {"analyzeTrack", "reloadTag", "addToPlaylist", "removeFromCollection"})
        EXPECT_TRUE(C::enabled(*f.model, f.pane.get(), c)) << c;
    EXPECT_FALSE(C::enabled(*f.model, f.pane.get(), "relocate"));
    EXPECT_FALSE(C::enabled(*f.model, f.pane.get(), "importToCollection"));  // all in the collection
}

TEST(TrackPlaylistMenus, EachEntryReachesItsLibraryAction) {
    Fixture f;
    using C = TrackPlaylistCommands;
    auto run = [&](const std::vector<MenuItem>& menu, const std::string& key) {
        const MenuItem* item = MenuItem::find(menu, key);
        ASSERT_NE(item, nullptr) << key;
        ASSERT_TRUE(item->enabled) << key;
        item->run();
        f.h.drain();
    };
    // The submenu lists plain playlists only, folders opened; choosing one adds the selection.
    f.select({f.b});
    const auto track = C::trackMenu(*f.model, f.pane.get());
    const MenuItem* add = MenuItem::find(track, "menu.item.addToPlaylist");
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->items.size(), 2u);
    EXPECT_EQ(add->items[1].label, QStringLiteral("Inner"));
    add->items[1].run();
    f.h.drain();
    EXPECT_EQ(f.model->library().urls("q"), std::vector<fs::path>{f.b});

    // Renumbering stores the order shown: the playlist sorted by title becomes a, b, c.
    f.show(BrowserSource::playlist("p"));
    BrowserQuery q = f.pane->query();
    q.sortColumn = LibraryColumn::title;
    f.pane->setQuery(q);
    f.settle();
    run(C::playlistMenu(*f.model, f.pane.get()), "menu.item.renumberTrackOrder");
    EXPECT_EQ(f.model->library().store().node("p")->trackIDs, (std::vector<std::string>{"a", "b", "c"}));
    const int64_t revision = f.model->library().storeRevision();
    run(C::playlistMenu(*f.model, f.pane.get()), "menu.item.renumberTrackOrder");
    EXPECT_EQ(f.model->library().storeRevision(), revision);  // already in that order

    // A new playlist goes right after the shown one; a new folder inside a shown folder.
    run(C::playlistMenu(*f.model, f.pane.get()), "menu.item.newPlaylist");
    ASSERT_EQ(f.model->library().store().playlists.size(), 4u);
    EXPECT_EQ(f.model->library().store().playlists[1].name, L("playlist.untitled"));
    f.show(BrowserSource::playlist("f"));
    run(C::playlistMenu(*f.model, f.pane.get()), "menu.item.newFolder");
    EXPECT_EQ(f.model->library().store().node("f")->children->front().name, L("playlist.untitledFolder"));

    // Under the lock an entry it refuses only shows the notice.
    f.protect(true);
    run(C::playlistMenu(*f.model, f.pane.get()), "menu.item.newFolder");
    EXPECT_EQ(f.notice(), L("r21bb.protected.edit"));
    EXPECT_EQ(f.model->library().store().node("f")->children->size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Keyboard

TEST(KeyboardBrowserTest, PaletteAndBoldFunctions) {
    Fixture f;
    LibraryController& library = f.model->library();
    BrowserPane* main = f.pane.get();
    const bool bold = library.browserText().bold;
    EXPECT_TRUE(KeyboardBrowser::handle(*f.model, main, "DisplayInBold", true));
    EXPECT_TRUE(KeyboardBrowser::handle(*f.model, main, "DisplayInBold", false));  // key up: nothing
    EXPECT_EQ(library.browserText().bold, !bold);
    KeyboardBrowser::handle(*f.model, main, "DisplayInBold", true);
    EXPECT_EQ(library.browserText().bold, bold);
    EXPECT_EQ(f.h.defaults().boolValue("sourceFontStyle"), bold);

    struct Case {
        const char* name;
        bool taken;
    } names[] = {{"SelectPaletteBank3", true}, {"SelectPaletteBank4", false}, {"OpenPalettePlaylist2", true},
                 {"AddToPalettePlaylist1", true}, {"AddToPalettePlaylist5", false}, {"PlayPause", false},
                 {"OpenClosePalette", true}};
    for (const auto& k : names) EXPECT_EQ(KeyboardBrowser::handle(*f.model, main, k.name, false), k.taken) << k.name;

    EXPECT_TRUE(KeyboardBrowser::handle(*f.model, main, "SelectPaletteBank3", true));
    EXPECT_EQ(library.store().paletteBank, 2);
    KeyboardBrowser::handle(*f.model, main, "SelectPaletteBank1", true);
    // An empty slot opens nothing; a slot's plain playlist opens and takes the selection in list order.
    const BrowserSource before = f.pane->source();
    EXPECT_TRUE(KeyboardBrowser::handle(*f.model, main, "OpenPalettePlaylist2", true));
    EXPECT_EQ(f.pane->source(), before);
    library.setPalette(0, "q");
    f.select({f.c, f.a, f.b});
    KeyboardBrowser::handle(*f.model, main, "AddToPalettePlaylist1", true);
    f.h.drain();
    EXPECT_EQ(library.urls("q"), (std::vector<fs::path>{f.a, f.b, f.c}));
    KeyboardBrowser::handle(*f.model, main, "OpenPalettePlaylist1", true);
    EXPECT_EQ(f.pane->source(), BrowserSource::playlist("q"));
    const bool shown = library.panelShown(LibraryController::Panel::palette);
    KeyboardBrowser::handle(*f.model, main, "OpenClosePalette", true);
    EXPECT_EQ(library.panelShown(LibraryController::Panel::palette), !shown);
}

// ---------------------------------------------------------------------------------------------
// Palette lists

TEST(PaletteListModelTest, SlotsMoveWithinTheBankAndSortingCycles) {
    Fixture f;
    LibraryController& library = f.model->library();
    library.selectPaletteBank(1);
    EXPECT_EQ(library.store().paletteSlotsShown(), (std::array<int64_t, 4>{4, 5, 6, 7}));
    library.selectPaletteBank(0);
    const std::vector<std::string> ids{"p", "q", "s", "f"};
    for (int64_t i = 0; i < 4; ++i) library.setPalette(i, ids[size_t(i)]);
    PaletteListModel third(*f.model, 2, BrowserPane::Seams{&f.h.clock, &f.builds});
    EXPECT_TRUE(third.dropSlot(PaletteSlotDrag{0}.text()));
    EXPECT_EQ(std::vector<std::optional<std::string>>(library.store().palette.begin(), library.store().palette.begin() + 4),
              (std::vector<std::optional<std::string>>{"q", "s", "p", "f"}));
    // Slots outside the palette and texts that are no slot never reach the store.
    for (const char* text : {"sorvane-palette-slot:-1", "sorvane-palette-slot:12", "sorvane-palette-slot:1x"})
        EXPECT_FALSE(third.dropSlot(text)) << text;

    PaletteListModel first(*f.model, 2, BrowserPane::Seams{&f.h.clock, &f.builds});
    first.chooseSort(LibraryColumn::title);
    EXPECT_EQ(first.sort(), LibraryColumn::title);
    EXPECT_TRUE(first.ascending());
    first.chooseSort(LibraryColumn::title);
    EXPECT_FALSE(first.ascending());
    first.chooseSort(LibraryColumn::bpm);
    EXPECT_TRUE(first.ascending());
    first.chooseSort(std::nullopt);
    EXPECT_FALSE(first.sort());
    EXPECT_FALSE(first.pane().query().sortColumn);

    // Under the lock: assigning and moving refuse as imports, emptying as an edit.
    f.protect(true);
    first.assign("q");
    EXPECT_EQ(f.notice(), L("r21bb.protected.import"));
    f.model->setNotice(std::nullopt);
    first.remove();
    EXPECT_EQ(f.notice(), L("r21bb.protected.edit"));
    EXPECT_EQ(library.store().palette[2], "p");
}

TEST(PaletteListModelTest, FilesDroppedOnAnEmptySlotMakeItsPlaylistAndRowsLoad) {
    Fixture f;
    LibraryController& library = f.model->library();
    PaletteListModel list(*f.model, 5, BrowserPane::Seams{&f.h.clock, &f.builds});
    EXPECT_FALSE(list.title());
    ASSERT_TRUE(list.dropFiles({f.a, f.c}));
    f.h.drain();
    f.settle();
    const auto id = list.heldID();
    ASSERT_TRUE(id);
    ASSERT_NE(library.store().node(*id), nullptr);
    EXPECT_EQ(library.urls(*id), (std::vector<fs::path>{f.a, f.c}));
    EXPECT_EQ(list.title(), L("playlist.untitled"));
    ASSERT_EQ(list.pane().rows().size(), 2u);
    list.load(1);
    f.h.drain();
    ASSERT_TRUE(f.model->decks()[0].track);
    EXPECT_EQ(f.model->decks()[0].track->url, f.c);

    // The tag list: 98 entries and five dropped, two go in.
    std::vector<fs::path> many;
    for (int i = 0; i < 98; ++i) many.push_back("/m/t" + std::to_string(i) + ".wav");
    library.addToTagList(many);
    f.model->setNotice(std::nullopt);
    std::vector<fs::path> five;
    for (int i = 0; i < 5; ++i) five.push_back("/m/n" + std::to_string(i) + ".wav");
    EXPECT_TRUE(TagListPalette::dropFiles(*f.model, five));
    EXPECT_EQ(library.store().tagList.size(), 100u);
    EXPECT_EQ(library.tagListURLs().back(), five[1]);
    EXPECT_EQ(f.notice(), L("taglist.full", {int64_t(100)}));
}

// ---------------------------------------------------------------------------------------------
// The export at quit

TEST(CollectionExportAtQuit, WritesTheCollectionAndLogsAFailureInsteadOfLosingIt) {
    Fixture f;
    const fs::path folder = f.h.home.path() / "Exports";
    fs::create_directories(folder);
    f.h.defaults().set(CollectionAutoExport::enableKey, true);
    f.h.defaults().set(CollectionAutoExport::directoryKey, folder.string());
    f.model->library().autoExportAtQuit();
    const auto read = CratelineLibrary::load(folder / "crateline.xml");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read).tracks.size(), 3u);

    // A folder standing where the file goes: nothing written, and the log says so.
    fs::remove(folder / "crateline.xml");
    fs::create_directories(folder / "crateline.xml");
    static std::vector<std::string> logged;
    logged.clear();
    log::setSinkForTesting(
        [](log::Level, std::string_view, std::string_view message, void*) { logged.emplace_back(message); }, nullptr);
    f.model->library().autoExportAtQuit();
    log::setSinkForTesting(nullptr, nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("crateline.xml"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folder / "crateline.xml"));
}

}  // namespace
}  // namespace library_panels_test
}  // namespace sorvane
