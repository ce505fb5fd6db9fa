// The library panels in the real browser panel, the way a user reaches them: the INFO, MY TAG and
// PALETTE panels beside the track table, the playlist search in the sidebar, the Track and
// Playlist menus of the window, and the collection export at quit.
#include <gtest/gtest.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "app/app_harness.h"
#include "app/browser/browser_panel.h"
#include "app/browser/browser_widgets.h"
#include "app/library_panels/my_tag_panel.h"
#include "app/library_panels/playlist_palette.h"
#include "app/library_panels/track_info_editor.h"
#include "app/mixer_views/controls.h"
#include "app/shell/app_menus.h"
#include "app/shell/probes.h"
#include "library/interchange/collection_auto_export.h"
#include "library/interchange/crateline_library.h"
#include "library/store/library_store_file.h"
#include "model/app/file_revealer.h"
#include "model/app/ui_text.h"
#include "model/browser/library_palettes.h"
#include "model/library/library_controller.h"

namespace sorvane {
namespace library_panels_view_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;
using P = LibraryController::Panel;

struct Fixture {
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPanel> panel;
    fs::path a, b, c;

    Fixture() {
        application();
        LayoutCheck::setEnabledForTesting(true);
        a = h.addTrack("a.wav", 2);
        b = h.addTrack("b.wav", 2);
        c = h.addTrack("c.wav", 2);
        model = &h.start();
        LibraryStore store;
        for (const auto& [id, file] : {std::pair{"a", a}, std::pair{"b", b}, std::pair{"c", c}}) {
            StoredTrack s;
            s.id = id;
            s.path = file.string();
            s.inCollection = true;
            store.tracks[id] = s;
        }
        store.playlists.push_back(PlaylistNode("Warm Up House", PlaylistNode::Kind::playlist, {"a", "b"}, std::nullopt, "p"));
        PlaylistNode folder("Peak", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
        folder.children = {PlaylistNode("house peak", PlaylistNode::Kind::playlist, {"c"}, std::nullopt, "q")};
        store.playlists.push_back(folder);
        model->library().setStore(store);
        model->setTracks({trackAt(a), trackAt(b), trackAt(c)});
        panel = std::make_unique<BrowserPanel>(*model, nullptr, BrowserPane::Seams{&h.clock, &builds});
        panel->resize(1400, 520);
        panel->show();
        settle();
    }
    ~Fixture() { LayoutCheck::setEnabledForTesting(std::nullopt); }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            h.clock.advance(BrowserPane::debounceSeconds);
            while (builds.runOne()) {}
            h.drain();
        }
    }
    void select(const std::vector<fs::path>& files) {
        std::set<std::string> ids;
        for (const auto& r : panel->mainPane().rows())
            for (const auto& f : files)
                if (r.track().url == f) ids.insert(r.id);
        panel->mainPane().setSelection(ids);
        settle();
    }
    const TrackEdit& edit(const fs::path& f) { return model->library().stored(f)->edit; }
};

void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(field, &del);
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
    }
}

// The whole text in one key press, as an input method delivers it.
void typeOnce(QLineEdit* field, const QString& text) {
    field->setFocus();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
}

void pressReturn(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

bool dropOn(QWidget* target, const QMimeData& mime, QPoint at = {20, 20}) {
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QString probe(const QString& name) {
    const auto probes = ProbeRegistry::shared().probes();
    const auto it = probes.find(name);
    return it == probes.end() || !it->second.text ? QStringLiteral("<none>") : it->second.text();
}

TEST(LibraryPanelsRoad, TheInfoEditorSavesTitleArtistAndRatingIntoTheTableAndTheFile) {
    Fixture f;
    f.model->library().setPanelShown(P::info, true);
    f.settle();
    TrackInfoEditor* info = f.panel->info();
    ASSERT_TRUE(info->isVisible());
    EXPECT_TRUE(info->emptyText()->isVisible());
    f.select({f.b});
    ASSERT_TRUE(info->content()->isVisible());
    EXPECT_EQ(info->field(0)->text(), QStringLiteral("b"));
    EXPECT_EQ(probe("infoSave"), QStringLiteral("disabled"));
    typeInto(info->field(0), QStringLiteral("Night Drive"));
    typeInto(info->field(1), QStringLiteral("Some Artist"));
    EXPECT_EQ(probe("infoField.library.col.title"), QStringLiteral("Night Drive"));
    EXPECT_EQ(probe("infoSave"), QString());
    info->saveButton()->click();
    // Rating: the fourth star.
    info->stars()->set(info->stars()->clicked(3 * 14 + 5));
    f.settle();
    EXPECT_EQ(f.edit(f.b).title, "Night Drive");
    EXPECT_EQ(f.edit(f.b).artist, "Some Artist");
    EXPECT_EQ(f.edit(f.b).rating, 4);
    // The table's row shows the new texts.
    const auto& rows = f.panel->mainPane().rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const BrowserRow& r) { return r.track().url == f.b; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->record().title, "Night Drive");
    EXPECT_EQ(row->record().rating, 4);
    // And the library file holds them once written.
    f.model->library().flush();
    const auto onDisk = LibraryStoreFile::load(f.model->library().directory()).first;
    EXPECT_EQ(onDisk.tracks.at("b").edit.title, "Night Drive");
    EXPECT_EQ(onDisk.tracks.at("b").edit.rating, 4);
    // Return saves the comment typed for the file shown.
    typeInto(info->field(4), QStringLiteral("late"));
    pressReturn(info->field(4));
    EXPECT_EQ(f.edit(f.b).comment, "late");
    EXPECT_EQ(probe("infoReload"), QString());
}

TEST(LibraryPanelsRoad, AMyTagIsMadeTicksTwoTracksAndFiltersTheList) {
    Fixture f;
    f.model->library().setPanelShown(P::myTag, true);
    f.settle();
    MyTagPanel* panel = f.panel->myTags();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->header()->text(), ui("mytag.selectTrack"));
    const std::string category = f.model->library().store().myTagCategories.front().id;
    // The category's "+": a name asked for, the tag added at its end.
    f.h.prompter.answerText(true, "Sunrise");
    QTreeWidgetItem* cat = panel->categoryItem(category);
    ASSERT_NE(cat, nullptr);
    emit panel->tree()->itemClicked(cat, 1);
    f.settle();
    const auto& tags = f.model->library().store().myTagCategories.front().tags;
    ASSERT_EQ(tags.back().name, "Sunrise");
    const std::string sunrise = tags.back().id;
    f.select({f.a, f.c});
    EXPECT_EQ(panel->header()->text(), ui("mytag.forTracks", {int64_t(2)}));
    QTreeWidgetItem* item = panel->tagItem(sunrise);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->flags() & Qt::ItemIsEnabled);
    item->setCheckState(0, Qt::Checked);
    f.settle();
    EXPECT_EQ(panel->tagItem(sunrise)->checkState(0), Qt::Checked);
    // Filtering the main list by the tag leaves the two tagged tracks.
    BrowserQuery q = f.panel->mainPane().query();
    q.trackFilter.myTags = {sunrise};
    f.panel->mainPane().setQuery(q);
    f.settle();
    std::set<fs::path> shown;
    for (const auto& r : f.panel->mainPane().rows()) shown.insert(r.track().url);
    EXPECT_EQ(shown, (std::set<fs::path>{f.a, f.c}));
}

TEST(LibraryPanelsRoad, FilesDroppedOnAPaletteSlotMakeItsListAndADoubleClickPlaysFromIt) {
    Fixture f;
    f.model->library().setPanelShown(P::palette, true);
    f.settle();
    PlaylistPalette* palette = f.panel->palette();
    ASSERT_TRUE(palette->isVisible());
    ASSERT_EQ(palette->lists().size(), 4u);
    PaletteListView* second = palette->lists()[1];
    EXPECT_EQ(second->title()->text(), ui("palette.blank"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(f.c.string())),
                   QUrl::fromLocalFile(QString::fromStdString(f.a.string()))});
    ASSERT_TRUE(dropOn(second->rows()->viewport(), files));
    f.settle();
    EXPECT_EQ(second->title()->text(), ui("playlist.untitled"));
    ASSERT_GE(second->rows()->count(), 1);
    const fs::path first = second->rows()->item(0)->data(PaletteRows::urlRole).toString().toStdString();
    emit second->rows()->itemDoubleClicked(second->rows()->item(0));
    f.h.drain();
    ASSERT_TRUE(f.model->decks()[0].track);
    EXPECT_EQ(f.model->decks()[0].track->url, first);

    // A playlist assigned from the slot menu; the title dragged onto another title moves it.
    QMenu* menu = palette->lists()[0]->buildMenu(palette);
    QMenu* assign = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == ui("palette.assign")) assign = a->menu();
    ASSERT_NE(assign, nullptr);
    QAction* warm = nullptr;
    for (QAction* a : assign->actions())
        if (a->text() == QStringLiteral("Warm Up House")) warm = a;
    ASSERT_NE(warm, nullptr);
    warm->trigger();
    f.settle();
    EXPECT_EQ(palette->lists()[0]->title()->text(), QStringLiteral("Warm Up House"));
    QMimeData slot;
    slot.setText(QString::fromStdString(PaletteSlotDrag{0}.text()));
    ASSERT_TRUE(dropOn(palette->lists()[2]->title(), slot, {5, 5}));
    f.settle();
    EXPECT_EQ(palette->lists()[2]->title()->text(), QStringLiteral("Warm Up House"));
    // Bank 2 shows slots 4 to 7, its button lit.
    palette->bankButton(1)->click();
    f.settle();
    EXPECT_TRUE(palette->bankButton(1)->active());
    EXPECT_EQ(palette->lists()[0]->list().slot(), 4);
    // The tag list takes files and counts them.
    ASSERT_TRUE(dropOn(palette->tagList()->rows()->viewport(), files));
    f.settle();
    EXPECT_EQ(palette->tagList()->count()->text(), QStringLiteral("2/100"));
}

TEST(LibraryPanelsRoad, ThePlaylistSearchShowsMatchesAtAnyDepth) {
    Fixture f;
    f.model->library().setPlaylistSearch(std::string());
    f.settle();
    auto* field = f.panel->tree()->findChild<QLineEdit*>(QStringLiteral("playlistSearch"));
    ASSERT_NE(field, nullptr);
    typeOnce(field, QStringLiteral("HOUSE peak"));
    f.settle();
    const auto shown = f.model->library().playlistsShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "house peak");
    field = f.panel->tree()->findChild<QLineEdit*>(QStringLiteral("playlistSearch"));
    ASSERT_NE(field, nullptr);
    QAction* close = field->findChild<QAction*>(QStringLiteral("playlistSearchClose"));
    ASSERT_NE(close, nullptr);
    close->trigger();
    f.settle();
    EXPECT_FALSE(f.model->library().playlistSearch());
    EXPECT_EQ(f.model->library().playlistsShown().size(), 2u);
}

}  // namespace
}  // namespace library_panels_view_test
}  // namespace sorvane
