// The automix window as the user reaches it from the AUTOMIX button: its buttons' states, the
// rows, the settings controls writing through to the model, and the start and stop of a run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QKeyEvent>
#include <QToolButton>

#include "app/automix_views/automix_window.h"
#include "app/shell/content_view.h"
#include "app/shell/global_bar.h"
#include "app/shell/global_toggles.h"
#include "app/shell/main_window.h"
#include "app/app_harness.h"
#include "model/app/ui_text.h"
#include "model/library/device_export_pending.h"

namespace sorvane {
namespace automix_window_test {
namespace {

using namespace sorvane::test;

AutomixWindow* openFromTheButton(ShellHarness& s) {
    s.window().content()->globalBar()->vovi7Buttons()->button(2)->click();
    return dynamic_cast<AutomixWindow*>(s.shell->extraWindow(WindowRequests::automix));
}

QStringList rowTitles(AutomixWindow& w) {
    QStringList out;
    for (int i = 0; i < w.list()->count(); ++i) {
        QWidget* row = w.list()->itemWidget(w.list()->item(i));
        QStringList parts;
        if (row)
            for (QLabel* l : row->findChildren<QLabel*>()) parts << l->text();
        out << (row ? parts.join('|') : w.list()->item(i)->text());
    }
    return out;
}

TEST(AutomixWindow, EmptyListThenRowsAndTheButtonsThatFollow) {
    ShellHarness s;
    const auto a = s.h.addTrack("Alpha.wav", 12, 120);
    const auto b = s.h.addTrack("Beta.mp3.wav", 4, 124);
    s.show();
    s.model().setTracks({trackAt(a), trackAt(b)});
    AutomixWindow* w = openFromTheButton(s);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(rowTitles(*w), QStringList{ui("automix.emptyHint")});
    EXPECT_FALSE(w->startButton()->isEnabled());
    EXPECT_EQ(w->startButton()->text(), ui("automix.start"));
    EXPECT_FALSE(w->clearButton()->isEnabled());
    EXPECT_TRUE(w->saveButton()->isEnabled());
    // The browser may have picked a row as the list appeared: with none picked, nothing to add.
    s.model().setSelection(std::nullopt);
    w->refresh();
    EXPECT_FALSE(w->addSelectedButton()->isEnabled());
    w->fillPlaylistMenu();
    ASSERT_EQ(w->playlistButton()->menu()->actions().size(), 1);
    EXPECT_EQ(w->playlistButton()->menu()->actions()[0]->text(), ui("automix.noPlaylists"));

    // The library selection is added; a file outside the library shows its name without extension.
    s.model().setSelection(a);
    s.settle();
    ASSERT_TRUE(w->addSelectedButton()->isEnabled());
    w->addSelectedButton()->click();
    Vovi7Model& v = s.model().vovi7();
    v.addToAutomix({b, s.h.musicFolder() / "Elsewhere.flac"});
    EXPECT_EQ(rowTitles(*w), (QStringList{"Alpha", "Beta.mp3", "Elsewhere"}));
    // Analysed tracks show their tempo with one decimal.
    ASSERT_FALSE(s.model().trackPlaces(a).empty());
    s.model().load(s.model().tracks()[s.model().trackPlaces(a).front()], 1);
    s.settle();
    EXPECT_EQ(rowTitles(*w).front(), "Alpha|120.0");

    // Delete removes the selected row; the model keeps the list.
    w->list()->setCurrentRow(2);
    w->list()->setFocus();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(w->list(), &del);
    EXPECT_EQ(v.automixList(), (std::vector<std::filesystem::path>{a, b}));
    EXPECT_TRUE(w->clearButton()->isEnabled());

    // Start runs automix over the list; the button turns into Stop, the AUTOMIX button lights.
    ASSERT_TRUE(w->startButton()->isEnabled());
    w->startButton()->click();
    EXPECT_TRUE(v.automixRunning());
    EXPECT_EQ(w->startButton()->text(), ui("automix.stop"));
    EXPECT_TRUE(s.window().content()->globalBar()->vovi7Buttons()->button(2)->isOn());
    w->startButton()->click();
    EXPECT_FALSE(v.automixRunning());
    EXPECT_EQ(w->startButton()->text(), ui("automix.start"));
}

TEST(AutomixWindow, SettingsControlsWriteThroughToTheModel) {
    ShellHarness s;
    s.show();
    AutomixWindow* w = openFromTheButton(s);
    ASSERT_NE(w, nullptr);
    Vovi7Model& v = s.model().vovi7();
    EXPECT_EQ(w->mixLength()->value(), 30);
    EXPECT_EQ(w->mixLabel()->text(), ui("automix.mixLength", {int64_t(30)}));
    w->mixLength()->stepDown();
    EXPECT_DOUBLE_EQ(v.automixSettings().mixSeconds, 28);
    w->mixLength()->setValue(200);
    EXPECT_DOUBLE_EQ(v.automixSettings().mixSeconds, 120);
    w->mixLength()->setValue(1);
    EXPECT_DOUBLE_EQ(v.automixSettings().mixSeconds, 4);
    EXPECT_EQ(w->mixLabel()->text(), ui("automix.mixLength", {int64_t(4)}));
    // The timing choices in the window's order; "off", listed last, is the first case.
    ASSERT_EQ(w->timing()->count(), 3);
    EXPECT_EQ(w->timing()->itemText(2), ui("automix.timing.off"));
    w->timing()->setCurrentIndex(2);
    EXPECT_EQ(v.automixSettings().crossfadeTiming, AutomixCrossfadeTiming::manualStartOff);
    w->repeatBox()->click();
    w->randomBox()->click();
    EXPECT_FALSE(v.automixSettings().repeatPlayback);
    EXPECT_TRUE(v.automixSettings().randomPlayback);

    // Double click on a row starts only with its setting on.
    const auto a = s.h.addTrack("One.wav", 4, 120);
    v.setAutomixList({a});
    QListWidgetItem* row = w->list()->item(0);
    emit w->list()->itemDoubleClicked(row);
    EXPECT_FALSE(v.automix);
    w->doubleClickBox()->click();
    emit w->list()->itemDoubleClicked(w->list()->item(0));
    EXPECT_TRUE(v.automixRunning());
    // The settings reach the window again when it is opened anew.
    w->close();
    s.restart();
    s.show();
    AutomixWindow* again = openFromTheButton(s);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mixLength()->value(), 4);
    EXPECT_EQ(again->timing()->currentIndex(), 2);
    EXPECT_TRUE(again->doubleClickBox()->isChecked());
}

TEST(AutomixWindow, MovingRowsCountsTheDestinationInTheListBeforeTheMove) {
    struct Case {
        std::vector<int> rows;
        int destination;
        std::vector<int> order;
    };
    const Case cases[] = {
        {{0}, 3, {1, 2, 0, 3}},
        {{3}, 0, {3, 0, 1, 2}},
        {{1, 2}, 4, {0, 3, 1, 2}},
        {{2, 0}, 2, {1, 0, 2, 3}},
        {{1}, 1, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(AutomixListView::movedOrder(4, c.rows, c.destination), c.order);
}

}  // namespace
}  // namespace automix_window_test
}  // namespace sorvane
