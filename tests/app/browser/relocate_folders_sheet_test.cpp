// The relocation-folders sheet over the library controller: its layout, the folder rows, the
// search places kept across a restart, and the relocation of every missing file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <cstdlib>

#include "app/browser/browser_panel.h"
#include "app/browser/browser_widgets.h"
#include "app/browser/relocate_folders_sheet.h"
#include "model/model_harness.h"
#include "model/browser/sidebar_actions.h"
#include "model/app/ui_text.h"
#include "app/own_application.h"

namespace sorvane {
namespace relocate_folders_sheet_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

struct SheetFixture {
    OwnApplication app;
    Harness h;
    AppModel* model = nullptr;

    SheetFixture() {
        model = &h.start();
        h.drain();
        model->library().setRelocateChoice(AutoRelocateFolderChoice{});
    }
    LibraryController& library() { return model->library(); }
    // A sheet shown as the panel shows it, settled.
    std::unique_ptr<RelocateFoldersSheet> open() {
        auto sheet = std::make_unique<RelocateFoldersSheet>(library());
        sheet->show();
        h.events();
        return sheet;
    }
    void addFolders(RelocateFoldersSheet& sheet, std::vector<std::string> folders) {
        h.prompter.answerFiles(std::move(folders));
        sheet.addButton()->click();
        h.drain();
    }
    std::vector<std::string> rowPaths(const RelocateFoldersSheet& sheet) {
        std::vector<std::string> out;
        for (const auto& r : sheet.rows()) out.push_back(r.path);
        return out;
    }
    // Saves a picture of the sheet when SORVANE_SHOT_DIR names a folder.
    void shot(QWidget& w, const char* name) {
        if (const char* dir = std::getenv("SORVANE_SHOT_DIR")) w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
};

TEST(RelocateFoldersSheet, AnEmptyListKeepsItsHeightAndNothingMissingDisablesTheSearch) {
    SheetFixture f;
    auto sheet = f.open();
    EXPECT_EQ(sheet->width(), RelocateFoldersSheet::sheetWidth);
    EXPECT_TRUE(sheet->rows().empty());
    EXPECT_GE(sheet->list()->height(), RelocateFoldersSheet::listMinHeight);
    EXPECT_FALSE(sheet->autoAllButton()->isEnabled());
    EXPECT_TRUE(sheet->doneButton()->isDefault());
    // The boxes show the stored choice.
    EXPECT_TRUE(sheet->musicBox()->isChecked());
    EXPECT_TRUE(sheet->moviesBox()->isChecked());
    EXPECT_TRUE(sheet->desktopBox()->isChecked());
    EXPECT_FALSE(sheet->userFoldersBox()->isChecked());
}

TEST(RelocateFoldersSheet, FolderRowsFollowTheLibraryElideLongPathsAndRemoveOnlyTheirOwn) {
    SheetFixture f;
    auto sheet = f.open();
    const std::string longPath =
        "/media/archive/Collections/Vinyl Rips/Deep House Classics 1994-2003/Disc Two/Remastered Edition/Extras";
    f.addFolders(*sheet, {longPath, "/srv/music/b", "/home/dj/c"});
    EXPECT_EQ(f.rowPaths(*sheet), (std::vector<std::string>{longPath, "/srv/music/b", "/home/dj/c"}));
    // A cancelled panel and a folder already listed change nothing.
    f.addFolders(*sheet, {});
    f.addFolders(*sheet, {"/srv/music/b"});
    EXPECT_EQ(f.library().store().relocateFolders.size(), 3u);
    f.h.events();
    f.shot(*sheet, "relocate-folders-sheet");

    // The long path is one line, shortened in the middle; its remove button stays in view.
    const auto& row = sheet->rows().front();
    const QString shown = row.label->text();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/media/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Extras"))) << shown.toStdString();
    QWidget* viewport = sheet->list()->viewport();
    const QRect button(row.remove->mapTo(viewport, QPoint(0, 0)), row.remove->size());
    EXPECT_TRUE(row.remove->isVisible());
    EXPECT_TRUE(viewport->rect().contains(button)) << button.x() << "," << button.width();

    // Removing the middle row removes that path; the others keep their order.
    sheet->rows()[1].remove->click();
    f.h.events();
    EXPECT_EQ(f.rowPaths(*sheet), (std::vector<std::string>{longPath, "/home/dj/c"}));
    EXPECT_EQ(f.library().store().relocateFolders, (std::vector<std::string>{longPath, "/home/dj/c"}));
}

TEST(RelocateFoldersSheet, ABoxTurnedOffStaysOffWhenReopenedAndAfterARestart) {
    SheetFixture f;
    {
        auto sheet = f.open();
        sheet->moviesBox()->click();
        sheet->userFoldersBox()->click();
        EXPECT_FALSE(f.library().relocateChoice().movies);
        EXPECT_TRUE(f.library().relocateChoice().userFolders);
        sheet->doneButton()->click();
        EXPECT_FALSE(sheet->isVisible());
    }
    EXPECT_FALSE(f.open()->moviesBox()->isChecked());
    f.h.restart();
    f.h.drain();
    f.model = f.h.model.get();
    const AutoRelocateFolderChoice c = f.library().relocateChoice();
    EXPECT_FALSE(c.movies);
    EXPECT_TRUE(c.userFolders);
    EXPECT_TRUE(c.music);
    EXPECT_TRUE(c.desktop);
    auto sheet = f.open();
    EXPECT_FALSE(sheet->moviesBox()->isChecked());
    EXPECT_TRUE(sheet->userFoldersBox()->isChecked());
}

TEST(RelocateFoldersSheet, TheLibraryMenuOpensItOnThePanelAndRelocatingAllStartsTheSearchAndCloses) {
    SheetFixture f;
    // One collection track whose file is gone, and its file waiting in a relocation folder.
    const fs::path moved = f.h.home.path() / "Moved";
    fs::create_directories(moved);
    const fs::path file = f.h.addTrack("gone.wav", 1);
    LibraryStore store = f.library().store();
    StoredTrack t;
    t.id = "gone";
    t.path = file.string();
    t.inCollection = true;
    store.tracks[t.id] = t;
    f.library().setStore(store);
    fs::rename(file, moved / "gone.wav");
    f.library().refreshMissing();
    f.h.drain();
    ASSERT_EQ(f.library().missing().size(), 1u);
    f.library().standardFolders = [] { return std::vector<fs::path>{}; };

    QueueExecutor builds;
    BrowserPanel panel(*f.model, nullptr, BrowserPane::Seams{&f.h.clock, &builds});
    panel.resize(1100, 420);
    panel.show();
    const auto menu = SidebarActions::libraryMenu(*f.model, panel.mainPane(), panel.toolbar()->showRelocateFolders);
    const MenuItem* item = MenuItem::find(menu, "relocate.folders");
    ASSERT_NE(item, nullptr);
    item->run();
    f.h.events();
    ASSERT_TRUE(panel.relocateFoldersShown());
    RelocateFoldersSheet* sheet = panel.relocateFoldersSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->isModal());

    // Return is Done: the sheet closes and the panel's flag follows.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(sheet->userFoldersBox(), &press);
    f.h.events();
    EXPECT_FALSE(panel.relocateFoldersShown());

    panel.setRelocateFoldersShown(true);
    f.h.events();
    sheet = panel.relocateFoldersSheet();
    ASSERT_NE(sheet, nullptr);
    f.addFolders(*sheet, {moved.string()});
    sheet->userFoldersBox()->click();
    ASSERT_TRUE(sheet->autoAllButton()->isEnabled());
    sheet->autoAllButton()->click();
    f.h.events();
    EXPECT_FALSE(panel.relocateFoldersShown());
    EXPECT_EQ(f.model->notice(), std::optional<QString>(ui("relocate.searching")));
    f.h.drain();
    EXPECT_EQ(f.library().store().tracks.at("gone").path, (moved / "gone.wav").string());
    EXPECT_TRUE(f.library().missing().empty());
}

}  // namespace
}  // namespace relocate_folders_sheet_test
}  // namespace sorvane
