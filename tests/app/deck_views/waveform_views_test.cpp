// The deck views around the painters: enlarged and scrolling waveforms, the overview strip with
// its cached bars and its click, the clock, key chip, toggle and frame text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMouseEvent>

#include "app/shell/canvas.h"
#include "app/deck_views/deck_readouts.h"
#include "app/deck_views/overview_strip.h"
#include "app/deck_views/scrolling_waveform.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "app/app_harness.h"

namespace waveform_views_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

Waveform flat(double seconds, uint8_t level = 200) {
    Waveform w;
    w.pointsPerSecond = 100;
    const size_t n = size_t(seconds * 100);
    w.low.assign(n, level);
    w.mid.assign(n, level);
    w.high.assign(n, level);
    return w;
}

// Publishes a loaded deck at a position through the model's feed.
void publish(AppModel& model, int deck, double position, double duration, bool withWave = true) {
    DeckDisplays decks = model.decks();
    DeckDisplay& d = decks[size_t(deck - 1)];
    DeckSnapshot s;
    s.loaded = true;
    s.position = position;
    s.duration = duration;
    d.snapshot = s;
    if (withWave) {
        LibraryTrack t;
        t.url = "/music/a.wav";
        TrackAnalysis a;
        a.waveform = flat(duration);
        t.analysis = a;
        d.track = t;
    }
    model.setDecks(decks);
}

struct ProbesOn {
    ProbesOn() {
        LayoutCheck::setEnabledForTesting(true);
        ProbeRegistry::shared().clear();
    }
    ~ProbesOn() {
        LayoutCheck::setEnabledForTesting(std::nullopt);
        ProbeRegistry::shared().clear();
    }
};

TEST(EnlargedWaveformsView, ZoomButtonsFollowEveryDecksStep) {
    ProbesOn probes;
    ShellHarness s;
    s.show();
    EnlargedWaveforms w(s.model(), {1, 2}, false, false);
    ASSERT_EQ(w.strips().size(), 2u);
    const struct {
        std::array<int, 4> zoom;
        bool in, out;
    } cases[] = {{{0, 0, 0, 0}, false, true}, {{6, 6, 6, 6}, true, false}, {{0, 6, 0, 0}, true, true}};
    for (const auto& c : cases) {
        s.model().setDeckZoom(c.zoom);
        w.refreshLive();
        EXPECT_EQ(w.zoomIn()->isEnabled(), c.in);
        EXPECT_EQ(w.zoomOut()->isEnabled(), c.out);
        EXPECT_TRUE(w.zoomReset()->isEnabled());
    }
    s.model().setDeckZoom({1, 5, 2, 6});
    w.zoomReset()->click();
    EXPECT_EQ(s.model().deckZoom(), (std::array<int, 4>{4, 4, 4, 4}));
    w.zoomIn()->click();  // fewer seconds on every deck
    EXPECT_EQ(s.model().deckZoom(), (std::array<int, 4>{3, 3, 3, 3}));
    w.zoomOut()->click();
    w.zoomOut()->click();
    EXPECT_EQ(s.model().deckZoom(), (std::array<int, 4>{5, 5, 5, 5}));
    for (const char* name : {"waveforms", "zoomIn", "zoomReset", "zoomOut", "wave1", "wave2"})
        EXPECT_TRUE(ProbeRegistry::shared().text(QString::fromLatin1(name)).has_value()) << name;
    EXPECT_FALSE(ProbeRegistry::shared().text(QStringLiteral("wave3")).has_value());
}

TEST(EnlargedWaveformsView, VerticalFormStacksUprightWaveforms) {
    ShellHarness s;
    s.show();
    EnlargedWaveforms w(s.model(), {3, 1, 2, 4}, true, true);
    EXPECT_TRUE(w.strips().empty());
    EXPECT_EQ(w.verticals().size(), 4u);
}

TEST(ScrollingWaveformView, HeightLimitsBeatCountAndHotSlots) {
    ShellHarness s;
    s.show();
    ScrollingWaveform plain(s.model(), 1, false, false), shortRow(s.model(), 1, false, true), fills(s.model(), 1, true, false);
    EXPECT_EQ(plain.maximumHeight(), 70);
    EXPECT_EQ(shortRow.maximumHeight(), 30);
    EXPECT_EQ(fills.maximumHeight(), QWIDGETSIZE_MAX);
    for (auto* w : {&plain, &shortRow, &fills}) EXPECT_EQ(w->minimumHeight(), 24);
    EXPECT_EQ(ScrollingWaveform::hotShown(AppMode::exportMode), 8);
    for (AppMode m : {AppMode::performance, AppMode::lighting, AppMode::edit}) EXPECT_EQ(ScrollingWaveform::hotShown(m), 16);

    // An empty deck shows no beat count; a loaded one with a grid counts bars and beats.
    EXPECT_FALSE(plain.beatCountText());
    DeckDisplays decks = s.model().decks();
    DeckSnapshot snap;
    snap.loaded = true;
    snap.position = 10;
    snap.duration = 60;
    snap.gridBPM = 120;
    decks[0].snapshot = snap;
    decks[0].beatMap = BeatMap::constant(120, 0, 0, 60);
    decks[0].snapshot->beatMapID = decks[0].beatMap->id();
    s.model().setDecks(decks);
    const auto count = decks[0].beatCount(s.model().beatCountMode());
    if (count) {
        const QString expected = QString::fromStdString(count->value) +
                                 QString::fromStdString(L(count->unitIsBars ? "waveform.bars" : "waveform.beats"));
        EXPECT_EQ(plain.beatCountText(), expected);
    } else {
        EXPECT_FALSE(plain.beatCountText());
    }
    // Painting an empty and a loaded deck goes through without fault.
    plain.resize(400, 70);
    plain.grab();
}

TEST(ScrollingWaveformView, CensorStateComesFromThePublishedPerformanceStates) {
    ShellHarness s;
    s.show();
    Wave4State& w = s.model().wave4();
    std::vector<DeckPerformanceState> perf(4);
    perf[1].sections = {{1, 2, 0, 0}};
    perf[2].censorPendingIn = 3;
    w.setPerf(perf);
    EXPECT_FALSE(ScrollingWaveform::censor(s.model(), 1));
    EXPECT_TRUE(ScrollingWaveform::censor(s.model(), 2));
    EXPECT_TRUE(ScrollingWaveform::censor(s.model(), 3));
    EXPECT_FALSE(ScrollingWaveform::censor(s.model(), 0));
    EXPECT_FALSE(ScrollingWaveform::censor(s.model(), 5));
}

TEST(OverviewStripView, BarsRepaintOnlyWhenTheyChange) {
    ProbesOn probes;
    ShellHarness s;
    s.show();
    publish(s.model(), 1, 0.5, 200);
    OverviewStrip strip(s.model(), 1, 28);
    strip.resize(300, 28);
    EXPECT_EQ(strip.bars().played, 1);  // the first bar's left edge is passed
    strip.grab();
    EXPECT_EQ(strip.barPaints(), 1);
    // A later tick within the same bar, with a copy of the same waveform: no repaint.
    publish(s.model(), 1, 1.2, 200);
    strip.grab();
    EXPECT_EQ(strip.barPaints(), 1);
    // Into the next bar: painted again. Half the track: 75 of 150 bars.
    publish(s.model(), 1, 100, 200);
    EXPECT_EQ(strip.bars().played, 75);
    strip.grab();
    EXPECT_EQ(strip.barPaints(), 2);
    s.model().prefs16().setOverviewHalf(true);
    strip.grab();
    EXPECT_EQ(strip.barPaints(), 3);
    s.model().setWaveformColor(AppModel::WaveformColor::rgb);
    strip.grab();
    EXPECT_EQ(strip.barPaints(), 4);
    EXPECT_TRUE(ProbeRegistry::shared().text(QStringLiteral("overview1")).has_value());
}

TEST(OverviewStripView, StemWaveformWinsOverTheAnalysis) {
    ShellHarness s;
    s.show();
    publish(s.model(), 2, 0, 100);
    OverviewStrip strip(s.model(), 2, 28);
    strip.resize(300, 28);
    EXPECT_EQ(strip.bars().waveform->low[0], 200);
    DeckDisplays decks = s.model().decks();
    decks[1].stemWaveform = flat(100, 9);
    s.model().setDecks(decks);
    EXPECT_EQ(strip.bars().waveform->low[0], 9);
}

TEST(OverviewStripView, ClickSeeksToTheFraction) {
    ShellHarness s;
    s.show();
    publish(s.model(), 1, 0, 200);
    OverviewStrip strip(s.model(), 1, 28);
    strip.resize(200, 28);
    auto click = [&](double x) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 10), QPointF(x, 10), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, 10), QPointF(x, 10), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&strip, &press);
        QApplication::sendEvent(&strip, &release);
    };
    auto seeks = [&] {
        std::vector<double> out;
        for (const auto& c : s.h.engine->sent)
            if (c.kind == CommandKind::seek && c.deck() == 1) out.push_back(c.p.deckDouble.value);
        return out;
    };
    click(0);
    click(50);  // a quarter of a 200-second track
    EXPECT_EQ(seeks(), (std::vector<double>{0, 50}));
    // A deck whose duration is 0 is not sought.
    publish(s.model(), 1, 0, 0, false);
    click(50);
    EXPECT_EQ(seeks().size(), 2u);
}

TEST(LiveDeckClockView, ElapsedAndRemainingFromTheLiveFeed) {
    ProbesOn probes;
    ShellHarness s;
    s.show();
    LiveDeckClock remaining(s.model(), 1, true, Theme::text(), Theme::font(13, QFont::Bold));
    LiveDeckClock elapsed(s.model(), 2, false, Theme::text(), Theme::font(13, QFont::Bold));
    EXPECT_EQ(remaining.text(), QStringLiteral("-00:00.0"));
    EXPECT_EQ(elapsed.text(), QStringLiteral("00:00.0"));
    publish(s.model(), 2, 125.87, 300);
    publish(s.model(), 1, 300.5, 300);  // past the end: remaining counts as 0
    remaining.refreshLive();
    elapsed.refreshLive();
    EXPECT_EQ(elapsed.text(), QStringLiteral("02:05.8"));
    EXPECT_EQ(remaining.text(), QStringLiteral("-00:00.0"));
    EXPECT_EQ(ProbeRegistry::shared().text(QStringLiteral("elapsed2")), QStringLiteral("02:05.8"));
    EXPECT_EQ(ProbeRegistry::shared().text(QStringLiteral("remaining1")), QStringLiteral("-00:00.0"));
    elapsed.setRemaining(true);
    EXPECT_FALSE(ProbeRegistry::shared().text(QStringLiteral("elapsed2")).has_value());
    EXPECT_EQ(ProbeRegistry::shared().text(QStringLiteral("remaining2")), QStringLiteral("-02:54.1"));
}

TEST(LiveDeckClockView, NoProbeOutsideTheSelfCheck) {
    LayoutCheck::setEnabledForTesting(false);
    ProbeRegistry::shared().clear();
    ShellHarness s;
    LiveDeckClock clock(s.model(), 1, true, Theme::text(), Theme::font(13));
    EXPECT_TRUE(ProbeRegistry::shared().probes().empty());
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

TEST(DeckToggleView, SizeDisabledStateAndHelp) {
    application();
    int clicks = 0;
    DeckToggle t(QStringLiteral("A"), Theme::loop(), [&] { ++clicks; });
    EXPECT_EQ(t.sizeHint(), QSize(54, 20));
    t.click();
    EXPECT_EQ(clicks, 1);
    t.setUsable(false);
    t.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(t.toolTip(), QStringLiteral("A \u00B7 ") + QString::fromStdString(L("common.notYet")));
    t.setUsable(true);
    EXPECT_EQ(t.toolTip(), QStringLiteral("A"));
}

TEST(FrameTextPaint, WiderTextShrinksRightAligned) {
    application();
    const QFont f = Theme::font(11);
    const QString text = QStringLiteral("12.3");
    const double w = QFontMetricsF(f).horizontalAdvance(text);
    RecordingCanvas c;
    FrameText::paint(c, QSizeF(w / 2, 14), text, f, Qt::white);
    const auto scales = c.of(RecordingCanvas::Kind::scale);
    ASSERT_EQ(scales.size(), 1u);
    EXPECT_NEAR(scales[0].a, 0.5, 1e-9);
    const auto moves = c.of(RecordingCanvas::Kind::translate);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NEAR(moves[0].a, w / 2, 1e-9);  // the trailing edge
    RecordingCanvas fits;
    FrameText::paint(fits, QSizeF(w * 2, 14), text, f, Qt::white);
    EXPECT_TRUE(fits.of(RecordingCanvas::Kind::scale).empty());
    EXPECT_EQ(fits.of(RecordingCanvas::Kind::text)[0].text, text);
}

TEST(BeatCountTemplateText, LongerWordWithRoomForDigits) {
    const QString bars = QString::fromStdString(L("waveform.bars")), beats = QString::fromStdString(L("waveform.beats"));
    EXPECT_EQ(BeatCountTemplate::text(), QStringLiteral("-000.0") + (beats.size() > bars.size() ? beats : bars));
}

TEST(KeyChipView, TextAndKeyColour) {
    application();
    KeyChip chip;
    MusicalKey key;
    key.tonic = 9;
    key.minor = true;
    chip.setKey(key, QStringLiteral("8A"));
    EXPECT_EQ(chip.text(), QStringLiteral("8A"));
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("8A"));
    EXPECT_GT(chip.sizeHint().width(), QFontMetrics(chip.font()).horizontalAdvance(QStringLiteral("8A")));
    chip.resize(chip.sizeHint());
    chip.grab();
}

}  // namespace
}  // namespace waveform_views_test
