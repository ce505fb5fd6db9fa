// What the refresh tick repaints: nothing of a deck that stands still, the play head's places in
// an overview, and a playing deck's waveform from its scrolling picture, the same as drawn afresh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>

#include <cmath>
#include <vector>

#include "app/app_harness.h"
#include "app/deck_views/deck_layouts.h"
#include "app/deck_views/overview_strip.h"
#include "app/deck_views/scrolling_waveform.h"
#include "app/mixer_views/track_info.h"
#include "app/shell/content_view.h"

namespace sorvane {
namespace deck_repaint_test {
namespace {

using namespace sorvane::test;

// A waveform whose points change from one to the next, so a picture shifted wrongly shows.
Waveform ridged(double seconds) {
    Waveform w;
    w.pointsPerSecond = 100;
    const size_t n = size_t(seconds * 100);
    for (size_t i = 0; i < n; ++i) {
        w.low.push_back(uint8_t(60 + (i * 37) % 190));
        w.mid.push_back(uint8_t(40 + (i * 13) % 160));
        w.high.push_back(uint8_t(20 + (i * 7) % 120));
    }
    return w;
}

void publishDeck(AppModel& model, int deck, double position, bool playing) {
    DeckDisplays decks = model.decks();
    DeckDisplay& d = decks[size_t(deck - 1)];
    DeckSnapshot s;
    s.loaded = true;
    s.playing = playing;
    s.position = position;
    s.duration = 200;
    s.cuePoint = 5;
    s.hotCues[0] = 30;
    d.snapshot = s;
    LibraryTrack t;
    t.url = "/music/ridged.wav";
    TrackAnalysis a;
    a.waveform = ridged(200);
    t.analysis = a;
    d.track = t;
    model.setDecks(decks);
}

// The widgets painted, with the part of each that was painted.
struct PaintLog : QObject {
    std::vector<std::pair<QWidget*, QRect>> paints;
    PaintLog() { QApplication::instance()->installEventFilter(this); }
    ~PaintLog() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(watched)) paints.emplace_back(w, static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
    std::vector<QRect> of(const QWidget* w) const {
        std::vector<QRect> out;
        for (const auto& [painted, r] : paints)
            if (painted == w) out.push_back(r);
        return out;
    }
    int within(const QWidget* root) const {
        int n = 0;
        for (const auto& [painted, r] : paints)
            if (painted == root || root->isAncestorOf(painted)) ++n;
        return n;
    }
};

void tick(ShellHarness& s) {
    s.window().refresh();
    QApplication::processEvents();
}

OverviewStrip* overviewOf(QWidget* parent) {
    for (QWidget* w : parent->findChildren<QWidget*>())
        if (auto* o = dynamic_cast<OverviewStrip*>(w)) return o;
    return nullptr;
}

TEST(DeckRepaints, DecksThatStandStillRepaintNothingAndAMovingOneOnlyItself) {
    ShellHarness s;
    s.window().resize(1360, 780);
    s.show();
    publishDeck(s.model(), 1, 40, false);
    publishDeck(s.model(), 2, 60, false);
    tick(s);
    tick(s);
    DeckArea* area = s.window().content()->deckArea();
    ASSERT_NE(area->waveforms(), nullptr);
    ASSERT_EQ(area->waveforms()->strips().size(), 2u);
    {
        PaintLog log;
        for (int i = 0; i < 3; ++i) tick(s);
        EXPECT_EQ(log.within(area), 0);
    }
    // Deck 1 moves on: its strip repaints, deck 2's does not.
    PaintLog log;
    publishDeck(s.model(), 1, 40.5, false);
    tick(s);
    EXPECT_FALSE(log.of(area->waveforms()->strips()[0]).empty());
    EXPECT_TRUE(log.of(area->waveforms()->strips()[1]).empty());
    ASSERT_EQ(area->trackInfos().size(), 2u);
    EXPECT_TRUE(log.of(overviewOf(area->trackInfos()[1])).empty());
}

TEST(DeckRepaints, AnOverviewRepaintsOnlyThePlayHeadsPlacesWhileNoBarChanges) {
    ShellHarness s;
    s.window().resize(1360, 780);
    s.show();
    publishDeck(s.model(), 1, 40, false);
    tick(s);
    DeckArea* area = s.window().content()->deckArea();
    ASSERT_FALSE(area->trackInfos().empty());
    OverviewStrip* overview = overviewOf(area->trackInfos()[0]);
    ASSERT_NE(overview, nullptr);
    const int n = OverviewStrip::columns(overview->width());
    ASSERT_GT(n, 40);
    // Two places within the same bar, a few pixels apart: no bar changes its colour.
    const double a = 200.0 * 20.1 / n, b = 200.0 * 20.9 / n;
    publishDeck(s.model(), 1, a, false);
    tick(s);
    const int bars = overview->barPaints();
    PaintLog log;
    publishDeck(s.model(), 1, b, false);
    tick(s);
    const auto painted = log.of(overview);
    ASSERT_FALSE(painted.empty());
    for (const QRect& r : painted) EXPECT_LE(r.width(), 12) << r.x() << " " << r.width();
    EXPECT_EQ(overview->barPaints(), bars);
    // Into the next bar: the whole strip and its bars.
    publishDeck(s.model(), 1, 200.0 * 22.5 / n, false);
    tick(s);
    EXPECT_EQ(log.of(overview).back().width(), overview->width());
    EXPECT_EQ(overview->barPaints(), bars + 1);
}

// Pixels that differ by more than a rounding step in any channel.
int differing(const QImage& a, const QImage& b, const QRect& outside) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (outside.contains(x, y)) continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 || std::abs(qBlue(p) - qBlue(q)) > 2)
                ++n;
        }
    return n;
}

TEST(ScrollingWaveformView, APlayingDeckScrollsItsPictureAndDrawsOnlyTheTimeThatComesIn) {
    ShellHarness s;
    s.show();
    // Deck 1 plays and scrolls its picture; deck 2 stands at the same places and is drawn afresh.
    ScrollingWaveform playing(s.model(), 1, false, false), still(s.model(), 2, false, false);
    for (ScrollingWaveform* w : {&playing, &still}) w->resize(600, 70);
    const double seconds = s.model().waveformSeconds(1);
    ASSERT_EQ(seconds, s.model().waveformSeconds(2));
    const double k = 600 / seconds;
    // The deck badges differ; the rest of the pictures must not.
    const QRect badges(0, 0, 24, 24);
    // Off any whole column, so no column edge stands on a pixel's half where rounding could go
    // either way.
    double position = 40.0123;
    publishDeck(s.model(), 1, position, true);
    publishDeck(s.model(), 2, position, false);
    // Drawn from the picture at the place it was drawn for: the same pixels.
    EXPECT_EQ(differing(playing.grab().toImage(), still.grab().toImage(), badges), 0);
    EXPECT_EQ(playing.spanDraws(), 1);
    EXPECT_EQ(still.spanDraws(), 0);
    // Small steps shift the picture without drawing; a step past its edge draws only the new time.
    // Shifted by whole pixels the columns may round differently where an edge falls within a hair
    // of a pixel's half: a picture out of place would differ in most of its columns.
    const struct {
        double pixels;
        int draws;
    } steps[] = {{5, 1}, {40, 1}, {250, 1}, {400, 2}, {-90, 2}, {-700, 3}, {3000, 4}};
    for (const auto& step : steps) {
        position += step.pixels / k;
        publishDeck(s.model(), 1, position, true);
        publishDeck(s.model(), 2, position, false);
        EXPECT_LE(differing(playing.grab().toImage(), still.grab().toImage(), badges), 600 * 70 / 100) << step.pixels;
        EXPECT_EQ(playing.spanDraws(), step.draws) << step.pixels;
    }
}

}  // namespace
}  // namespace deck_repaint_test
}  // namespace sorvane
