// The Track and Playlist menus of the real window, each item chosen once the way a user does (the
// menu opens, the item is triggered), and the collection export at quit through the shell.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/app_harness.h"
#include "app/browser/browser_panel.h"
#include "app/shell/app_menus.h"
#include "library/interchange/collection_auto_export.h"
#include "library/interchange/crateline_library.h"
#include "model/app/file_revealer.h"
#include "model/app/ui_text.h"
#include "model/browser/browser_pane.h"
#include "model/library/library_controller.h"

namespace sorvane {
namespace library_menus_window_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

// Tracks a, b, c in the collection, d stored outside it, and e whose file is gone; a playlist
// "p" (a, d, b), a folder "f" holding "Zed" and "Alpha".
struct Window {
    ShellHarness s;
    fs::path a, b, c, d, e;

    Window() {
        a = s.h.addTrack("a.wav", 2);
        b = s.h.addTrack("b.wav", 2);
        c = s.h.addTrack("c.wav", 2);
        d = s.h.addTrack("d.wav", 2);
        e = s.h.addTrack("e.wav", 2);
        s.show();
        LibraryStore store;
        for (const auto& [id, file] : {std::pair{"a", a}, std::pair{"b", b}, std::pair{"c", c}, std::pair{"d", d},
                                       std::pair{"e", e}}) {
            StoredTrack t;
            t.id = id;
            t.path = file.string();
            t.inCollection = std::string(id) != "d";
            store.tracks[id] = t;
        }
        store.playlists.push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {"a", "d", "b"}, std::nullopt, "p"));
        PlaylistNode folder("F", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
        folder.children = {PlaylistNode("Zed", PlaylistNode::Kind::playlist, {}, std::nullopt, "z"),
                           PlaylistNode("Alpha", PlaylistNode::Kind::playlist, {}, std::nullopt, "al")};
        store.playlists.push_back(folder);
        model().library().setStore(store);
        model().setTracks({trackAt(a), trackAt(b), trackAt(c), trackAt(e)});
        fs::remove(e);
        model().library().refreshMissing();
        waitFor([&] { return model().library().missing().count(LibraryStore::pathKey(e)) > 0; });
    }
    AppModel& model() { return s.model(); }
    BrowserPane& main() { return s.window().content()->browser()->mainPane(); }
    AppMenus& menus() { return *s.window().menus(); }
    void settle() { s.settle(); }
    // The main list builds on its own worker after a pause: wait for the rows asked for.
    void waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(done());
    }
    void show(const BrowserSource& source, size_t rows) {
        main().setSource(source);
        waitFor([&] { return main().source() == source && main().rows().size() == rows; });
    }
    void select(const std::vector<fs::path>& files) {
        std::set<std::string> ids;
        for (const auto& r : main().rows())
            for (const auto& f : files)
                if (r.track().url == f) ids.insert(r.id);
        main().setSelection(ids);
        settle();
    }
    // Opens the menu (it is filled afresh) and triggers the item, which must be enabled.
    void choose(const char* menu, const std::string& item) {
        emit menus().menu(menu)->aboutToShow();
        QAction* a = menus().action(item);
        ASSERT_NE(a, nullptr) << item;
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
        settle();
    }
    bool enabled(const char* menu, const std::string& item) {
        emit menus().menu(menu)->aboutToShow();
        QAction* a = menus().action(item);
        return a && a->isEnabled();
    }
    std::string notice() { return model().notice() ? model().notice()->toStdString() : std::string(); }
    const StoredTrack* stored(const fs::path& f) { return model().library().stored(f); }
};

TEST(LibraryMenusWindow, EachTrackMenuItemReachesItsAction) {
    Window w;
    w.show(BrowserSource::collection(), 4);
    w.select({w.b});
    const LibraryTrack b = trackAt(w.b);

    // Add to Playlist: the submenu lists the plain playlists; choosing one adds the selection.
    emit w.menus().menu("menu.track")->aboutToShow();
    QAction* add = w.menus().action("menu.item.addToPlaylist");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(add->menu(), nullptr);
    QAction* alpha = nullptr;
    for (QAction* a : add->menu()->actions())
        if (a->text() == QStringLiteral("Alpha")) alpha = a;
    ASSERT_NE(alpha, nullptr);
    alpha->trigger();
    w.settle();
    EXPECT_EQ(w.model().library().urls("al"), std::vector<fs::path>{w.b});

    w.choose("menu.track", "menu.item.analysisLockOn");
    EXPECT_TRUE(w.model().isAnalysisLocked(b));
    w.model().setNotice(std::nullopt);
    w.choose("menu.track", "menu.item.analyzeTrack");
    EXPECT_EQ(w.notice(), L("analysis.lockedSkipped", {std::string("b")}));
    w.choose("menu.track", "menu.item.analysisLockOff");
    EXPECT_FALSE(w.model().isAnalysisLocked(b));
    w.model().setNotice(std::nullopt);
    w.choose("menu.track", "menu.item.analyzeTrack");  // analysed again: running, or already done
    EXPECT_TRUE(w.notice() == L("analysis.running", {std::string("b")}) ||
                w.notice() == L("analysis.failedKept", {std::string("b")}))
        << w.notice();

    // Reload Tags drops a title typed in the library.
    w.model().library().mutate([](LibraryStore& s) { s.tracks["b"].edit.title = std::string("Typed Title"); });
    ASSERT_EQ(w.stored(w.b)->edit.title, std::optional<std::string>("Typed Title"));
    w.choose("menu.track", "menu.item.reloadTag");
    EXPECT_FALSE(w.stored(w.b)->edit.title);

    std::vector<fs::path> revealed;
    FileRevealer::set([&](const std::vector<fs::path>& files) { revealed = files; });
    w.choose("menu.track", "menu.item.showInFinder");
    FileRevealer::set({});
    EXPECT_EQ(revealed, std::vector<fs::path>{w.b});

    // Relocation is for a missing file only: it asks for the file's new place.
    EXPECT_FALSE(w.enabled("menu.track", "menu.item.relocate"));
    w.select({w.e});
    const size_t panels = w.s.script.panels().size();
    w.choose("menu.track", "menu.item.relocate");
    EXPECT_EQ(w.s.script.panels().size(), panels + 1);
    w.model().setNotice(std::nullopt);
    w.choose("menu.track", "menu.item.autoRelocate");
    EXPECT_FALSE(w.notice().empty());  // searched, and said what it found

    // Remove from Collection asks first; OK removes the track from the collection.
    w.select({w.c});
    w.s.script.answerButton(0);
    w.choose("menu.track", "menu.item.removeFromCollection");
    ASSERT_NE(w.stored(w.c), nullptr);
    EXPECT_FALSE(w.stored(w.c)->inCollection);

    // Import to Collection is for rows from outside it (a folder's, a recording's): every row
    // here is in it.
    EXPECT_FALSE(w.enabled("menu.track", "menu.item.importToCollection"));
}

TEST(LibraryMenusWindow, EachPlaylistMenuItemReachesItsAction) {
    Window w;
    // Renumber stores the shown order: the playlist sorted by title becomes a, b, d.
    w.show(BrowserSource::playlist("p"), 3);
    BrowserQuery q = w.main().query();
    q.sortColumn = LibraryColumn::title;
    w.main().setQuery(q);
    w.waitFor([&] { return w.main().rows().size() == 3 && w.main().rows().front().track().url == w.a &&
                           w.main().rows().back().track().url == w.d; });
    w.choose("menu.playlist", "menu.item.renumberTrackOrder");
    EXPECT_EQ(w.model().library().store().node("p")->trackIDs, (std::vector<std::string>{"a", "b", "d"}));

    // Both exports write the file the user names: the text a header and a line per track, the
    // M3U8 list the files.
    for (const auto& [item, name] : {std::pair{"menu.item.exportTxt", "p.txt"}, std::pair{"menu.item.exportM3u8", "p.m3u8"}}) {
        const fs::path file = w.s.h.home.path() / name;
        w.s.script.answerFiles({file.string()});
        w.choose("menu.playlist", item);
        w.waitFor([&] { return fs::exists(file); });
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::string(name) == "p.m3u8") EXPECT_NE(text.find("b.wav"), std::string::npos) << text;
        else EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 3) << text;
    }

    // Import asks for a file.
    const size_t panels = w.s.script.panels().size();
    w.choose("menu.playlist", "menu.item.importPlaylist");
    EXPECT_EQ(w.s.script.panels().size(), panels + 1);

    // New Playlist goes right after the shown one; New Smart Playlist opens its editor.
    w.choose("menu.playlist", "menu.item.newPlaylist");
    ASSERT_EQ(w.model().library().store().playlists.size(), 3u);
    EXPECT_EQ(w.model().library().store().playlists[1].name, L("playlist.untitled"));
    w.s.script.answerSmartPlaylist([](SmartPlaylistEditor&) { return true; });
    w.choose("menu.playlist", "menu.item.newSmartPlaylist");
    const auto& top = w.model().library().store().playlists;
    EXPECT_TRUE(std::any_of(top.begin(), top.end(), [](const PlaylistNode& n) { return n.kind == PlaylistNode::Kind::smart; }));

    // In the shown folder: Sort Items orders its children, New Folder goes inside it.
    w.show(BrowserSource::playlist("f"), 0);
    w.choose("menu.playlist", "menu.item.sortItems");
    const auto& children = *w.model().library().store().node("f")->children;
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].name, "Alpha");
    w.choose("menu.playlist", "menu.item.newFolder");
    EXPECT_EQ(w.model().library().store().node("f")->children->size(), 3u);

    // Delete Playlist asks first; OK deletes the shown node.
    w.show(BrowserSource::playlist("p"), 3);
    w.s.script.answerButton(0);
    w.choose("menu.playlist", "menu.item.deletePlaylist");
    EXPECT_EQ(w.model().library().store().node("p"), nullptr);
}

TEST(LibraryMenusWindow, QuittingWithAutoExportOnWritesTheCollectionXML) {
    Window w;
    const fs::path folder = w.s.h.home.path() / "xml out";
    fs::create_directories(folder);
    w.s.h.defaults().set(CollectionAutoExport::enableKey, true);
    w.s.h.defaults().set(CollectionAutoExport::directoryKey, folder.string());
    EXPECT_TRUE(w.s.shell->requestQuit());
    w.s.shell->terminate();
    const auto read = CratelineLibrary::load(folder / CollectionAutoExport::fileName);
    ASSERT_TRUE(read);
    std::set<fs::path> files;
    for (const auto& [id, t] : read->tracks)
        if (t.url) files.insert(*t.url);
    EXPECT_TRUE(files.count(w.a) && files.count(w.b) && files.count(w.c)) << files.size();
    EXPECT_FALSE(files.count(w.d));  // outside the collection
    ASSERT_FALSE(read->playlists.empty());
}

}  // namespace
}  // namespace library_menus_window_test
}  // namespace sorvane
