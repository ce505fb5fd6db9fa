#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyleHints>
#include <QUrl>

#include <cstdlib>
#include <functional>

#include "app/browser/browser_panel.h"
#include "app/browser/browser_widgets.h"
#include "app/deck_views/compact_deck.h"
#include "app/deck_views/deck_load_buttons.h"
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

// Drags a payload over a widget and drops it; answers whether the drop was taken.
bool dropMime(QWidget* target, const QMimeData& mime, Qt::DropActions offered, QPoint at = {10, 10}) {
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() && (drop.dropAction() == Qt::CopyAction || drop.dropAction() == Qt::LinkAction);
}

bool dropFiles(QWidget* target, const std::vector<fs::path>& files, Qt::DropActions offered, QPoint at = {10, 10}) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    mime.setUrls(urls);
    return dropMime(target, mime, offered, at);
}

void mouseAt(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A single click: a press and a release, as the desktop delivers them.
void click(QWidget* w, QPoint at) {
    mouseAt(w, QEvent::MouseButtonPress, at);
    mouseAt(w, QEvent::MouseButtonRelease, at);
}

// Keys typed as a user looking for shortcuts would, to whatever has the keyboard.
void typeKeys(QWidget* target, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.toLower().unicode() - 'a'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_A + (c.toLower().unicode() - 'a'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &up);
    }
}

// Lets real time pass while events run, until `done` holds or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A short double-click interval of the desktop for the test's length, so its real waits stay short.
struct QuickDoubleClick {
    int before = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QuickDoubleClick() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(60); }
    ~QuickDoubleClick() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(before); }
};

int columnOf(std::string_view id) {
    for (size_t i = 0; i < TrackColumns::count; ++i)
        if (TrackColumns::all()[i].id == id) return int(i);
    return -1;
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

TEST(InlineEditTest, TheTitleEditorOpensOnlyForASecondClickAndEndsWithAnyClickOutsideIt) {
    Fixture f;
    QuickDoubleClick quick;
    TrackInfo deck(*f.model, 1);
    deck.resize(420, 160);
    deck.show();
    TrackTable* list = f.panel->trackList();
    BrowserPane& pane = f.panel->mainPane();
    ASSERT_FALSE(pane.rows().empty());
    const BrowserRow row = pane.rows()[0];
    const fs::path file = row.track().url;
    const QPoint title = list->visualRect(list->rows()->index(0, columnOf("title"))).center();
    QPushButton* loadToDeck1 = f.panel->loadButtons()->buttons().at(0);
    auto storedTitle = [&]() -> std::optional<std::string> {
        const StoredTrack* s = f.model->library().stored(file);
        return s ? s->edit.title : std::nullopt;
    };
    // A second click on the selected row, apart from the first by more than the desktop's
    // double-click interval; the editor comes after its delay.
    auto openEditor = [&] {
        waitFor([] { return false; }, 100);
        click(list->viewport(), title);
        EXPECT_TRUE(list->editPending());
        EXPECT_EQ(list->editor(), nullptr);  // not yet: a second click would make it a load
        return waitFor([&] { return list->editor() != nullptr; }, 3000);
    };

    const std::optional<std::string> before = storedTitle();
    ASSERT_NE(before, std::optional<std::string>("Harbour Lights"));

    // The click that selects the row and a quick click after it ask for nothing: that pair is
    // no second click, however the desktop counted it.
    click(list->viewport(), title);
    EXPECT_EQ(pane.selection(), (std::set<std::string>{row.id}));
    click(list->viewport(), title);
    EXPECT_FALSE(list->editPending());
    waitFor([] { return false; }, 2 * list->editDelayMs());
    EXPECT_EQ(list->editor(), nullptr);

    // A click on the deck (which takes no focus) ends the edit; keys typed afterwards rename nothing.
    ASSERT_TRUE(openEditor());
    EXPECT_EQ(pane.editingCell(), (InlineCellID{row.id, LibraryColumn::title}));
    click(&deck, QPoint(200, 80));
    EXPECT_EQ(list->editor(), nullptr);
    EXPECT_FALSE(pane.editingCell());
    typeKeys(QApplication::focusWidget() ? QApplication::focusWidget() : list, QStringLiteral("qlm"));
    typeKeys(list, QStringLiteral("qlm"));
    f.h.drain();
    EXPECT_EQ(storedTitle(), before);

    // What was typed before the click outside is kept, as a loss of focus keeps it; the click
    // on "Load to Deck 1" then loads as usual.
    ASSERT_TRUE(openEditor());
    QPointer<QLineEdit> field = qobject_cast<QLineEdit*>(list->editor());
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("Harbour Lights"));
    click(loadToDeck1, loadToDeck1->rect().center());
    EXPECT_EQ(list->editor(), nullptr);
    f.h.drain();
    EXPECT_EQ(storedTitle(), std::optional<std::string>("Harbour Lights"));
    ASSERT_FALSE(f.h.engine->loads.empty());
    EXPECT_EQ(f.h.engine->loads.back().deck, 1);

    // A click elsewhere while the edit waits drops it: no editor opens behind the user's back
    // and the keys that follow go where they were going.
    waitFor([] { return false; }, 100);
    click(list->viewport(), title);
    ASSERT_TRUE(list->editPending());
    click(loadToDeck1, loadToDeck1->rect().center());
    EXPECT_FALSE(list->editPending());
    waitFor([] { return false; }, 2 * list->editDelayMs());
    EXPECT_EQ(list->editor(), nullptr);
    typeKeys(list, QStringLiteral("xyz"));
    f.h.drain();
    EXPECT_EQ(storedTitle(), std::optional<std::string>("Harbour Lights"));
}

TEST(BrowserGesturesTest, RowsDragOutAsTheirFilesOntoDecksAndPlaylists) {
    Fixture f;
    TrackTable* list = f.panel->trackList();
    BrowserPane& pane = f.panel->mainPane();
    std::vector<std::unique_ptr<QMimeData>> dragged;
    list->setDragRunner([&](QMimeData* mime) { dragged.emplace_back(mime); });
    auto rowOf = [&](const fs::path& file) {
        for (size_t i = 0; i < pane.rows().size(); ++i)
            if (pane.rows()[i].track().url == file) return int(i);
        return -1;
    };
    const int rowB = rowOf(f.b);
    ASSERT_GE(rowB, 0);
    EXPECT_TRUE(list->rows()->flags(list->rows()->index(rowB, 0)) & Qt::ItemIsDragEnabled);

    // A press on a row and a move across the other row drags that row; the selection does not grow.
    const QPoint from = list->visualRect(list->rows()->index(rowB, columnOf("title"))).center();
    const QPoint across = list->visualRect(list->rows()->index(rowB == 0 ? 1 : 0, columnOf("title"))).center();
    mouseAt(list->viewport(), QEvent::MouseButtonPress, from);
    mouseAt(list->viewport(), QEvent::MouseMove, from + QPoint(1, 0));
    mouseAt(list->viewport(), QEvent::MouseMove, across);
    mouseAt(list->viewport(), QEvent::MouseButtonRelease, across);
    ASSERT_EQ(dragged.size(), 1u);
    ASSERT_TRUE(dragged[0]->hasUrls());
    EXPECT_EQ(dragged[0]->urls(), (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(f.b.string()))}));
    EXPECT_EQ(pane.selection(), (std::set<std::string>{pane.rows()[size_t(rowB)].id}));
    const QMimeData& payload = *dragged[0];

    // Onto a deck's track information and onto a compact deck: each loads it there, not playing.
    TrackInfo deck2(*f.model, 2);
    EXPECT_TRUE(dropMime(&deck2, payload, Qt::CopyAction | Qt::LinkAction));
    CompactDeck deck3(*f.model, 3, false);
    EXPECT_TRUE(dropMime(&deck3, payload, Qt::CopyAction | Qt::LinkAction));
    f.h.drain();
    ASSERT_EQ(f.h.engine->loads.size(), 2u);
    EXPECT_EQ(f.h.engine->loads[0].deck, 2);
    EXPECT_EQ(f.h.engine->loads[0].url, f.b);
    EXPECT_EQ(f.h.engine->loads[1].deck, 3);
    EXPECT_EQ(f.h.engine->count(CommandKind::playPause, 2), 0u);

    // Onto a playlist of the sidebar: it joins the playlist.
    BrowserTree* tree = f.panel->tree();
    const QPoint playlist = tree->visualItemRect(tree->itemFor(BrowserSource::playlist("p"))).center();
    EXPECT_TRUE(dropMime(tree->viewport(), payload, Qt::CopyAction | Qt::LinkAction, playlist));
    f.h.drain();
    EXPECT_EQ(f.model->library().urls("p"), (std::vector<fs::path>{f.a, f.b}));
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
