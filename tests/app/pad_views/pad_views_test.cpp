#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QToolButton>

#include "app/pad_views/memory_cue_panel.h"
#include "app/pad_views/pad_row_layout.h"
#include "app/pad_views/pad_widgets.h"
#include "app/pad_views/pads_panel.h"
#include "app/shell/probes.h"
#include "app/app_harness.h"
#include "model/decks/deck_panel_requests.h"

namespace pad_views_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

void press(QWidget* w) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(w->width() / 3.0, w->height() / 2.0), w->mapToGlobal(QPointF(2, 2)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void release(QWidget* w) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(w->width() / 3.0, w->height() / 2.0),
                  w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void hover(QWidget* w, bool in) {
    if (in) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
}

// The shell over the recording engine, with deck 1 loaded and a panel of deck 1 on screen.
struct PadsFixture {
    explicit PadsFixture(int columns = 2, std::optional<int> width = 196) {
        shell.show();
        DeckSnapshot s;
        s.loaded = true;
        s.duration = 200;
        s.gridBPM = 120;
        s.hotCues[0] = 65.4;
        s.hotCues[1] = 10;
        s.hotLoopEnds[1] = 12;
        shell.h.engine->snapshots[1] = s;
        publish();
        panel = std::make_unique<PadsPanel>(shell.model(), 1, columns, width);
        panel->resize(width.value_or(400), 200);
        panel->show();
        QApplication::processEvents();
    }
    ~PadsFixture() { panel.reset(); }
    DeckSnapshot& snapshot() { return shell.h.engine->snapshots[1]; }
    void publish() { shell.model().refresh(); }
    void setMode(const std::string& mode) {
        shell.model().setPadMode(mode, 1);
        panel->refresh();
    }
    PadWidget* pad(int i) { return panel->shown()->pads()[size_t(i)]; }
    std::vector<EngineCommand> sent(CommandKind kind) {
        std::vector<EngineCommand> out;
        for (const auto& c : shell.h.engine->sent)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    void clearSent() { shell.h.engine->sent.clear(); }

    ShellHarness shell;
    std::unique_ptr<PadsPanel> panel;
};

TEST(PadsPanelView, FollowsAndPublishesTheDecksPages) {
    PadsFixture f;
    f.shell.model().setPadMode("PadFx2", 1);
    f.shell.model().setPadView({8, 0, 8, 2, 12}, 1);  // as a controller would
    EXPECT_EQ(f.panel->state().hotCueBank, 1);
    EXPECT_EQ(f.panel->state().padFxPage, 1);
    EXPECT_EQ(f.panel->state().loopFirst, 2);
    EXPECT_EQ(f.panel->state().jumpFirst, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<PadFxPadView*>(f.pad(i))->slot(), 24 + i);

    // The PAD FX page button publishes padFx2 and keeps padFx1.
    f.panel->shown()->button(QStringLiteral("fxPage"))->click();
    EXPECT_EQ(f.shell.model().decks()[0].padView, (PadView{8, 0, 0, 2, 8}));

    f.setMode("HotCue");
    QAbstractButton* bank = f.panel->shown()->button(QStringLiteral("padBank"));
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->text(), QStringLiteral("A\u2013H"));
    bank->click();
    EXPECT_EQ(bank->text(), QStringLiteral("I\u2013P"));
    EXPECT_EQ(f.shell.model().decks()[0].padView.hotCue, 0);
    EXPECT_EQ(static_cast<DeckPadView*>(f.pad(0))->cell().index, 0);
}

TEST(PadsPanelView, MemoryChoiceKeepsThePadModeAndTheGridsHeight) {
    PadsFixture f;
    f.setMode("BeatLoop");
    const int gridTop = f.panel->shown()->pads()[0]->mapTo(f.panel.get(), QPoint(0, 0)).y();
    f.panel->chooseMode("MemoryCue");
    EXPECT_EQ(f.shell.model().decks()[0].padMode, "BeatLoop");
    EXPECT_EQ(f.panel->modeTitle().toStdString(), L("pads.mode.memoryCue"));
    EXPECT_TRUE(f.panel->shown()->memory()->isVisible());
    EXPECT_EQ(f.panel->shown()->memory()->height(), 124);
    EXPECT_EQ(f.panel->shown()->memory()->mapTo(f.panel.get(), QPoint(0, 0)).y(), gridTop);
    EXPECT_TRUE(f.panel->shown()->button(QStringLiteral("memSave")));
    EXPECT_TRUE(f.panel->shown()->button(QStringLiteral("gridEdit")));  // 2 columns
    f.panel->chooseMode("BeatLoop");  // even the current mode hides the list
    EXPECT_FALSE(f.panel->state().memoryShown);
}

TEST(PadsPanelView, NarrowPanelShowsTheWrappedArrangement) {
    PadsFixture f(4, std::nullopt);
    f.setMode("PadFx1");
    f.panel->resize(600, 200);
    QApplication::processEvents();
    EXPECT_FALSE(f.panel->shown()->wrapped());
    EXPECT_EQ(f.panel->shown()->rowLayout()->lines(600 - 12).size(), 1u);
    f.panel->resize(120, 200);
    QApplication::processEvents();
    PadsContent* c = f.panel->shown();
    EXPECT_TRUE(c->wrapped());
    EXPECT_EQ(c->pads()[0]->height(), 22);  // short pads
    // The mode menu heads its own line above the controls.
    const auto lines = c->rowLayout()->lines(120 - 12);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::vector<int>{0});
    EXPECT_GT(f.panel->heightForWidth(120), f.panel->heightForWidth(600));
}

TEST(PadViews, ReleaseEndsWhatThePressStartedAfterAPageStep) {
    PadsFixture f;
    f.setMode("HotCue");
    f.clearSent();
    press(f.pad(0));
    f.panel->stepPage(PadPanelState::Step::bank);  // bank I-P while held: the pad now shows slot 8
    EXPECT_EQ(static_cast<DeckPadView*>(f.pad(0))->cell().index, 8);
    release(f.pad(0));
    auto hot = f.sent(CommandKind::hotCue);
    ASSERT_EQ(hot.size(), 2u);
    EXPECT_EQ(hot[0].p.deckSlot.slot, 0);
    EXPECT_TRUE(hot[0].p.deckSlot.flag);
    EXPECT_EQ(hot[1].p.deckSlot.slot, 0);  // the release reaches slot A, not I
    EXPECT_FALSE(hot[1].p.deckSlot.flag);

    // The keyboard: a held +12 on page 4's first pad, then page 5 (key sync there) before the release.
    f.setMode("Keyboard");
    f.shell.model().wave4().pads().chooseKeyboardCue(1, 2);
    f.panel->refresh();
    for (int i = 0; i < 2; ++i) f.shell.model().wave4().pads().keyboardPageStep(1, 1);  // page 2 -> 4
    f.panel->refresh();
    f.clearSent();
    press(f.pad(0));  // page 4, pad 0: -12
    f.panel->shown()->button(QStringLiteral("kbDown"))->click();
    EXPECT_EQ(f.shell.model().wave4().keyboardPageNow(1), 5);
    release(f.pad(0));
    hot = f.sent(CommandKind::hotCue);
    ASSERT_EQ(hot.size(), 2u);
    EXPECT_FALSE(hot[1].p.deckSlot.flag);  // the cue no longer sounds
    EXPECT_TRUE(f.sent(CommandKind::keySync).empty());
}

TEST(PadViews, HeldPadReleasesWhenHiddenRebuiltOrLosingTheMouse) {
    PadsFixture f;
    f.setMode("HotCue");
    auto lastHotCue = [&] { return f.sent(CommandKind::hotCue).back().p.deckSlot; };
    // Hidden: the memory list takes the grid's place.
    press(f.pad(1));
    EXPECT_TRUE(lastHotCue().flag);
    f.panel->showMemory(true);
    EXPECT_FALSE(lastHotCue().flag);
    EXPECT_EQ(lastHotCue().slot, 1);
    f.panel->showMemory(false);
    // Rebuilt: another mode replaces the pads.
    press(f.pad(2));
    f.setMode("PadFx1");
    EXPECT_FALSE(lastHotCue().flag);
    EXPECT_EQ(lastHotCue().slot, 2);
    // A modal window takes the mouse.
    f.setMode("HotCue");
    press(f.pad(3));
    QEvent blocked(QEvent::WindowBlocked);
    QApplication::sendEvent(f.pad(3), &blocked);
    EXPECT_FALSE(lastHotCue().flag);
    EXPECT_FALSE(f.pad(3)->pressed());
    const size_t count = f.sent(CommandKind::hotCue).size();
    release(f.pad(3));  // the late release sends nothing more
    EXPECT_EQ(f.sent(CommandKind::hotCue).size(), count);
}

TEST(PadViews, MemoryListFeedsIgnoreDecksOutsideTheFour) {
    LayoutCheck::setEnabledForTesting(true);
    {
        PadsFixture f;
        ProbeHooks::shared().showMemoryPanel(0, true);
        ProbeHooks::shared().showMemoryPanel(5, true);
        ProbeHooks::shared().showMemoryPanel(2, true);
        EXPECT_FALSE(f.panel->state().memoryShown);
        ProbeHooks::shared().showMemoryPanel(1, true);
        EXPECT_TRUE(f.panel->state().memoryShown);
        ProbeHooks::shared().showMemoryPanel(1, false);
        EXPECT_FALSE(f.panel->state().memoryShown);
        DeckPanelRequests21AI::shared().requestMemoryPage(7);
        EXPECT_EQ(DeckPanelRequests21AI::shared().pendingMemoryPage().count(7), 0u);
        // A request for deck 1 goes to one of its panels on screen (the window's or this one).
        DeckPanelRequests21AI::shared().requestMemoryPage(1);
        EXPECT_TRUE(DeckPanelRequests21AI::shared().pendingMemoryPage().empty());
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
    ProbeRegistry::shared().clear();
}

TEST(PadViews, PadPressesByMode) {
    PadsFixture f;
    // Beat loop, first page: place 0 is pad -4, which the model plays as 1/64 beat.
    f.shell.model().setPadView({0, 0, 0, 0, 4}, 1);
    f.setMode("BeatLoop");
    f.clearSent();
    press(f.pad(0));
    release(f.pad(0));
    auto loops = f.sent(CommandKind::beatLoop);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_DOUBLE_EQ(loops[0].p.deckDouble.value, 1.0 / 64);
    // Beat jump, fine row: nudges of 5 ms, nothing on release.
    f.shell.model().setPadView({0, 0, 0, 0, 0}, 1);
    f.setMode("BeatJump");
    f.clearSent();
    press(f.pad(0));
    release(f.pad(0));
    press(f.pad(1));
    release(f.pad(1));
    auto nudges = f.sent(CommandKind::nudgeSeconds);
    ASSERT_EQ(nudges.size(), 2u);
    EXPECT_DOUBLE_EQ(nudges[0].p.deckDouble.value, -0.005);
    EXPECT_DOUBLE_EQ(nudges[1].p.deckDouble.value, 0.005);
    EXPECT_EQ(f.shell.h.engine->sent.size(), 2u);
    // Key shift: key sync without key sync on turns it on.
    f.setMode("KeyShift");
    f.clearSent();
    press(f.pad(2));
    release(f.pad(2));
    auto sync = f.sent(CommandKind::keySync);
    ASSERT_EQ(sync.size(), 1u);
    EXPECT_TRUE(sync[0].p.deckBool.on);
}

TEST(PadViews, PadFxPlaysWhileHeldAndEditsInEditMode) {
    PadsFixture f;
    f.setMode("PadFx1");
    f.clearSent();
    press(f.pad(0));
    press(f.pad(0));  // a second change of the same press does nothing
    release(f.pad(0));
    auto fx = f.sent(CommandKind::padFx);
    ASSERT_EQ(fx.size(), 2u);
    EXPECT_TRUE(fx[0].p.deckSlot.flag);
    EXPECT_FALSE(fx[1].p.deckSlot.flag);
    f.shell.model().fxParity().setPadFxEditing(true);
    f.clearSent();
    auto* pad = static_cast<PadFxPadView*>(f.pad(3));
    press(pad);
    release(pad);
    EXPECT_TRUE(f.sent(CommandKind::padFx).empty());
    EXPECT_TRUE(pad->editing());
}

TEST(PadViews, HotCueContentAndDeleteMark) {
    LayoutCheck::setEnabledForTesting(true);
    {
        PadsFixture f;
        f.setMode("HotCue");
        auto* a = static_cast<DeckPadView*>(f.pad(0));
        EXPECT_EQ(a->content().label, QStringLiteral("1:05"));
        EXPECT_EQ(ProbeRegistry::shared().text("padBadge1_0"), QStringLiteral("A"));
        EXPECT_EQ(ProbeRegistry::shared().text("padText1_0"), QStringLiteral("1:05"));
        EXPECT_TRUE(ProbeRegistry::shared().text("pad1_7"));
        EXPECT_TRUE(ProbeRegistry::shared().text("padMode1"));
        EXPECT_EQ(ProbeRegistry::shared().text("padBank1"), QStringLiteral("I\u2013P"));
        EXPECT_TRUE(ProbeRegistry::shared().probes().count("pads1"));
        EXPECT_TRUE(static_cast<DeckPadView*>(f.pad(1))->content().hotLoop);
        EXPECT_FALSE(static_cast<DeckPadView*>(f.pad(2))->content().stored);
        // The delete mark shows under the pointer; a click on it deletes instead of pressing.
        hover(a, false);
        EXPECT_FALSE(a->deleteMarkShown());
        hover(a, true);
        EXPECT_TRUE(a->deleteMarkShown());
        f.clearSent();
        const QPointF at = a->deleteMarkRect().center();
        QMouseEvent down(QEvent::MouseButtonPress, at, a->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(a, &down);
        EXPECT_EQ(f.sent(CommandKind::deleteHotCue).size(), 1u);
        EXPECT_TRUE(f.sent(CommandKind::hotCue).empty());
        EXPECT_FALSE(a->pressed());
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
    ProbeRegistry::shared().clear();
}

TEST(PadViews, KeyboardScreenChoosesACueThenPlaysKeys) {
    LayoutCheck::setEnabledForTesting(true);
    {
        PadsFixture f;
        f.setMode("Keyboard");
        auto* kb = static_cast<KeyboardScreenPadView*>(f.pad(0));
        EXPECT_TRUE(kb->choosing());
        EXPECT_FALSE(f.panel->shown()->button(QStringLiteral("kbUp"))->isEnabled());
        EXPECT_FALSE(f.panel->shown()->button(QStringLiteral("kbDown"))->isEnabled());
        EXPECT_EQ(ProbeRegistry::shared().text("kbPage1"), QStringLiteral("2"));
        press(kb);
        release(kb);  // the pads follow the chosen cue at once
        EXPECT_EQ(f.shell.model().wave4().pads().keyboardCue(1), 0);
        EXPECT_FALSE(kb->choosing());
        EXPECT_EQ(kb->text(), QStringLiteral("A +4"));  // page 2, pad 0
        EXPECT_EQ(ProbeRegistry::shared().text("kbText1_0"), QStringLiteral("A +4"));
        EXPECT_TRUE(f.panel->shown()->button(QStringLiteral("kbUp"))->isEnabled());
        // Choosing again returns the pads to choosing.
        f.panel->shown()->button(QStringLiteral("kbChoose"))->click();
        EXPECT_TRUE(static_cast<KeyboardScreenPadView*>(f.pad(0))->choosing());
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
    ProbeRegistry::shared().clear();
}

TEST(MemoryCuePanelView, RowsTimesLoopsAndTheHoveredDeleteMark) {
    LayoutCheck::setEnabledForTesting(true);
    {
        PadsFixture f;
        f.panel->showMemory(true);
        EXPECT_EQ(ProbeRegistry::shared().text("memPanel1"), QStringLiteral("0"));
        f.snapshot().memoryCues = {83.4567, 125.0};
        f.snapshot().memoryLoopEnds = {-1, 127};
        f.publish();
        MemoryCuePanel* m = f.panel->shown()->memory();
        ASSERT_EQ(m->count(), 2);
        EXPECT_EQ(ProbeRegistry::shared().text("memPanel1"), QStringLiteral("2"));
        EXPECT_EQ(ProbeRegistry::shared().text("memTime1_0"), QStringLiteral("01:23.457"));
        EXPECT_EQ(ProbeRegistry::shared().text("memTime1_1"), QStringLiteral("02:05.000"));
        EXPECT_FALSE(m->rows()[0]->loopButton()->isVisibleTo(m->rows()[0]));
        EXPECT_TRUE(m->rows()[1]->loopButton()->isVisibleTo(m->rows()[1]));
        EXPECT_EQ(ProbeRegistry::shared().text("memLoop1_1"), QString());
        ASSERT_TRUE(ProbeRegistry::shared().text("memDelete1_1"));

        // A synthetic hover draws the delete mark; leaving hides it again.
        MemoryCueRow* row = m->rows()[1];
        GlyphButton* mark = row->deleteMark();
        auto drawnPixels = [&] {
            const QImage img = mark->grab().toImage();
            int lit = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qAlpha(img.pixel(x, y)) > 0 && qGray(img.pixel(x, y)) > 60) ++lit;
            return lit;
        };
        EXPECT_FALSE(mark->drawn());
        EXPECT_EQ(drawnPixels(), 0);
        hover(row, true);
        EXPECT_TRUE(mark->drawn());
        EXPECT_GT(drawnPixels(), 0);
        hover(row, false);
        EXPECT_FALSE(mark->drawn());

        // Its click deletes that cue; the time jumps there.
        f.clearSent();
        mark->click();
        row->timeButton()->click();
        ASSERT_EQ(f.sent(CommandKind::removeMemoryCue).size(), 1u);
        EXPECT_DOUBLE_EQ(f.sent(CommandKind::removeMemoryCue)[0].p.deckDouble.value, 125.0);
        EXPECT_EQ(f.sent(CommandKind::goToMemoryCue).size(), 1u);
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
    ProbeRegistry::shared().clear();
}

}  // namespace
}  // namespace pad_views_test
