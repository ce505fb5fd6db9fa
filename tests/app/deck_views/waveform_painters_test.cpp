// The scrolling waveform's and the overview strip's painters, checked as lists of shapes on a
// recording canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "app/deck_views/overview_strip.h"
#include "app/deck_views/scrolling_waveform.h"
#include "app/deck_views/waveform_paint.h"
#include "app/shell/theme.h"
#include "app/app_harness.h"

namespace waveform_painters_test {
namespace {

using namespace sorvane;
using Kind = RecordingCanvas::Kind;
using Scheme = AppModel::WaveformColor;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A waveform of `seconds` at `rate` points per second, every band at `level`.
Waveform flat(double seconds, double rate = 100, uint8_t level = 200) {
    Waveform w;
    w.pointsPerSecond = rate;
    const size_t n = size_t(seconds * rate);
    w.low.assign(n, level);
    w.mid.assign(n, level);
    w.high.assign(n, level);
    return w;
}

DeckDisplay loadedAt(double position, double duration = 60, Waveform wave = flat(60)) {
    DeckDisplay d;
    DeckSnapshot s;
    s.loaded = true;
    s.position = position;
    s.duration = duration;
    s.cuePoint = 0;
    d.snapshot = s;
    LibraryTrack t;
    t.url = "/music/a.wav";
    TrackAnalysis a;
    a.waveform = std::move(wave);
    t.analysis = a;
    d.track = t;
    return d;
}

RecordingCanvas scroll(const DeckDisplay& d, double seconds = 8, Scheme scheme = Scheme::threeBand,
                       QSizeF size = {800, 70}, std::optional<DeckPerformanceState> censor = std::nullopt,
                       int hotShown = 16, bool vocal = false) {
    RecordingCanvas c;
    ScrollingWaveform::draw(c, size, d, 1, seconds, scheme, censor, hotShown, vocal);
    return c;
}

// Every rectangle of every band path of the waveform (the six paths in their order).
std::vector<QRectF> waveRects(const RecordingCanvas& c) {
    std::vector<QRectF> out;
    for (const auto& s : c.of(Kind::path))
        for (const QRectF& r : s.path.rects())
            if (r.width() >= 1.2 - 1e-9 && r.height() < 70) out.push_back(r);
    return out;
}

// Full-height rectangles of a width (grid lines 1 or 1.5, marks 2) inside paths.
std::vector<double> pathLines(const RecordingCanvas& c, double width, double height = 70) {
    std::vector<double> xs;
    for (const auto& s : c.of(Kind::path))
        for (const QRectF& r : s.path.rects())
            if (std::fabs(r.width() - width) < 1e-9 && std::fabs(r.height() - height) < 1e-9) xs.push_back(r.x());
    return xs;
}

std::vector<RecordingCanvas::Shape> rectsOf(const RecordingCanvas& c, const QColor& colour) {
    std::vector<RecordingCanvas::Shape> out;
    for (const auto& s : c.of(Kind::rect))
        if (s.colour.rgba() == colour.rgba()) out.push_back(s);
    return out;
}

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

// ---- Scrolling waveform ----

TEST(ScrollingWaveformDraw, StepAndColumnsFollowTheWidthNotTheZoom) {
    // 8 s across 800 points at 100 points per second: 801 points, every one drawn, 1.2 pt wide.
    RecordingCanvas eight = scroll(loadedAt(10));
    const auto paths8 = eight.of(Kind::path);
    size_t lowColumns = 0;
    for (const auto& s : paths8)
        if (s.colour.rgba() == Theme::low().rgba() || s.colour.rgba() == alpha(Theme::low(), 0.55).rgba())
            lowColumns += s.path.rects().size();
    EXPECT_EQ(lowColumns, 801u);
    const auto rects = waveRects(eight);
    ASSERT_FALSE(rects.empty());
    EXPECT_DOUBLE_EQ(rects.front().width(), 1.2);
    double left = 1e9;
    for (const QRectF& r : rects) left = std::min(left, r.x());
    EXPECT_DOUBLE_EQ(left, 0.0);  // point 600 (6 s) at the left edge

    // 32 s: step 4, still 801 columns across the same width.
    RecordingCanvas wide = scroll(loadedAt(20), 32);
    size_t wideColumns = 0;
    std::vector<double> xs;
    for (const auto& s : wide.of(Kind::path))
        if (s.colour.rgba() == Theme::low().rgba() || s.colour.rgba() == alpha(Theme::low(), 0.55).rgba())
            for (const QRectF& r : s.path.rects()) {
                ++wideColumns;
                xs.push_back(r.x());
            }
    EXPECT_EQ(wideColumns, 801u);
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[1] - xs[0], 1.0, 1e-9);  // 4 points of 0.25 pt each
}

TEST(ScrollingWaveformDraw, PlayedColumnsAreDimmedAndHeightsFollowTheScheme) {
    RecordingCanvas c = scroll(loadedAt(10));
    // Band paths: unplayed first, then played at 0.55 of the band's opacity.
    std::map<QRgb, size_t> counts;
    for (const auto& s : c.of(Kind::path)) counts[s.colour.rgba()] += s.path.rects().size();
    EXPECT_EQ(counts[Theme::low().rgba()], 401u);                    // 10 s onwards
    EXPECT_EQ(counts[alpha(Theme::low(), 0.55).rgba()], 400u);       // 6 s up to 10 s
    // Three-band heights: low 0.95, mid 0.7, high 0.4 of the half-height, for bytes of 200.
    const double m = 35, a = 200.0 / 255.0;
    for (const auto& s : c.of(Kind::path)) {
        if (s.path.rects().empty() || s.path.rects()[0].width() < 1.2 - 1e-9) continue;
        const double h = s.path.rects()[0].height() / 2;
        if (s.colour.rgba() == Theme::low().rgba()) {
            EXPECT_NEAR(h, 0.95 * m * a, 1e-9);
        }
    }
    // The blue scheme: the envelope, and 0.45 of the high band over it; no third band.
    RecordingCanvas blue = scroll(loadedAt(10), 8, Scheme::blue);
    std::set<double> heights;
    for (const auto& s : blue.of(Kind::path))
        for (const QRectF& r : s.path.rects())
            if (r.width() >= 1.2 - 1e-9 && r.height() < 70) heights.insert(std::round(r.height() / 2 * 1e6) / 1e6);
    EXPECT_EQ(heights.size(), 2u);
    EXPECT_TRUE(heights.count(std::round(m * 0.95 * a * 1e6) / 1e6));
    EXPECT_TRUE(heights.count(std::round(0.45 * m * a * 1e6) / 1e6));
}

TEST(ScrollingWaveformDraw, RgbColumnsCarryTheirOwnColour) {
    Waveform w = flat(60, 100, 0);
    w.low[1000] = 255;  // 10 s: a pure low column at the play head
    RecordingCanvas c = scroll(loadedAt(10, 60, w), 8, Scheme::rgb);
    std::vector<RecordingCanvas::Shape> columns;
    for (const auto& s : c.of(Kind::rect))
        if (std::fabs(s.rect.width() - 1.2) < 1e-9) columns.push_back(s);
    ASSERT_EQ(columns.size(), 1u);  // silent columns draw nothing
    EXPECT_EQ(columns[0].colour.rgba(), QColor::fromRgbF(1, 0, 0).rgba());
    EXPECT_NEAR(columns[0].rect.height() / 2, 0.95 * 35, 1e-9);
    EXPECT_TRUE(waveRects(c).empty());
}

TEST(ScrollingWaveformDraw, WithoutSnapshotOnlyWaveFromTheCentreAndPlayHead) {
    DeckDisplay d = loadedAt(0);
    d.snapshot.reset();
    RecordingCanvas c = scroll(d);
    const auto rects = waveRects(c);
    ASSERT_FALSE(rects.empty());
    for (const QRectF& r : rects) EXPECT_GE(r.x(), 400.0);
    // Only the play head among the plain rectangles: no loop, grid, cue.
    const auto plain = c.of(Kind::rect);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].rect, QRectF(399, 0, 2, 70));
    EXPECT_EQ(plain[0].colour.rgba(), QColor(Qt::white).rgba());
}

TEST(ScrollingWaveformDraw, PositionNotFiniteLeavesTheCanvasUntouched) {
    EXPECT_TRUE(scroll(loadedAt(kNaN)).shapes.empty());
    EXPECT_TRUE(scroll(loadedAt(std::numeric_limits<double>::infinity())).shapes.empty());
}

TEST(ScrollingWaveformDraw, DamagedWaveformsAndSpansNeverReadPastABand) {
    // Points per second 0 or not finite: no waveform layer, the rest stands.
    for (double rate : {0.0, -5.0, kNaN}) {
        Waveform w = flat(60);
        w.pointsPerSecond = rate;
        RecordingCanvas c = scroll(loadedAt(10, 60, w));
        EXPECT_TRUE(waveRects(c).empty()) << rate;
        EXPECT_FALSE(c.of(Kind::rect).empty());
    }
    // A span that is not finite or not positive: only the play head.
    for (double span : {0.0, kNaN, std::numeric_limits<double>::infinity()}) {
        RecordingCanvas c = scroll(loadedAt(10), span);
        ASSERT_EQ(c.shapes.size(), 1u) << span;
        EXPECT_EQ(c.shapes[0].rect, QRectF(399, 0, 2, 70));
    }
    // Bands of different lengths: drawn over the shortest (mid holds 7 s, the window ends at 14 s).
    Waveform w = flat(60);
    w.mid.resize(700);
    RecordingCanvas c = scroll(loadedAt(10, 60, w));
    for (const QRectF& r : waveRects(c)) EXPECT_LT(r.x(), 400 + 100 * (7.0 - 10.0) + 1e-6);
    // Positions and cues far beyond any track stay finite and safe.
    DeckDisplay huge = loadedAt(1e300);
    huge.snapshot->hotCues[0] = 1e308;
    RecordingCanvas far = scroll(huge);
    EXPECT_FALSE(far.shapes.empty());
}

TEST(ScrollingWaveformDraw, StartAndEndOfTrackLeaveNothingOutside) {
    DeckDisplay start = loadedAt(0, 60);
    start.snapshot->gridBPM = 120;
    RecordingCanvas c = scroll(start);
    for (const QRectF& r : waveRects(c)) EXPECT_GE(r.x(), 400.0);
    for (double x : pathLines(c, 1)) EXPECT_GE(x, 400.0);
    for (double x : pathLines(c, 1.5)) EXPECT_GE(x, 400.0);

    DeckDisplay end = loadedAt(60, 60);
    end.snapshot->gridBPM = 120;
    RecordingCanvas e = scroll(end);
    for (const QRectF& r : waveRects(e)) EXPECT_LT(r.x(), 400.0);
    for (double x : pathLines(e, 1)) EXPECT_LE(x, 400.0);
}

TEST(ScrollingWaveformDraw, ConstantGridPutsLinesOnTheBeatsAndDownbeatsEveryBar) {
    DeckDisplay d = loadedAt(10);
    d.snapshot->gridBPM = 120;  // a beat every 0.5 s, a bar every 2 s
    d.snapshot->gridFirstBeat = 0;
    d.snapshot->gridFirstDownbeat = 0;
    RecordingCanvas c = scroll(d);
    std::vector<double> downbeats, beats;
    for (double x : pathLines(c, 1.5))
        if (x >= 0 && x <= 800) downbeats.push_back(x);
    for (double x : pathLines(c, 1))
        if (x >= 0 && x <= 800) beats.push_back(x);
    EXPECT_EQ(downbeats, (std::vector<double>{0, 200, 400, 600, 800}));
    EXPECT_EQ(beats.size(), 12u);  // the other beats between 6 s and 14 s
    for (double x : beats) EXPECT_NEAR(std::fmod(x, 50.0), 0.0, 1e-9);
    // Downbeats red at 0.55, other beats white at 0.1.
    bool red = false, white = false;
    for (const auto& s : c.of(Kind::path)) {
        if (s.colour.rgba() == alpha(Theme::red(), 0.55).rgba()) red = true;
        if (s.colour.rgba() == QColor::fromRgbF(1, 1, 1, 0.1f).rgba()) white = true;
    }
    EXPECT_TRUE(red && white);
}

TEST(ScrollingWaveformDraw, BeatMapGridIsUsedOnlyWhenItBelongsToTheSnapshot) {
    DeckDisplay d = loadedAt(10);
    d.beatMap = BeatMap::constant(120, 0, 0, 60);
    d.snapshot->gridBPM = 100;  // a different constant grid, to tell the two apart
    d.snapshot->beatMapID = d.beatMap->id();
    RecordingCanvas byMap = scroll(d);
    std::vector<double> downbeats, beats;
    for (double x : pathLines(byMap, 1.5))
        if (x > -1e-6 && x < 800 + 1e-6) downbeats.push_back(std::round(x * 1e6) / 1e6);
    for (double x : pathLines(byMap, 1))
        if (x > -1e-6 && x < 800 + 1e-6) beats.push_back(x);
    EXPECT_EQ(downbeats, (std::vector<double>{0, 200, 400, 600, 800}));
    EXPECT_EQ(beats.size(), 12u);

    // Another map's identifier: the constant grid of 100 BPM.
    d.snapshot->beatMapID = d.beatMap->id() + 1000;
    RecordingCanvas fallback = scroll(d);
    const auto lines = pathLines(fallback, 1);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NEAR(lines[1] - lines[0], 60.0, 1e-9);  // 0.6 s apart

    // A zero identifier with a map present: no grid at all.
    d.snapshot->beatMapID = 0;
    RecordingCanvas none = scroll(d);
    EXPECT_TRUE(pathLines(none, 1).empty());
    EXPECT_TRUE(pathLines(none, 1.5).empty());
}

TEST(ScrollingWaveformDraw, UnloadedSnapshotShowsLoopAndGridButNoMarks) {
    DeckDisplay d = loadedAt(10);
    d.snapshot->loaded = false;
    d.snapshot->gridBPM = 120;
    d.snapshot->loopActive = true;
    d.snapshot->loopStart = 9;
    d.snapshot->loopEnd = 11;
    d.snapshot->hotCues[0] = 10;
    d.snapshot->memoryCues = {10};
    d.snapshot->slipping = true;
    d.snapshot->slipPosition = 9;
    DeckPerformanceState censor;
    censor.sections = {{9, 11, 0, 0}};
    RecordingCanvas c = scroll(d, 8, Scheme::threeBand, {800, 70}, censor);
    const auto loops = rectsOf(c, alpha(Theme::loop(), 0.16));
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].rect, QRectF(300, 0, 200, 70));
    EXPECT_FALSE(pathLines(c, 1).empty());
    EXPECT_TRUE(c.of(Kind::triangle).empty());
    EXPECT_TRUE(rectsOf(c, Theme::cue()).empty());
    EXPECT_TRUE(rectsOf(c, WaveformPaint::yellow()).empty());

    // A loop whose end equals its start, or an inactive loop, draws no band.
    d.snapshot->loopEnd = 9;
    EXPECT_TRUE(rectsOf(scroll(d), alpha(Theme::loop(), 0.16)).empty());
    d.snapshot->loopEnd = 11;
    d.snapshot->loopActive = false;
    EXPECT_TRUE(rectsOf(scroll(d), alpha(Theme::loop(), 0.16)).empty());
}

TEST(ScrollingWaveformDraw, CueMarksFollowHotShownAndTheirLoops) {
    DeckDisplay d = loadedAt(10);
    DeckSnapshot& s = *d.snapshot;
    s.hotCues[0] = 9;
    s.hotLoopEnds[0] = 11;  // a hot loop
    s.hotCues[9] = 10.5;    // slot 9: shown with 16 slots only
    s.hotLoopEnds[9] = 11;
    s.memoryCues = {8, 12};
    s.memoryLoopEnds = {9, 12};  // the second loop does not end after its start
    s.cuePoint = 7;
    s.slipping = true;
    s.slipPosition = 9.5;
    auto hotLines = [&](const RecordingCanvas& c) {
        std::vector<double> xs;
        for (const auto& r : c.of(Kind::rect))
            if (r.rect.width() == 2 && r.rect.height() == 70 && r.colour.alphaF() > 0.85f && r.colour.alphaF() < 0.95f)
                xs.push_back(r.rect.x());
        return xs;
    };
    RecordingCanvas all = scroll(d);
    EXPECT_EQ(hotLines(all), (std::vector<double>{299, 449}));
    RecordingCanvas eight = scroll(d, 8, Scheme::threeBand, {800, 70}, std::nullopt, 8);
    EXPECT_EQ(hotLines(eight), (std::vector<double>{299}));
    // Hot loop bar at the top, 4 pt high, only for slot 0 with eight slots.
    std::vector<QRectF> bars;
    for (const auto& r : eight.of(Kind::rect))
        if (r.rect.y() == 0 && r.rect.height() == 4) bars.push_back(r.rect);
    EXPECT_EQ(bars, (std::vector<QRectF>{QRectF(300, 0, 200, 4)}));
    // Memory ticks without a stored colour are red; only the first has a loop bar.
    const auto ticks = rectsOf(all, Theme::red());
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].rect, QRectF(199, 64, 2, 6));
    const auto memLoops = rectsOf(all, alpha(Theme::cue(), 0.8));
    EXPECT_EQ(memLoops.size(), 1u);
    EXPECT_EQ(memLoops[0].rect, QRectF(200, 66, 100, 4));
    // Cue line, slip line, and the play head last.
    EXPECT_EQ(rectsOf(all, Theme::cue())[0].rect, QRectF(99, 0, 2, 70));
    EXPECT_EQ(rectsOf(all, WaveformPaint::yellow())[0].rect, QRectF(349, 0, 2, 70));
    EXPECT_EQ(all.shapes.back().rect, QRectF(399, 0, 2, 70));
    // An empty slot (negative start) has neither line nor loop.
    d.snapshot->hotCues[0] = -1;
    EXPECT_EQ(hotLines(scroll(d)), (std::vector<double>{449}));
}

TEST(ScrollingWaveformDraw, CensorSectionsAndPendingIn) {
    DeckDisplay d = loadedAt(10);
    DeckPerformanceState c;
    c.censorOn = true;
    c.sections = {{9, 11, 0, 0}};
    RecordingCanvas lit = scroll(d, 8, Scheme::threeBand, {800, 70}, c);
    const QColor y = WaveformPaint::yellow();
    const auto band = rectsOf(lit, alpha(y, 0.26));  // the play head is inside: current
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0].rect, QRectF(300, 0, 200, 70));
    const auto tris = lit.of(Kind::triangle);
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_EQ(tris[0].triangle, (CanvasTriangle{{300, 0}, {307, 0}, {300, 7}}));
    EXPECT_EQ(tris[1].triangle, (CanvasTriangle{{500, 0}, {493, 0}, {500, 7}}));

    // A pending IN point: drawn at the window's edge, not just beyond it.
    DeckPerformanceState pending;
    pending.censorPendingIn = 6;  // exactly the left edge
    EXPECT_EQ(scroll(d, 8, Scheme::threeBand, {800, 70}, pending).of(Kind::triangle).size(), 1u);
    pending.censorPendingIn = 5.999;
    EXPECT_TRUE(scroll(d, 8, Scheme::threeBand, {800, 70}, pending).of(Kind::triangle).empty());
}

TEST(ScrollingWaveformDraw, VocalStripWhenShown) {
    DeckDisplay d = loadedAt(10);
    d.vocal = VocalLevels(std::vector<uint8_t>(400, 4), 0);  // voice at full level throughout
    d.vocal->levels[200] = 0;
    EXPECT_TRUE(rectsOf(scroll(d), QColor(50, 180, 200)).empty());
    RecordingCanvas c = scroll(d, 8, Scheme::threeBand, {800, 70}, std::nullopt, 16, true);
    const auto top = rectsOf(c, QColor(50, 180, 200));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_DOUBLE_EQ(top[0].rect.y(), 65.0);
    EXPECT_EQ(rectsOf(c, QColor(0, 125, 225)).size(), 1u);
    // The silent step is masked in black.
    EXPECT_EQ(rectsOf(c, QColor::fromRgbF(0, 0, 0, 1)).size(), 1u);
}

// ---- Overview strip ----

TEST(OverviewStripDraw, ColumnsAndPlayedCount) {
    EXPECT_EQ(OverviewStrip::columns(300), 150);
    EXPECT_EQ(OverviewStrip::columns(3.9), 1);
    EXPECT_EQ(OverviewStrip::columns(kNaN), 1);
    DeckSnapshot s;
    s.duration = 200;
    const struct {
        double position;
        int played;
    } cases[] = {{0, 0}, {-4, 0}, {100, 75}, {100.01, 76}, {200, 150}, {250, 150}, {kNaN, 0}};
    for (const auto& c : cases) {
        s.position = c.position;
        EXPECT_EQ(OverviewStrip::playedColumns(&s, 150), c.played) << c.position;
    }
    EXPECT_EQ(OverviewStrip::playedColumns(nullptr, 150), 0);
}

TEST(OverviewStripDraw, BarsShowEachBarsPeak) {
    // Five minutes at 100 points per second across 600 pt: 300 bars of 100 points.
    Waveform w = flat(300, 100, 0);
    w.low[150] = 255;  // one loud point in bar 1
    RecordingCanvas c;
    OverviewStrip::drawBars(c, {600, 28}, &w, 0, Scheme::blue, false);
    const auto paths = c.of(Kind::path);
    ASSERT_EQ(paths.size(), 1u);  // only bar 1 has anything to draw
    ASSERT_EQ(paths[0].path.rects().size(), 1u);
    EXPECT_EQ(paths[0].path.rects()[0], QRectF(2, 14 - 14 * 0.95, 1.4, 28 * 0.95));

    // Fewer points than bars: 10 points over 300 bars, the first 30 all show point 0.
    Waveform few = flat(0.1, 100, 0);
    few.low[0] = 255;
    RecordingCanvas f;
    OverviewStrip::drawBars(f, {600, 28}, &few, 0, Scheme::blue, false);
    ASSERT_EQ(f.of(Kind::path).size(), 1u);
    EXPECT_EQ(f.of(Kind::path)[0].path.rects().size(), 30u);
    EXPECT_EQ(f.of(Kind::path)[0].path.rects().back().x(), 58.0);

    // A strip one point wide: one bar over every point.
    RecordingCanvas one;
    OverviewStrip::drawBars(one, {1, 28}, &w, 0, Scheme::blue, false);
    EXPECT_EQ(one.of(Kind::path)[0].path.rects().size(), 1u);
}

TEST(OverviewStripDraw, PlayedBarsHalfBarsAndEmptyWaveforms) {
    Waveform w = flat(300, 100, 255);
    RecordingCanvas c;
    OverviewStrip::drawBars(c, {600, 28}, &w, 150, Scheme::threeBand, false);
    std::map<QRgb, size_t> n;
    for (const auto& s : c.of(Kind::path)) n[s.colour.rgba()] += s.path.rects().size();
    EXPECT_EQ(n[Theme::low().rgba()], 150u);
    EXPECT_EQ(n[alpha(Theme::low(), 0.45).rgba()], 150u);

    // With `half` the bars stand on the bottom edge and the full height is the scale (the
    // envelope of full bytes is 0.95); otherwise they spread from the middle line.
    RecordingCanvas half;
    OverviewStrip::drawBars(half, {600, 28}, &w, 0, Scheme::blue, true);
    const QRectF h = half.of(Kind::path)[0].path.rects()[0];
    EXPECT_NEAR(h.top(), 28 - 28 * 0.95, 1e-9);
    EXPECT_NEAR(h.center().y(), 28, 1e-9);
    RecordingCanvas full;
    OverviewStrip::drawBars(full, {600, 28}, &w, 0, Scheme::blue, false);
    const QRectF f = full.of(Kind::path)[0].path.rects()[0];
    EXPECT_NEAR(f.top(), 14 - 14 * 0.95, 1e-9);
    EXPECT_NEAR(f.bottom(), 14 + 14 * 0.95, 1e-9);

    // No waveform, no points, or bands of different lengths (drawn over the shortest).
    RecordingCanvas none;
    OverviewStrip::drawBars(none, {600, 28}, nullptr, 0, Scheme::blue, false);
    Waveform empty;
    OverviewStrip::drawBars(none, {600, 28}, &empty, 0, Scheme::blue, false);
    EXPECT_TRUE(none.shapes.empty());
    Waveform ragged = flat(300, 100, 255);
    ragged.high.resize(3);
    Waveform cut = ragged;
    cut.low.resize(3);
    cut.mid.resize(3);
    RecordingCanvas r, expected;
    OverviewStrip::drawBars(r, {600, 28}, &ragged, 0, Scheme::rgb, false);
    OverviewStrip::drawBars(expected, {600, 28}, &cut, 0, Scheme::rgb, false);
    ASSERT_EQ(r.shapes.size(), expected.shapes.size());
    for (size_t i = 0; i < r.shapes.size(); ++i) EXPECT_EQ(r.shapes[i].rect, expected.shapes[i].rect);
}

TEST(OverviewStripDraw, MarksOverTheWholeTrack) {
    DeckDisplay d = loadedAt(50, 200);
    DeckSnapshot& s = *d.snapshot;
    s.loopStart = 100;
    s.loopEnd = 100.5;  // shorter than 2 pt: widened; shown though not active
    s.hotCues[12] = 20;
    s.memoryCues = {150};
    s.memoryLoopEnds = {160};
    s.cuePoint = 10;
    RecordingCanvas c;
    OverviewStrip::drawMarks(c, {400, 28}, d, 1);
    const auto loop = rectsOf(c, alpha(Theme::loop(), 0.3));
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_EQ(loop[0].rect, QRectF(200, 0, 2, 28));
    std::vector<QRectF> hot;
    for (const auto& r : c.of(Kind::rect))
        if (r.rect.height() == 7) hot.push_back(r.rect);
    EXPECT_EQ(hot, (std::vector<QRectF>{QRectF(39, 0, 2, 7)}));  // slot 13 shows in the overview
    EXPECT_EQ(rectsOf(c, Theme::red())[0].rect, QRectF(299, 22, 2, 6));
    EXPECT_EQ(rectsOf(c, alpha(Theme::cue(), 0.8))[0].rect, QRectF(300, 25, 20, 3));
    EXPECT_EQ(rectsOf(c, Theme::cue())[0].rect, QRectF(19, 0, 2, 28));
    EXPECT_EQ(c.shapes.back().rect, QRectF(99, 0, 2, 28));

    // No snapshot or nothing loaded: no marks. A duration of 0 counts as 0.001 s.
    DeckDisplay empty;
    RecordingCanvas e;
    OverviewStrip::drawMarks(e, {400, 28}, empty, 1);
    d.snapshot->loaded = false;
    OverviewStrip::drawMarks(e, {400, 28}, d, 1);
    EXPECT_TRUE(e.shapes.empty());
    DeckDisplay zero = loadedAt(0, 0);
    RecordingCanvas z;
    OverviewStrip::drawMarks(z, {400, 28}, zero, 1);
    EXPECT_EQ(z.shapes.back().rect, QRectF(-1, 0, 2, 28));
}

TEST(OverviewBarsCompare, SameStorageOrSameBytes) {
    Waveform a = flat(10), b = flat(10);
    EXPECT_TRUE(OverviewBars::same(nullptr, nullptr));
    EXPECT_FALSE(OverviewBars::same(&a, nullptr));
    EXPECT_FALSE(OverviewBars::same(nullptr, &a));
    EXPECT_TRUE(OverviewBars::same(&a, &b));  // identical bytes in different storage
    b.mid[3] = 1;
    EXPECT_FALSE(OverviewBars::same(&a, &b));
    b = a;
    b.pointsPerSecond = 50;
    EXPECT_FALSE(OverviewBars::same(&a, &b));
    OverviewBars x{&a, 3, Scheme::rgb, false}, y{&a, 3, Scheme::rgb, false};
    EXPECT_TRUE(x == y);
    y.played = 4;
    EXPECT_FALSE(x == y);
    y.played = 3;
    y.half = true;
    EXPECT_FALSE(x == y);
}

}  // namespace
}  // namespace waveform_painters_test
