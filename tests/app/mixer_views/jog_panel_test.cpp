#include <gtest/gtest.h>

#include "app/mixer_views/jog_panel.h"
#include "app/mixer_views/jog_wheel.h"
#include "app/shell/probes.h"
#include "app/app_harness.h"
#include "app/mixer_views_support.h"
#include "model/decks/auto_beat_loop_store.h"
#include "platform/strings.h"

namespace jog_panel_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

QString ui(const char* key) { return QString::fromStdString(L(key)); }

struct JogFixture {
    JogFixture(bool platter = true) {
        s.show();
        loops = std::make_unique<AutoBeatLoopStore>(s.h.defaults());
        panel = std::make_unique<JogPanel>(s.model(), 1, platter, *loops);
    }
    void publish(const DeckSnapshot& snap) {
        s.h.engine->snapshots[1] = snap;
        s.model().refresh();
        panel->refresh();
        panel->refreshLive();
    }
    std::vector<EngineCommand> sent(CommandKind kind) const {
        std::vector<EngineCommand> out;
        for (const auto& c : s.h.engine->sent)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    ShellHarness s;
    std::unique_ptr<AutoBeatLoopStore> loops;
    std::unique_ptr<JogPanel> panel;
};

TEST(JogPanelView, DefaultsWithoutASnapshotAndToggleCommands) {
    JogFixture f;
    JogPanel& p = *f.panel;
    EXPECT_FALSE(p.cue()->lit());
    EXPECT_FALSE(p.slip()->isOn());
    EXPECT_FALSE(p.keyButton()->isOn());
    EXPECT_EQ(p.keyButton()->text(), ui("jog.masterTempo"));
    EXPECT_FALSE(p.loopIn()->active());
    EXPECT_FALSE(p.loopOut()->active());
    EXPECT_FALSE(p.reloop()->active());
    EXPECT_EQ(p.play()->glyph(), Glyph::play);
    EXPECT_TRUE(p.quantize()->isOn());

    f.s.h.engine->sent.clear();
    p.quantize()->click();
    p.slip()->click();
    p.keyButton()->click();
    ASSERT_EQ(f.sent(CommandKind::setQuantize).size(), 1u);
    EXPECT_FALSE(f.sent(CommandKind::setQuantize)[0].p.deckBool.on);
    ASSERT_EQ(f.sent(CommandKind::slip).size(), 1u);
    EXPECT_TRUE(f.sent(CommandKind::slip)[0].p.deckBool.on);
    ASSERT_EQ(f.sent(CommandKind::keyLock).size(), 1u);
    EXPECT_TRUE(f.sent(CommandKind::keyLock)[0].p.deckBool.on);
    // Toggles light only from the engine.
    EXPECT_FALSE(p.slip()->isOn());

    // CUE holds: press then release; PLAY sends play/pause.
    f.s.h.engine->sent.clear();
    press(p.cue(), QPointF(22, 22));
    release(p.cue(), QPointF(22, 22));
    const auto cues = f.sent(CommandKind::cue);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_TRUE(cues[0].p.deckBool.on);
    EXPECT_FALSE(cues[1].p.deckBool.on);
    p.play()->click();
    EXPECT_EQ(f.sent(CommandKind::playPause).size(), 1u);
}

TEST(JogPanelView, LitStatesFollowTheSnapshot) {
    JogFixture f;
    JogPanel& p = *f.panel;
    DeckSnapshot snap;
    snap.loaded = true;
    snap.atCue = true;
    snap.quantize = false;
    f.publish(snap);
    EXPECT_TRUE(p.cue()->lit());
    EXPECT_FALSE(p.quantize()->isOn());
    snap.playing = true;
    f.publish(snap);
    EXPECT_FALSE(p.cue()->lit());
    EXPECT_EQ(p.play()->glyph(), Glyph::pause);

    // A key shift turns MASTER TEMPO into a lit KEY RESET, and back.
    snap.keyShift = 2;
    f.publish(snap);
    EXPECT_TRUE(p.keyResetShown());
    EXPECT_TRUE(p.keyButton()->isOn());
    EXPECT_EQ(p.keyButton()->text(), ui("jog.keyReset"));
    f.s.h.engine->sent.clear();
    p.keyButton()->click();
    EXPECT_EQ(f.sent(CommandKind::keyReset).size(), 1u);
    EXPECT_TRUE(f.sent(CommandKind::keyLock).empty());
    snap.keyShift = 0;
    snap.keyLock = true;
    f.publish(snap);
    EXPECT_EQ(p.keyButton()->text(), ui("jog.masterTempo"));
    EXPECT_TRUE(p.keyButton()->isOn());
}

TEST(JogPanelView, AutoBeatLoopSizesAndSteps) {
    JogFixture f;
    JogPanel& p = *f.panel;
    EXPECT_EQ(p.loopSize()->text(), QStringLiteral("4"));
    f.s.h.engine->sent.clear();
    p.loopSize()->click();
    ASSERT_EQ(f.sent(CommandKind::beatLoop).size(), 1u);
    EXPECT_DOUBLE_EQ(f.sent(CommandKind::beatLoop)[0].p.deckDouble.value, 4);

    // No loop plays: only the stored size changes.
    p.twice()->click();
    EXPECT_DOUBLE_EQ(f.loops->size(1), 8);
    EXPECT_EQ(p.loopSize()->text(), QStringLiteral("8"));
    EXPECT_TRUE(f.sent(CommandKind::loopResize).empty());
    for (int i = 0; i < 5; ++i) p.halve()->click();
    EXPECT_EQ(p.loopSize()->text(), QStringLiteral("1/4"));

    // A loop plays: the size and the loop change together; lit in the loop colour.
    DeckSnapshot snap;
    snap.loaded = true;
    snap.loopActive = true;
    f.publish(snap);
    EXPECT_TRUE(p.loopSize()->lit());
    p.twice()->click();
    auto resize = f.sent(CommandKind::loopResize);
    ASSERT_EQ(resize.size(), 1u);
    EXPECT_DOUBLE_EQ(resize[0].p.deckDouble.value, 2.0);
    p.halve()->click();
    resize = f.sent(CommandKind::loopResize);
    ASSERT_EQ(resize.size(), 2u);
    EXPECT_DOUBLE_EQ(resize[1].p.deckDouble.value, 0.5);

    // At the ends of the list nothing is sent.
    while (f.loops->step(1, true, false)) {
    }
    f.s.h.engine->sent.clear();
    p.twice()->click();
    EXPECT_TRUE(f.sent(CommandKind::loopResize).empty());
    while (f.loops->step(1, false, false)) {
    }
    p.halve()->click();
    EXPECT_TRUE(f.sent(CommandKind::loopResize).empty());
}

TEST(JogPanelView, ManualLoopButtonsAndModeSwitch) {
    JogFixture f;
    JogPanel& p = *f.panel;
    EXPECT_TRUE(p.autoButton()->active());
    p.manualButton()->click();
    EXPECT_TRUE(p.manual());
    EXPECT_TRUE(p.manualButton()->active());
    EXPECT_FALSE(p.autoButton()->active());
    EXPECT_TRUE(p.loopIn()->isVisibleTo(&p));
    EXPECT_FALSE(p.loopSize()->isVisibleTo(&p));

    DeckSnapshot snap;
    snap.loaded = true;
    snap.loopActive = true;
    f.publish(snap);
    EXPECT_TRUE(p.loopOut()->active());
    EXPECT_FALSE(p.loopIn()->active());
    EXPECT_TRUE(p.reloop()->active());
    snap.loopAdjust = 1;
    f.publish(snap);
    EXPECT_TRUE(p.loopIn()->active());
    EXPECT_FALSE(p.loopOut()->active());

    f.s.h.engine->sent.clear();
    p.loopIn()->click();
    p.loopOut()->click();
    p.reloop()->click();
    EXPECT_EQ(f.s.h.engine->kinds(1),
              (std::vector<CommandKind>{CommandKind::loopIn, CommandKind::loopOut, CommandKind::reloopExit}));
    // Switching back changes only the box.
    f.s.h.engine->sent.clear();
    p.autoButton()->click();
    EXPECT_FALSE(p.manual());
    EXPECT_TRUE(f.s.h.engine->sent.empty());
}

TEST(JogPanelView, TempoFaderMapsTopToMinusOne) {
    JogFixture f;
    VerticalFader* t = f.panel->tempo();
    EXPECT_FLOAT_EQ(t->value(), 0.5f);
    struct Case {
        double y;
        double tempo;
    };
    for (const Case& c : std::vector<Case>{{4, -1}, {55, 0}, {106, 1}}) {
        press(t, QPointF(11, c.y));
        release(t, QPointF(11, c.y));
        EXPECT_DOUBLE_EQ(f.s.model().tempo(1), c.tempo) << c.y;
    }
    doubleClick(t, QPointF(11, 20));
    EXPECT_DOUBLE_EQ(f.s.model().tempo(1), 0);
    f.s.model().setTempo(1, -0.5);
    f.panel->refresh();
    EXPECT_FLOAT_EQ(t->value(), 0.75f);
}

TEST(JogPanelView, ControlsLieInsideThePanelWithoutOverlapping) {
    LayoutCheck::setEnabledForTesting(true);
    ProbeRegistry::shared().clear();
    for (bool platter : {true, false}) {
        JogFixture f(platter);
        JogPanel& p = *f.panel;
        EXPECT_EQ(p.wheel() != nullptr, platter);
        p.resize(std::max(p.sizeHint().width(), p.minimumSizeHint().width()), p.sizeHint().height());
        p.show();
        QApplication::processEvents();
        const auto probes = ProbeRegistry::shared().probes();
        std::vector<std::pair<QString, QRect>> frames;
        for (const auto& [name, probe] : probes) {
            if (!probe.widget || !name.startsWith(QStringLiteral("jog")) || name == QStringLiteral("jog1")) continue;
            // The shell's own deck area registers probes too: only this panel's count.
            if (!p.isAncestorOf(probe.widget) || !probe.widget->isVisibleTo(&p)) continue;
            frames.emplace_back(name, QRect(probe.widget->mapTo(&p, QPoint(0, 0)), probe.widget->size()));
        }
        EXPECT_EQ(frames.size(), platter ? 14u : 11u);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_TRUE(p.rect().contains(frames[i].second)) << frames[i].first.toStdString();
            for (size_t j = i + 1; j < frames.size(); ++j)
                EXPECT_FALSE(frames[i].second.intersects(frames[j].second))
                    << frames[i].first.toStdString() << " " << frames[j].first.toStdString();
        }
        if (platter) {
            QWidget* platterWidget = p.wheel()->platter();
            EXPECT_TRUE(p.rect().contains(QRect(platterWidget->mapTo(&p, QPoint(0, 0)), platterWidget->size())));
        }
        EXPECT_EQ(ProbeRegistry::shared().text(QStringLiteral("jogLoop1")), QStringLiteral("4"));
        EXPECT_EQ(ProbeRegistry::shared().text(QStringLiteral("jogAuto1")), QStringLiteral("on"));
        EXPECT_EQ(ProbeRegistry::shared().text(QStringLiteral("jogManual1")), QString());
        ProbeRegistry::shared().clear();
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

}  // namespace
}  // namespace jog_panel_test
