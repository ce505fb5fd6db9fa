#include <gtest/gtest.h>

#include <QPushButton>

#include <QApplication>
#include <QScrollBar>
#include <QStyleFactory>
#include <QMouseEvent>

#include <cstdlib>

#include "app/browser/browser_panel.h"
#include "app/deck_views/deck_load_buttons.h"
#include "app/browser/browser_widgets.h"
#include "app/shell/theme.h"
#include "app/track_list/track_table.h"
#include "model/model_harness.h"
#include "app/own_application.h"

namespace sorvane {
namespace browser_panel_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

using App = OwnApplication;

struct PanelFixture {
    App app;
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPanel> panel;
    std::vector<fs::path> files;

    PanelFixture() {
        model = &h.start();
        LibraryStore store;
        std::vector<LibraryTrack> tracks;
        const char* titles[] = {"Velvet Echo", "Midnight Rain", "Deep Shadow", "Golden Hour (Extended Mix)"};
        for (int i = 0; i < 4; ++i) {
            files.push_back(h.addTrack("track" + std::to_string(i) + ".wav", 2, 120 + i));
            StoredTrack s;
            s.id = "t" + std::to_string(i);
            s.path = files.back().string();
            s.inCollection = true;
            store.tracks[s.id] = s;
            LibraryTrack t = trackAt(files.back());
            t.tagTitle = titles[i];
            t.artist = i % 2 ? "Nora Vogel" : "Ezra Lind";
            tracks.push_back(t);
        }
        PlaylistNode folder("Sets", PlaylistNode::Kind::folder, {}, std::nullopt, "sets");
        folder.children->push_back(
            PlaylistNode("Warm-up", PlaylistNode::Kind::playlist, {"t2", "t0"}, std::nullopt, "warm"));
        store.playlists.push_back(folder);
        store.playlists.push_back(PlaylistNode("Peak", PlaylistNode::Kind::playlist, {"t3"}, std::nullopt, "peak"));
        store.histories.push_back({"2024-01-05", {{"t1", 1}}});
        model->library().setStore(store);
        model->setTracks(tracks);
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
    // Saves a picture of the panel when SORVANE_SHOT_DIR names a folder.
    void shot(const char* name) {
        if (const char* dir = std::getenv("SORVANE_SHOT_DIR")) {
            panel->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
        }
    }
};

TEST(BrowserPanelTest, APlaylistChosenInTheTreeListsItsRowsAndADoubleClickLoadsTheFreeDeck) {
    PanelFixture f;
    EXPECT_EQ(f.panel->mainPane().rows().size(), 4u);
    BrowserTree* tree = f.panel->tree();
    // Open the folder the playlist lives in; the open state is the model's.
    QTreeWidgetItem* folder = tree->itemFor(BrowserSource::playlist("sets"));
    ASSERT_NE(folder, nullptr);
    folder->setExpanded(true);
    EXPECT_TRUE(f.model->browser().folders().isOpen("p:sets"));
    QTreeWidgetItem* warm = tree->itemFor(BrowserSource::playlist("warm"));
    ASSERT_NE(warm, nullptr);
    tree->setCurrentItem(warm);
    EXPECT_EQ(f.panel->mainPane().source(), BrowserSource::playlist("warm"));
    f.settle();
    const auto& rows = f.panel->mainPane().rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].record().title, "Deep Shadow");
    EXPECT_FALSE(f.panel->mainPane().status().text.empty());  // a playlist shows its count and time

    f.panel->toolbar()->searchBox()->field()->setText("deep");
    emit f.panel->toolbar()->searchBox()->field()->textEdited("deep");
    f.settle();
    f.shot("browser-playlist-search");
    EXPECT_EQ(f.panel->mainPane().rows().size(), 1u);
    EXPECT_TRUE(f.panel->toolbar()->searchBox()->clearButton()->isVisible());

    TrackTable* list = f.panel->trackList();
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    const QPointF at = cell.center();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                      QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &e);
    }
    f.h.drain();
    ASSERT_EQ(f.h.engine->loads.size(), 1u);
    EXPECT_EQ(f.h.engine->loads[0].deck, 1);
    EXPECT_EQ(f.h.engine->loads[0].url, f.files[2]);

    // The deck load buttons beside the toolbar load the selected row too.
    const auto buttons = f.panel->loadButtons()->buttons();
    ASSERT_GE(buttons.size(), 2u);
    buttons[1]->click();
    f.h.drain();
    ASSERT_EQ(f.h.engine->loads.size(), 2u);
    EXPECT_EQ(f.h.engine->loads[1].deck, 2);
    EXPECT_EQ(f.h.engine->loads[1].url, f.files[2]);
}

TEST(BrowserPanelTest, TreeRowsFollowTheStoreAndClearingTheSelectionListsTheCollection) {
    PanelFixture f;
    BrowserTree* tree = f.panel->tree();
    EXPECT_NE(tree->itemFor(BrowserSource::history("2024-01-05")), nullptr);  // under a closed year
    EXPECT_EQ(tree->itemFor(BrowserSource::playlist("warm"))->isHidden(), false);
    tree->setCurrentItem(tree->itemFor(BrowserSource::playlist("peak")));
    EXPECT_EQ(f.panel->mainPane().source(), BrowserSource::playlist("peak"));
    tree->clearSelection();
    EXPECT_EQ(f.panel->mainPane().source(), BrowserSource::collection());
    // Writing the open state the tree already shows publishes nothing.
    int changes = 0;
    QObject::connect(&f.model->browser(), &BrowserLinks::foldersChanged, [&] { ++changes; });
    tree->itemFor(BrowserSource::playlist("sets"))->setExpanded(false);
    EXPECT_EQ(changes, 0);
}

TEST(BrowserPanelTest, TheRowOfListsScrollsSidewaysInsteadOfOverlapping) {
    PanelFixture f;
    f.panel->resize(700, 300);
    f.h.events();
    QScrollArea* row = f.panel->listRow();
    EXPECT_GE(f.panel->trackList()->width(), f.panel->trackList()->minimumWidth());
    EXPECT_EQ(f.panel->tree()->width(), BrowserPanel::treeWidth);
    EXPECT_GE(row->widget()->width(), f.panel->trackList()->minimumWidth());
    f.panel->resize(1400, 420);
    f.h.events();
    f.panel->tree()->itemFor(BrowserSource::playlist("sets"))->setExpanded(true);
    f.panel->tree()->itemFor(BrowserSource::treeFolder("h:y2024"))->setExpanded(true);
    f.panel->tree()->itemFor(BrowserSource::treeFolder("h:m2024-01"))->setExpanded(true);
    f.h.events();
    f.shot("browser-collection");
}

// Qt's warnings while a block runs (the process's handler is put back afterwards).
struct QtWarnings {
    static inline QStringList* seen = nullptr;
    QStringList lines;
    QtMessageHandler before;
    QtWarnings() : before(qInstallMessageHandler(&QtWarnings::take)) { seen = &lines; }
    ~QtWarnings() {
        qInstallMessageHandler(before);
        seen = nullptr;
    }
    static void take(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (seen) seen->push_back(text);
    }
};

TEST(BrowserPanelTest, TheSidebarToolbarAndTableScaleTheirPixelSizedFontsWithoutWarnings) {
    PanelFixture f;
    // The application's own font, sized in pixels as the window sets it.
    const QFont before = QApplication::font();
    QApplication::setFont(Theme::font(12));
    QtWarnings warnings;
    BrowserPanel panel(*f.model, nullptr, BrowserPane::Seams{&f.h.clock, &f.builds});
    panel.resize(1100, 420);
    panel.show();
    panel.tree()->itemFor(BrowserSource::playlist("sets"))->setExpanded(true);
    f.settle();
    panel.mainPane().setSelection({panel.mainPane().rows()[0].id});
    panel.refresh();
    f.settle();
    const QImage drawn = panel.grab().toImage();
    EXPECT_FALSE(drawn.isNull());
    for (const QString& line : warnings.lines) EXPECT_FALSE(line.contains(QStringLiteral("Point size"))) << line.toStdString();
    // The smaller texts are smaller than the list's own, in the same unit.
    const QFont base = panel.font();
    ASSERT_GT(base.pixelSize(), 0);
    const QFont small = Theme::scaled(base, 0.85, 9);
    EXPECT_GT(small.pixelSize(), 0);
    EXPECT_LT(small.pixelSize(), base.pixelSize());
    QFont points;
    points.setPointSizeF(12);
    EXPECT_DOUBLE_EQ(Theme::scaled(points, 0.5, 7).pointSizeF(), 7);
    QApplication::setFont(before);
}

TEST(SearchBoxTest, ColumnChoiceKeepsTheTextAndClearingKeepsTheColumn) {
    App app;
    BrowserPane pane(true);
    SearchBox box(pane);
    box.show();
    BrowserQuery q;
    q.search.text = "   ";
    pane.setQuery(q);
    EXPECT_FALSE(box.clearButton()->isVisible());  // spaces are no search
    q.search.text = "love";
    pane.setQuery(q);
    EXPECT_TRUE(box.clearButton()->isVisible());
    box.columnMenu()->menu()->actions()[3]->trigger();  // the artist column
    EXPECT_EQ(pane.query().search.text, "love");
    EXPECT_EQ(pane.query().search.column, LibraryColumn::artist);
    const QString placeholder = box.field()->placeholderText();
    box.clearButton()->click();
    EXPECT_EQ(pane.query().search.text, "");
    EXPECT_EQ(pane.query().search.column, LibraryColumn::artist);
    EXPECT_EQ(box.field()->placeholderText(), placeholder);
    box.columnMenu()->menu()->actions()[0]->trigger();  // all columns
    EXPECT_NE(box.field()->placeholderText(), placeholder);
}

}  // namespace
}  // namespace browser_panel_test
}  // namespace sorvane
