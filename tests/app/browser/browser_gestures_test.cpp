#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <cstdlib>

#include "app/browser/browser_panel.h"
#include "app/browser/browser_widgets.h"
#include "app/mixer_views/track_info.h"
#include "app/track_list/track_table.h"
#include "model/browser/track_context_menu.h"
#include "app/app_harness.h"
#include "library/browse/library_protection.h"
#include "platform/json.h"

namespace sorvane {
namespace browser_gestures_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

struct Fixture {
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPanel> panel;
    fs::path a, b;

    Fixture() {
        application();
        a = h.addTrack("a.wav", 2);
        b = h.addTrack("b.wav", 2);
        model = &h.start();
        LibraryStore store;
        for (const auto& [id, file] : {std::pair{"a", a}, std::pair{"b", b}}) {
            StoredTrack s;
            s.id = id;
            s.path = file.string();
            s.inCollection = true;
            store.tracks[id] = s;
        }
        store.playlists.push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {"a"}, std::nullopt, "p"));
        store.playlists.push_back(PlaylistNode("S", PlaylistNode::Kind::smart, {}, SmartPlaylist(), "s"));
        model->library().setStore(store);
        model->setTracks({trackAt(a), trackAt(b)});
        panel = std::make_unique<BrowserPanel>(*model, nullptr, BrowserPane::Seams{&h.clock, &builds});
        panel->resize(1100, 420);
        panel->show();
        settle();
    }
    void settle() {
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
    }
};

// Drags files over a widget and drops them; answers whether the drop was taken.
bool dropFiles(QWidget* target, const std::vector<fs::path>& files, Qt::DropActions offered, QPoint at = {10, 10}) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    mime.setUrls(urls);
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() && (drop.dropAction() == Qt::CopyAction || drop.dropAction() == Qt::LinkAction);
}

TEST(DeckDropTargetTest, AFileDroppedOnDeckTwoJoinsTheCollectionWithoutPlaying) {
    Fixture f;
    const fs::path outside = f.h.addTrack("outside.wav", 2);
    TrackInfo deck2(*f.model, 2);
    // A move from a file manager is never accepted: the file must not be deleted there.
    EXPECT_FALSE(dropFiles(&deck2, {outside}, Qt::MoveAction));
    EXPECT_EQ(f.model->library().stored(outside), nullptr);
    EXPECT_TRUE(dropFiles(&deck2, {outside}, Qt::CopyAction | Qt::MoveAction));
    f.h.drain();
    ASSERT_EQ(f.h.engine->loads.size(), 1u);
    EXPECT_EQ(f.h.engine->loads[0].deck, 2);
    EXPECT_EQ(f.h.engine->loads[0].url, outside);
    EXPECT_NE(f.model->library().stored(outside), nullptr);
    EXPECT_FALSE(f.model->engine().snapshot(2).playing);
    EXPECT_EQ(f.h.engine->count(CommandKind::playPause, 2), 0u);
}

TEST(BrowserGesturesTest, DropsOnTheListReportWhatHappened) {
    Fixture f;
    const fs::path outside = f.h.addTrack("new.wav", 2);
    TrackTable* list = f.panel->trackList();
    f.panel->mainPane().setSource(BrowserSource::playlist("s"));
    f.settle();
    EXPECT_FALSE(dropFiles(list->viewport(), {outside}, Qt::CopyAction));
    f.panel->mainPane().setSource(BrowserSource::playlist("p"));
    f.settle();
    EXPECT_TRUE(dropFiles(list->viewport(), {outside}, Qt::CopyAction));
    f.h.drain();
    // Dropped on the first row: it goes before that row.
    EXPECT_EQ(f.model->library().urls("p"), (std::vector<fs::path>{outside, f.a}));
}

TEST(BrowserGesturesTest, MenusOfTheListAndTheTree) {
    Fixture f;
    TrackTable* list = f.panel->trackList();
    f.panel->mainPane().setSelection({f.b.string()});
    std::unique_ptr<QMenu> menu(TrackListGestures::menuFrom(
        TrackContextMenu::build(*f.model, f.panel->mainPane(), f.panel->mainPane().selection()), list));
    QStringList titles;
    for (QAction* a : menu->actions()) titles << a->text();
    EXPECT_TRUE(titles.contains(QString::fromStdString(L("library.loadTo", {std::string("1")}))));
    EXPECT_TRUE(titles.contains(QString::fromStdString(L("library.removeFromCollection"))));

    if (const char* dir = std::getenv("SORVANE_SHOT_DIR")) {
        // Pictures of the track menu and the tree, to look at.
        menu->popup(QPoint(0, 0));
        f.h.events();
        menu->grab().save(QString::fromUtf8(dir) + "/track-context-menu.png");
        menu->hide();
        f.panel->grab().save(QString::fromUtf8(dir) + "/browser-tree.png");
    }

    BrowserTree* tree = f.panel->tree();
    std::unique_ptr<QMenu> rowMenu(tree->contextMenuFor(tree->itemFor(BrowserSource::playlist("p"))));
    ASSERT_NE(rowMenu, nullptr);
    titles.clear();
    for (QAction* a : rowMenu->actions()) titles << a->text();
    EXPECT_TRUE(titles.contains(QString::fromStdString(L("playlist.export"))));
    EXPECT_EQ(tree->contextMenuFor(tree->itemFor(BrowserSource::collection())), nullptr);

    // Files dropped on the collection row are imported; under protection the row refuses them.
    const fs::path outside = f.h.addTrack("dropped.wav", 2);
    QTreeWidgetItem* collection = tree->itemFor(BrowserSource::collection());
    const QPoint at = tree->visualItemRect(collection).center();
    f.h.defaults().set(LibraryProtection21BB::key, true);
    EXPECT_FALSE(dropFiles(tree->viewport(), {outside}, Qt::CopyAction, at));
    f.h.defaults().set(LibraryProtection21BB::key, false);
    EXPECT_TRUE(dropFiles(tree->viewport(), {outside}, Qt::CopyAction, at));
    f.h.drain();
    EXPECT_NE(f.model->library().stored(outside), nullptr);
}

}  // namespace
}  // namespace browser_gestures_test
}  // namespace sorvane
