// The scrolling waveform's painter: a pure function of the deck's display and a few settings, in
// three layers (under the waveform, the waveform, over it); the view keeps the middle one as a
// scrolling picture.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/deck_views/scrolling_waveform.h"
#include "app/deck_views/waveform_paint.h"
#include "app/shell/theme.h"

namespace sorvane {

namespace {

QColor white(double alpha = 1.0) { return QColor::fromRgbF(1.0f, 1.0f, 1.0f, float(alpha)); }

// A whole number far enough from the integer limits to convert safely.
bool convertible(double v) { return std::isfinite(v) && std::fabs(v) < 1.0e15; }

struct Frame {
    double W, H, p, S, k, c;
    double x(double t) const { return c + k * (t - p); }
    double from() const { return p - S / 2; }
    double to() const { return p + S / 2; }
};

void gridLine(CanvasPath& downbeats, CanvasPath& beats, const Frame& f, double t, bool downbeat) {
    if (downbeat) downbeats.addRect(QRectF(f.x(t), 0, 1.5, f.H));
    else beats.addRect(QRectF(f.x(t), 0, 1, f.H));
}

void drawGrid(Canvas& g, const Frame& f, const DeckDisplay& d, const DeckSnapshot& s) {
    CanvasPath downbeats, beats;
    const bool mapGrid = d.beatMap && s.beatMapID != 0 && s.beatMapID == d.beatMap->id();
    if (mapGrid) {
        const BeatTable& table = d.beatMap->table();
        if (table.count < 2) return;
        const double b0 = std::floor(table.beat(f.from())), b1 = std::ceil(table.beat(f.to()));
        if (!convertible(b0) || !convertible(b1) || b1 - b0 >= 400) return;
        for (int64_t i = int64_t(b0); i <= int64_t(b1); ++i) {
            const double t = table.time(double(i));
            if (!(t >= 0) || t > s.duration) continue;
            gridLine(downbeats, beats, f, t, table.number(i) == 1);
        }
    } else if (s.gridBPM > 0 && std::isfinite(s.gridFirstBeat) && (!d.beatMap || s.beatMapID != 0)) {
        const double P = 60.0 / s.gridBPM, F = s.gridFirstBeat, D = s.gridFirstDownbeat;
        if (!std::isfinite(P) || !(P > 0)) return;
        const double q = (f.from() - F) / P;
        if (!convertible(q)) return;
        double k = std::trunc(q) - 1;
        double t = F + P * k;
        for (int n = 0; n < 400 && f.x(t) <= f.W; ++n) {
            if (t >= 0 && t <= s.duration) {
                const double phi = (t - D) / (4 * P);
                gridLine(downbeats, beats, f, t, std::fabs(phi - std::round(phi)) < 0.01);
            }
            k += 1;
            t = F + P * k;
        }
    }
    g.fillPath(beats, white(0.1));
    g.fillPath(downbeats, Theme::withAlpha(Theme::red(), 0.55));
}

// The columns of points `begin` to `end` (every `step`th) at x = f.x(t), the ones before `playedBefore`
// in the played colours.
void drawColumns(Canvas& g, const Frame& f, const Waveform& w, AppModel::WaveformColor scheme, size_t begin,
                 size_t end, size_t step, double playedBefore) {
    const double r = w.pointsPerSecond;
    const double columnWidth = std::max(f.k * double(step) / r, 1.2);
    const double m = f.H / 2;
    using Scheme = AppModel::WaveformColor;
    WaveformPaint::Batch batch;
    for (int i = 0; i < 6; ++i) batch.paths[size_t(i)].reserve(size_t(f.W) + 2);
    for (size_t i = begin; i < end; i += step) {
        const double t = double(i) / r;
        const double x = f.x(t);
        const bool played = t < playedBefore;
        const double aLow = w.low[i] / 255.0, aMid = w.mid[i] / 255.0, aHigh = w.high[i] / 255.0;
        const double e = WaveformPaint::envelope(aLow, aMid, aHigh);
        switch (scheme) {
        case Scheme::blue:
            batch.add(0, played, x, m, m * e, columnWidth);
            batch.add(1, played, x, m, 0.45 * m * aHigh, columnWidth);
            break;
        case Scheme::threeBand:
            batch.add(0, played, x, m, 0.95 * m * aLow, columnWidth);
            batch.add(1, played, x, m, 0.7 * m * aMid, columnWidth);
            batch.add(2, played, x, m, 0.4 * m * aHigh, columnWidth);
            break;
        case Scheme::rgb: {
            const double L = m * e;
            if (L > 0)
                g.fillRect(QRectF(x, m - L, columnWidth, 2 * L),
                           WaveformPaint::rgbColour(aLow, aMid, aHigh, played ? 0.55 : 1.0));
            break;
        }
        }
    }
    batch.fill(g, scheme, 0.55);
}

void drawWave(Canvas& g, const Frame& f, const Waveform& w, AppModel::WaveformColor scheme) {
    const double r = w.pointsPerSecond;
    if (!WaveformPaint::timed(w)) return;
    const double n = double(WaveformPaint::pointCount(w));
    const double first = std::trunc(f.from() * r), last = std::trunc(f.to() * r) + 1;
    const double lo = std::max(0.0, first), hi = std::min(last, n);
    if (!(lo < hi)) return;  // also when the window lies beyond any point
    const size_t begin = size_t(lo), end = size_t(hi);
    const double width = f.W >= 1 ? f.W : 1.0;
    const size_t step = std::max<size_t>(1, size_t((hi - lo) / width));
    drawColumns(g, f, w, scheme, begin, end, step, f.p);
}

void drawVocal(Canvas& g, const Frame& f, const VocalLevels& vocal) {
    const auto runs = vocal.runs(f.from(), f.to());
    if (runs.empty()) return;
    const double xa = std::max(0.0, f.x(runs.front().start)), xb = std::min(f.W, f.x(runs.back().end));
    if (!(xa < xb)) return;
    for (size_t row = 0; row < VocalLevels::stripRows.size(); ++row) {
        const auto& rgb = VocalLevels::stripRows[row];
        g.fillRect(QRectF(xa, f.H - 5 + double(row), xb - xa, 1), QColor(rgb[0], rgb[1], rgb[2]));
    }
    for (const auto& run : runs) {
        if (run.level > 3) continue;
        const double a = std::max(xa, f.x(run.start)), b = std::min(xb, f.x(run.end));
        if (!(a < b)) continue;
        g.fillRect(QRectF(a, f.H - 5, b - a, 5), QColor::fromRgbF(0, 0, 0, float(VocalLevels::maskOpacity[run.level])));
    }
}

void censorMark(Canvas& g, const Frame& f, double x, const QColor& c, bool in) {
    g.fillRect(QRectF(x - 1, 0, 2, f.H), c);
    if (in) g.fillTriangle({x, 0}, {x + 7, 0}, {x, 7}, c);
    else g.fillTriangle({x, 0}, {x - 7, 0}, {x, 7}, c);
}

void drawCensor(Canvas& g, const Frame& f, const DeckPerformanceState& c) {
    for (const CensorMark& m : CensorMarkers::marks(c, f.p, f.from(), f.to())) {
        const QColor colour = m.lit ? WaveformPaint::yellow() : white(0.45);
        const double xs = f.x(m.start), xe = f.x(m.end);
        g.fillRect(QRectF(xs, 0, std::max(xe - xs, 1.0), f.H), Theme::withAlpha(colour, m.current ? 0.26 : 0.15));
        censorMark(g, f, xs, colour, true);
        censorMark(g, f, xe, colour, false);
    }
    if (const auto in = CensorMarkers::pendingIn(c, f.from(), f.to()))
        censorMark(g, f, f.x(*in), c.censorOn ? WaveformPaint::yellow() : white(0.45), true);
}

void drawCues(Canvas& g, const Frame& f, const DeckDisplay& d, const DeckSnapshot& s, int hotShown) {
    const size_t hot = std::min(s.hotCues.size(), size_t(std::max(0, hotShown)));
    for (size_t i = 0; i < hot; ++i) {
        const double t = s.hotCues[i];
        if (t >= 0) g.fillRect(QRectF(f.x(t) - 1, 0, 2, f.H), Theme::withAlpha(Theme::hotCue(int(i), d), 0.9));
    }
    for (size_t i = 0; i < s.memoryCues.size(); ++i) {
        const double t = s.memoryCues[i];
        g.fillRect(QRectF(f.x(t) - 1, f.H - 6, 2, 6), Theme::memoryCue(t, d));
        if (i < s.memoryLoopEnds.size() && t < s.memoryLoopEnds[i])
            g.fillRect(QRectF(f.x(t), f.H - 4, f.x(s.memoryLoopEnds[i]) - f.x(t), 4), Theme::withAlpha(Theme::cue(), 0.8));
    }
    for (size_t i = 0; i < hot && i < s.hotLoopEnds.size(); ++i) {
        const double t = s.hotCues[i], e = s.hotLoopEnds[i];
        if (t >= 0 && t < e) g.fillRect(QRectF(f.x(t), 0, f.x(e) - f.x(t), 4), Theme::withAlpha(Theme::hotCue(int(i), d), 0.8));
    }
    g.fillRect(QRectF(f.x(s.cuePoint) - 1, 0, 2, f.H), Theme::cue());
    if (s.slipping) g.fillRect(QRectF(f.x(s.slipPosition) - 1, 0, 2, f.H), WaveformPaint::yellow());
}

}  // namespace

void ScrollingWaveform::draw(Canvas& g, QSizeF size, const DeckDisplay& d, int deck, double secondsVisible,
                             AppModel::WaveformColor colours, const std::optional<DeckPerformanceState>& censor,
                             int hotShown, bool showVocal) {
    drawLayer(g, Layer::under, size, d, deck, secondsVisible, colours, censor, hotShown, showVocal);
    drawLayer(g, Layer::wave, size, d, deck, secondsVisible, colours, censor, hotShown, showVocal);
    drawLayer(g, Layer::over, size, d, deck, secondsVisible, colours, censor, hotShown, showVocal);
}

void ScrollingWaveform::drawLayer(Canvas& g, Layer layer, QSizeF size, const DeckDisplay& d, int,
                                  double secondsVisible, AppModel::WaveformColor colours,
                                  const std::optional<DeckPerformanceState>& censor, int hotShown, bool showVocal) {
    const DeckSnapshot* s = d.snapshot ? &*d.snapshot : nullptr;
    const double p = s ? s->position : 0;
    if (!std::isfinite(p)) return;
    const double W = size.width(), H = size.height();
    // Without a usable span nothing can be placed in time: only the play head stands.
    if (std::isfinite(secondsVisible) && secondsVisible > 0 && std::isfinite(W) && std::isfinite(H)) {
        const Frame f{W, H, p, secondsVisible, W / secondsVisible, W / 2};
        if (layer == Layer::under && s) {
            if (s->loopActive && s->loopStart < s->loopEnd)
                g.fillRect(QRectF(f.x(s->loopStart), 0, f.x(s->loopEnd) - f.x(s->loopStart), H),
                           Theme::withAlpha(Theme::loop(), 0.16));
            drawGrid(g, f, d, *s);
        }
        if (layer == Layer::wave)
            if (const Waveform* w = d.shownWaveform()) drawWave(g, f, *w, colours);
        if (layer == Layer::over) {
            if (showVocal && d.vocal) drawVocal(g, f, *d.vocal);
            if (s && s->loaded) {
                if (censor) drawCensor(g, f, *censor);
                drawCues(g, f, d, *s, hotShown);
            }
        }
    }
    if (layer == Layer::over) g.fillRect(QRectF(W / 2 - 1, 0, 2, H), white());
}

void ScrollingWaveform::drawColumnsBetween(Canvas& g, QSizeF size, const DeckDisplay& d, double secondsVisible,
                                           AppModel::WaveformColor colours, double fromX, double toX) {
    const Waveform* w = d.shownWaveform();
    const double p = d.snapshot ? d.snapshot->position : 0;
    const double W = size.width(), H = size.height();
    if (!w || !WaveformPaint::timed(*w) || !std::isfinite(p) || !std::isfinite(secondsVisible) ||
        !(secondsVisible > 0) || !std::isfinite(W) || !std::isfinite(H))
        return;
    const Frame f{W, H, p, secondsVisible, W / secondsVisible, W / 2};
    const double r = w->pointsPerSecond, n = double(WaveformPaint::pointCount(*w));
    const size_t step = waveStep(*w, secondsVisible, W);
    const double ta = p + (fromX - f.c) / f.k, tb = p + (toX - f.c) / f.k;
    if (!std::isfinite(ta * r) || !std::isfinite(tb * r)) return;
    const double lo = std::max(0.0, std::floor(std::floor(ta * r) / double(step)) * double(step));
    const double hi = std::min(n, std::ceil(tb * r) + 1);
    if (!(lo < hi)) return;
    drawColumns(g, f, *w, colours, size_t(lo), size_t(hi), step, p);
}

size_t ScrollingWaveform::waveStep(const Waveform& w, double secondsVisible, double width) {
    const double points = secondsVisible * w.pointsPerSecond;
    const double columns = width >= 1 ? width : 1.0;
    if (!std::isfinite(points) || !(points > 0)) return 1;
    return std::max<size_t>(1, size_t(std::min(points / columns, 1.0e9)));
}

void ScrollingWaveform::drawWaveSpan(Canvas& g, const Waveform& w, AppModel::WaveformColor colours, double anchor,
                                     double anchorX, double pixelsPerSecond, double height, double from, double to,
                                     size_t step, bool played) {
    const double r = w.pointsPerSecond;
    if (!WaveformPaint::timed(w) || !(pixelsPerSecond > 0) || !std::isfinite(from) || !std::isfinite(to)) return;
    const double n = double(WaveformPaint::pointCount(w));
    step = std::max<size_t>(1, step);
    // Points on multiples of the step, so spans drawn at different times meet without a seam.
    const double first = std::floor(std::trunc(from * r) / double(step)) * double(step);
    const double lo = std::max(0.0, first), hi = std::min(std::trunc(to * r) + 1, n);
    if (!(lo < hi)) return;
    // The strip's own frame, with its centre at anchorX: the same arithmetic places the columns.
    const Frame f{pixelsPerSecond * (to - from), height, anchor, 0, pixelsPerSecond, anchorX};
    const double inf = std::numeric_limits<double>::infinity();
    drawColumns(g, f, w, colours, size_t(lo), size_t(hi), step, played ? inf : -inf);
}

}  // namespace sorvane
