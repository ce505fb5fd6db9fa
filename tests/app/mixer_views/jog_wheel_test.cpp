#include <gtest/gtest.h>

#include "app/mixer_views/jog_wheel.h"
#include "app/app_harness.h"
#include "app/deck_views/deck_controls_row.h"
#include "app/mixer_views/track_info.h"
#include "app/shell/probes.h"
#include "app/mixer_views_support.h"
#include "platform/strings.h"

namespace jog_wheel_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

int ticksSent(RecordingEngine& e) {
    int total = 0;
    for (const auto& c : e.sent)
        if (c.kind == CommandKind::jogBend) total += c.p.deckInt.value;
    return total;
}

size_t bendsSent(RecordingEngine& e) { return e.count(CommandKind::jogBend, 1); }

TEST(JogWheelView, RangeLabels) {
    const QString wide = QString::fromStdString(L("jog.rangeWide"));
    const std::vector<std::pair<double, QString>> cases = {
        {0.06, QStringLiteral("\u00B16")},  {0.1, QStringLiteral("\u00B110")},   {0.16, QStringLiteral("\u00B116")},
        {0.5, QStringLiteral("\u00B150")},  {0.999, QStringLiteral("\u00B1100")}, {0.085, QStringLiteral("\u00B19")},
        {1, wide},                          {2, wide}};
    for (const auto& [range, text] : cases) EXPECT_EQ(JogWheel::rangeLabel(range), text) << range;
    EXPECT_FALSE(JogWheel::rangeLabel(NAN).isEmpty());
}

TEST(JogWheelView, CentreTextsAndRingWithoutAndWithASnapshot) {
    ShellHarness s;
    s.show();
    JogWheel wheel(s.model(), 1);
    JogPlatter* p = wheel.platter();
    EXPECT_EQ(p->bpmLabel()->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(p->tempoLabel()->text(), QStringLiteral("+0.00%"));
    EXPECT_EQ(wheel.range()->text(), QStringLiteral("\u00B110"));

    DeckDisplay d;
    EXPECT_DOUBLE_EQ(JogPlatter::progress(d), 0);
    EXPECT_DOUBLE_EQ(JogPlatter::angle(d), 0);
    DeckSnapshot snap;
    snap.loaded = true;
    snap.duration = 0;
    snap.position = 0.9;
    snap.bpm = 0;
    snap.tempoRange = 1;
    snap.tempoPosition = 0.125;
    d.snapshot = snap;
    EXPECT_DOUBLE_EQ(JogPlatter::progress(d), 0);  // no length: the ring stays empty
    EXPECT_DOUBLE_EQ(JogPlatter::angle(d), 180);   // the marker still turns
    EXPECT_EQ(JogPlatter::bpmText(d), QStringLiteral("\u2014"));
    EXPECT_EQ(JogPlatter::tempoText(d), QStringLiteral("+12.5%"));
    d.snapshot->duration = 3.6;
    d.snapshot->position = 1e300;
    EXPECT_DOUBLE_EQ(JogPlatter::progress(d), 1);
    EXPECT_TRUE(std::isfinite(JogPlatter::angle(d)));
    d.snapshot->position = NAN;
    EXPECT_DOUBLE_EQ(JogPlatter::angle(d), 0);
    EXPECT_DOUBLE_EQ(JogPlatter::progress(d), 0);

    snap.bpm = 127.456;
    snap.tempoRange = 0.08;
    snap.tempoPosition = -0.5;
    s.h.engine->snapshots[1] = snap;
    s.model().refresh();
    wheel.refresh();
    wheel.refreshLive();
    EXPECT_EQ(p->bpmLabel()->text(), QStringLiteral("127.46"));
    EXPECT_EQ(p->tempoLabel()->text(), QStringLiteral("-4.00%"));
    EXPECT_EQ(wheel.range()->text(), QStringLiteral("\u00B18"));
    // The centre texts stay inside the markers' inner ends, 41 points from the centre.
    const QRect text(p->centre()->pos(), p->centre()->size());
    EXPECT_LE(std::abs(text.left() - 52), 41);
    EXPECT_LE(text.right() - 52, 41);
}

TEST(JogWheelView, ASyncedDeckReadsThePlayedRatesOffsetFromItsTracksTempo) {
    LayoutCheck::setEnabledForTesting(true);  // the window's readouts report their texts
    {
        ShellHarness s;
        s.show();
        AppModel& m = s.model();
        m.load(trackAt(s.h.addTrack("a.wav", 8, 128)), 1);
        m.load(trackAt(s.h.addTrack("b.wav", 8, 124)), 2);
        s.h.drain();
        // Plain grids at 128 and 124 BPM, without the analysis's beat maps.
        m.engine().setBeatMap({}, 1);
        m.engine().setBeatMap({}, 2);
        m.engine().send(EngineCommand::setGrid(1, 128, 0.1, 0.1));
        m.engine().send(EngineCommand::setGrid(2, 124, 0.1, 0.1));
        std::vector<float> l(512), r(512);
        float* ch[2] = {l.data(), r.data()};
        auto play = [&](int blocks) {
            for (int i = 0; i < blocks; ++i) s.h.engine->mixEngine()->render(512, ch, 2, nullptr);
            m.refresh();
            s.settle();
        };
        auto text = [](const char* probe) { return ProbeRegistry::shared().text(QString::fromLatin1(probe)).value_or(QString()); };
        // Deck 2's BEAT SYNC in the window, then both decks play.
        TrackInfo* deck2 = nullptr;
        for (QWidget* w : s.window().findChildren<QWidget*>())
            if (auto* t = dynamic_cast<TrackInfo*>(w); t && t->deck() == 2) deck2 = t;
        ASSERT_NE(deck2, nullptr);
        play(1);
        deck2->beatSync()->click();
        // Both a little into their tracks, so the follower can step onto the master's beat.
        m.engine().send(EngineCommand::deckDouble(CommandKind::seek, 1, 2.0));
        m.engine().send(EngineCommand::deckDouble(CommandKind::seek, 2, 2.0));
        m.engine().send(EngineCommand::deckOnly(CommandKind::playPause, 1));
        m.engine().send(EngineCommand::deckOnly(CommandKind::playPause, 2));
        play(400);
        ASSERT_TRUE(m.engine().snapshot(2).syncFollowing);
        EXPECT_EQ(text("platterText2"), QStringLiteral("128.00"));
        EXPECT_EQ(text("platterTempo2"), QStringLiteral("+3.23%"));  // 128 / 124
        EXPECT_EQ(text("platterTempo1"), QStringLiteral("+0.00%"));
        DeckControlsRow compact(m, 2);
        compact.refresh();
        EXPECT_EQ(compact.percentText(), QStringLiteral("+3.23%"));

        // The master's fader moves to +5.69 %; the synced deck follows it.
        m.setTempo(1, 0.0569 / m.engine().snapshot(1).tempoRange);
        play(20);
        EXPECT_EQ(text("platterTempo1"), QStringLiteral("+5.69%"));
        EXPECT_EQ(text("platterText2"), QStringLiteral("135.28"));
        EXPECT_EQ(text("platterTempo2"), QStringLiteral("+9.10%"));  // 135.28 / 124
        compact.refresh();
        EXPECT_EQ(compact.percentText(), QStringLiteral("+9.10%"));
        // Its own fader never moved.
        EXPECT_DOUBLE_EQ(m.engine().snapshot(2).tempoPosition, 0);
    }
    ProbeRegistry::shared().clear();
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

TEST(JogWheelView, DragSendsOneTickPerPointCarryingFractions) {
    ShellHarness s;
    s.show();
    JogWheel wheel(s.model(), 1);
    JogPlatter* p = wheel.platter();
    RecordingEngine& e = *s.h.engine;
    const QPointF start(20, 50);
    e.sent.clear();
    press(p, start);
    moveTo(p, start + QPointF(1.5, 0.5));  // under 2 points: no drag yet
    EXPECT_EQ(bendsSent(e), 0u);
    moveTo(p, start + QPointF(10.7, 0));
    EXPECT_EQ(ticksSent(e), 10);
    moveTo(p, start + QPointF(11.2, 0));
    EXPECT_EQ(ticksSent(e), 11);
    moveTo(p, start);
    EXPECT_EQ(ticksSent(e), 0);  // -11 sent on the way back
    release(p, start);
    EXPECT_DOUBLE_EQ(p->dragged(), 0);

    // A new drag starts from 0; a vertical one sends nothing.
    e.sent.clear();
    press(p, start);
    moveTo(p, start + QPointF(0, 30));
    release(p, start + QPointF(0, 30));
    EXPECT_EQ(bendsSent(e), 0u);
    press(p, start);
    moveTo(p, start + QPointF(-3.9, 0));
    release(p, start);
    EXPECT_EQ(ticksSent(e), -3);
}

TEST(JogWheelView, TempoButtonsStepAtTheEnginesRange) {
    ShellHarness s;
    s.show();
    JogWheel wheel(s.model(), 1);
    DeckSnapshot snap;
    snap.tempoRange = 0.06;
    s.h.engine->snapshots[1] = snap;  // fresh from the engine, the feed not yet refreshed
    wheel.tempoUp()->press();
    wheel.tempoUp()->release();
    EXPECT_NEAR(s.model().tempo(1), 0.0002 / 0.06, 1e-12);
    wheel.tempoDown()->press();
    wheel.tempoDown()->release();
    EXPECT_NEAR(s.model().tempo(1), 0, 1e-12);

    s.model().setTempo(1, 1);
    wheel.tempoUp()->press();
    wheel.tempoUp()->release();
    EXPECT_DOUBLE_EQ(s.model().tempo(1), 1);
    s.model().setTempo(1, -1);
    wheel.tempoDown()->press();
    wheel.tempoDown()->release();
    EXPECT_DOUBLE_EQ(s.model().tempo(1), -1);

    // Double-clicking the tempo text resets the tempo.
    doubleClick(wheel.platter()->tempoLabel(), QPointF(5, 5));
    EXPECT_DOUBLE_EQ(s.model().tempo(1), 0);

    s.h.engine->sent.clear();
    wheel.range()->click();
    EXPECT_EQ(s.h.engine->count(CommandKind::cycleTempoRange, 1), 1u);
}

}  // namespace
}  // namespace jog_wheel_test
