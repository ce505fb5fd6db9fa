#include <gtest/gtest.h>

#include <cmath>

#include "app/mixer_views/controls.h"
#include "app/shell/theme.h"
#include "app/app_harness.h"
#include "app/mixer_views_support.h"
#include "platform/strings.h"

namespace mixer_controls_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

TEST(SmallButtonView, CaptionIsNeverCutAndClicksActOnce) {
    application();
    SmallButton shortOne(QStringLiteral("<"));
    EXPECT_EQ(shortOne.sizeHint(), QSize(26, 20));
    SmallButton compact(QStringLiteral("<"), true);
    EXPECT_EQ(compact.sizeHint().width(), 20);
    const QString caption = QStringLiteral("A VERY LONG CAPTION");
    SmallButton longOne(caption);
    const int text = QFontMetrics(Theme::font(10, QFont::Bold)).horizontalAdvance(caption);
    EXPECT_EQ(longOne.sizeHint().width(), text + 10);
    int clicks = 0;
    longOne.action = [&] { ++clicks; };
    longOne.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(longOne.active());  // a click does not light it
}

TEST(RepeatButtonView, ActsOnPressThenAfterTheFirstDelayThenEveryInterval) {
    application();
    RepeatButton b(QStringLiteral("+"), QString());
    int calls = 0;
    b.action = [&] { ++calls; };

    // A quick tap (or a hold shorter than 0.4 s) acts once.
    b.press();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b.pendingMs(), std::optional<int>(RepeatButton::kFirstDelayMs));
    b.release();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(b.pendingMs());
    b.repeatDue();  // a timer that fires after the release changes nothing
    EXPECT_EQ(calls, 1);

    // Held past 0.4 s: the second call, then one per 50 ms.
    b.press();
    b.press();  // moving while held starts no second task
    EXPECT_EQ(calls, 2);
    b.repeatDue();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(b.pendingMs(), std::optional<int>(RepeatButton::kRepeatMs));
    b.repeatDue();
    EXPECT_EQ(calls, 4);
    release(&b, QPointF(500, 500));  // released outside the button
    EXPECT_FALSE(b.holding());
    EXPECT_FALSE(b.pendingMs());
}

TEST(HoldButtonView, PressAndReleaseReportOnceEach) {
    application();
    HoldButton b(QStringLiteral("CUE"), Theme::cue(), false);
    EXPECT_EQ(b.size(), QSize(44, 44));
    std::vector<bool> changes;
    b.onChange = [&](bool down) { changes.push_back(down); };
    press(&b, QPointF(22, 22));
    moveTo(&b, QPointF(300, -40));
    moveTo(&b, QPointF(10, 10));
    press(&b, QPointF(22, 22));
    release(&b, QPointF(300, -40));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    // Lit by its owner without a press; a press on it still releases.
    b.setActive(true);
    EXPECT_TRUE(b.lit());
    press(&b, QPointF(22, 22));
    release(&b, QPointF(22, 22));
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(b.lit());

    HoldButton compact(QStringLiteral("CUE"), Theme::cue(), true);
    const QFontMetrics fm(Theme::font(10, QFont::Bold));
    EXPECT_EQ(compact.width(), fm.horizontalAdvance(QStringLiteral("CUE")) + 16);
    EXPECT_EQ(compact.height(), std::max(22, fm.height()));
}

struct KnobDrag {
    float start;
    std::vector<double> ups;  // pointer positions above the press, in order
    std::vector<float> reports;
};

TEST(KnobView, DragsMeasureFromTheValueAtTheirStart) {
    application();
    const std::vector<KnobDrag> cases = {
        {0.2f, {75, 225}, {0.2f, 0.7f, 1.0f}},
        {0.1f, {-30}, {0.1f, 0.0f}},
        {0.5f, {}, {0.5f}},  // a press alone reports the value once
    };
    for (const KnobDrag& c : cases) {
        Knob::Options o;
        o.label = QStringLiteral("TRIM");
        Knob k(o);
        k.setValue(c.start);
        std::vector<float> reports;
        k.onChange = [&](float v) {
            reports.push_back(v);
            k.setValue(0.9f);  // the owner passes new values during the drag
        };
        const QPointF at = k.faceRect().center();
        press(&k, at);
        for (double up : c.ups) moveTo(&k, at - QPointF(0, up));
        release(&k, at);
        ASSERT_EQ(reports.size(), c.reports.size());
        for (size_t i = 0; i < reports.size(); ++i) EXPECT_NEAR(reports[i], c.reports[i], 1e-6) << i;
        EXPECT_FALSE(k.dragStart());
    }
    EXPECT_DOUBLE_EQ(Knob::pointerDegrees(0), -135);
    EXPECT_DOUBLE_EQ(Knob::pointerDegrees(0.5f), 0);
    EXPECT_DOUBLE_EQ(Knob::pointerDegrees(1), 135);
}

TEST(KnobView, DoubleClickResetsDisabledKnobsDoNothing) {
    application();
    Knob::Options o;
    o.label = QStringLiteral("MIX");
    o.resetValue = 0.25f;
    Knob k(o);
    k.setValue(0.8f);
    std::vector<float> reports;
    k.onChange = [&](float v) { reports.push_back(v); };
    doubleClick(&k, k.faceRect().center());
    ASSERT_FALSE(reports.empty());
    EXPECT_FLOAT_EQ(reports.back(), 0.25f);
    EXPECT_EQ(k.toolTip(), QStringLiteral("MIX"));
    EXPECT_FALSE(k.dimmed());

    reports.clear();
    k.setEnabledKnob(false);
    const QPointF at = k.faceRect().center();
    press(&k, at);
    moveTo(&k, at - QPointF(0, 40));
    release(&k, at);
    doubleClick(&k, at);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(k.dimmed());
    EXPECT_EQ(k.toolTip(), QStringLiteral("MIX \u00B7 ") + QString::fromStdString(L("common.notYet")));
    k.setLabelLit(true);
    EXPECT_FALSE(k.dimmed());
    EXPECT_EQ(k.toolTip(), QStringLiteral("MIX"));

    // The caption as a button runs its action; an empty label has no caption.
    int band = 0;
    Knob::Options withButton;
    withButton.label = QStringLiteral("LOW");
    withButton.labelAction = [&] { ++band; };
    Knob eq(withButton);
    const QPointF caption = eq.captionRect().center();
    press(&eq, caption);
    release(&eq, caption);
    EXPECT_EQ(band, 1);
    Knob bare(Knob::Options{});
    EXPECT_EQ(bare.sizeHint(), QSize(24, 24));
}

TEST(FaderViews, PointerPositionsMapToValues) {
    struct Case {
        double at, span;
        double want;
    };
    for (const Case& c : std::vector<Case>{{4, 120, 1}, {60, 120, 0.5}, {116, 120, 0}, {130, 120, 0}, {-10, 120, 1}})
        EXPECT_FLOAT_EQ(VerticalFader::valueAt(c.at, c.span), float(c.want)) << c.at;
    // Too short to travel: the span counts as 1, never zero or negative.
    for (double h : {9.0, 8.0, 0.0, -5.0}) {
        const float v = VerticalFader::valueAt(4.5, h);
        EXPECT_TRUE(std::isfinite(v) && v >= 0 && v <= 1) << h;
    }
    for (const Case& c : std::vector<Case>{{5, 56, 0}, {28, 56, 0.5}, {51, 56, 1}, {80, 56, 1}, {0, 56, 0}})
        EXPECT_DOUBLE_EQ(HorizontalFader::valueAt(c.at, c.span), c.want) << c.at;
    EXPECT_TRUE(std::isfinite(HorizontalFader::valueAt(3, 0)));

    application();
    HorizontalFader h;
    h.resize(56, 18);
    std::vector<double> values;
    h.onChange = [&](double v) { values.push_back(v); };
    doubleClick(&h, QPointF(50, 9));
    EXPECT_DOUBLE_EQ(values.back(), 0.5);
    EXPECT_DOUBLE_EQ(h.value(), 0.5);

    VerticalFader v(120);
    std::vector<float> fader;
    v.onChange = [&](float x) { fader.push_back(x); };
    press(&v, QPointF(11, 4));
    moveTo(&v, QPointF(11, 60));
    release(&v, QPointF(11, 60));
    EXPECT_EQ(fader, (std::vector<float>{1.0f, 0.5f}));
}

TEST(ChannelMeterView, SegmentsLightByDecibels) {
    struct Case {
        float level;
        int lit;  // segments 0..lit-1 lit
    };
    const float justAboveMinus16 = std::pow(10.0f, -15.9f / 20);
    for (const Case& c : std::vector<Case>{{1.0f, 15}, {0.5f, 14}, {0.00001f, 0}, {0, 0}, {-1, 0},
                                           {justAboveMinus16, 11}, {NAN, 0}, {INFINITY, 0}}) {
        for (int i = 0; i < ChannelMeter::kSegments; ++i) EXPECT_EQ(ChannelMeter::lit(i, c.level), i < c.lit) << c.level << " " << i;
    }
    EXPECT_EQ(ChannelMeter::segmentColour(10, true), Theme::cue());
    EXPECT_EQ(ChannelMeter::segmentColour(9, true), Theme::loop());
    EXPECT_EQ(ChannelMeter::segmentColour(13, true), Theme::red());
    EXPECT_EQ(ChannelMeter::segmentColour(13, false), Theme::faint());
}

TEST(ChannelMeterView, LiveMeterReadsThePrePeakOfTheLiveFeed) {
    ShellHarness s;
    s.show();
    DeckSnapshot snap;
    snap.loaded = true;
    snap.prePeak = 0.5f;
    s.h.engine->snapshots[2] = snap;
    s.model().refresh();
    LiveChannelMeter meter(s.model(), 2);
    EXPECT_FLOAT_EQ(meter.level(), 0.5f);
    // The steady feed carries no peaks: the meter must not read it.
    EXPECT_FLOAT_EQ(s.model().feed().steady().decks()[1].snapshot->prePeak, 0.0f);
    EXPECT_FLOAT_EQ(LiveChannelMeter::levelOf(s.model(), 9), 0.0f);
    EXPECT_FLOAT_EQ(LiveChannelMeter::levelOf(s.model(), 0), 0.0f);
    EXPECT_FLOAT_EQ(LiveChannelMeter::levelOf(s.model(), 3), 0.0f);
}

}  // namespace
}  // namespace mixer_controls_test
