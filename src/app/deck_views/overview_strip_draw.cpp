// The overview strip's painters: the bars (whole track, peak per bar) and the marks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/deck_views/overview_strip.h"
#include "app/deck_views/waveform_paint.h"
#include "app/shell/theme.h"

namespace sorvane {

namespace {
bool sameBand(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return false;
    if (a.data() == b.data() || a.empty()) return true;
    return std::memcmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

bool OverviewBars::same(const Waveform* a, const Waveform* b) {
    if (!a || !b) return !a && !b;
    if (a == b) return true;
    return a->pointsPerSecond == b->pointsPerSecond && sameBand(a->low, b->low) && sameBand(a->mid, b->mid) &&
           sameBand(a->high, b->high);
}

int OverviewStrip::columns(double width) {
    if (!(width >= 2)) return 1;
    return int(std::min(width, 2.0e6) * 0.5);
}

int OverviewStrip::playedColumns(const DeckSnapshot* s, int n) {
    if (!s || n < 1) return 0;
    const double f = s->position / (s->duration > 0.001 ? s->duration : 0.001);
    if (!(f > 0)) return 0;  // also a position that is not a number
    if (f >= 1) return n;
    int i = int(std::clamp(std::ceil(f * n), 0.0, double(n)));
    while (i > 0 && double(i - 1) / n >= f) --i;
    while (i < n && double(i) / n < f) ++i;
    return i;
}

void OverviewStrip::drawBars(Canvas& g, QSizeF size, const Waveform* w, int played, AppModel::WaveformColor colors,
                             bool half) {
    if (!w) return;
    const size_t n = WaveformPaint::pointCount(*w);
    if (n == 0) return;
    const int N = columns(size.width());
    const double H = size.height();
    const double y0 = half ? H : H / 2;
    using Scheme = AppModel::WaveformColor;
    WaveformPaint::Batch batch;
    for (int j = 0; j < N; ++j) {
        const size_t i0 = size_t(uint64_t(j) * n / uint64_t(N));
        const size_t i1 = std::min(n, std::max(i0 + 1, size_t(uint64_t(j + 1) * n / uint64_t(N))));
        uint8_t low = 0, mid = 0, high = 0;
        for (size_t i = i0; i < i1; ++i) {
            low = std::max(low, w->low[i]);
            mid = std::max(mid, w->mid[i]);
            high = std::max(high, w->high[i]);
        }
        const double aLow = low / 255.0, aMid = mid / 255.0, aHigh = high / 255.0;
        const bool isPlayed = j < played;
        const double x = 2.0 * j;
        const double e = WaveformPaint::envelope(aLow, aMid, aHigh);
        switch (colors) {
        case Scheme::blue:
            batch.add(0, isPlayed, x, y0, y0 * e, 1.4);
            batch.add(1, isPlayed, x, y0, 0.45 * y0 * aHigh, 1.4);
            break;
        case Scheme::threeBand:
            batch.add(0, isPlayed, x, y0, 0.95 * y0 * aLow, 1.4);
            batch.add(1, isPlayed, x, y0, 0.7 * y0 * aMid, 1.4);
            batch.add(2, isPlayed, x, y0, 0.4 * y0 * aHigh, 1.4);
            break;
        case Scheme::rgb: {
            const double L = y0 * e;
            if (L > 0)
                g.fillRect(QRectF(x, y0 - L, 1.4, 2 * L),
                           WaveformPaint::rgbColour(aLow, aMid, aHigh, isPlayed ? 0.45 : 1.0));
            break;
        }
        }
    }
    batch.fill(g, colors, 0.45);
}

void OverviewStrip::drawMarks(Canvas& g, QSizeF size, const DeckDisplay& display, int) {
    if (!display.snapshot || !display.snapshot->loaded) return;
    const DeckSnapshot& s = *display.snapshot;
    const double W = size.width(), H = size.height();
    const double d = s.duration > 0.001 ? s.duration : 0.001;
    auto x = [&](double t) { return W * t / d; };
    if (s.loopStart >= 0 && s.loopStart < s.loopEnd)
        g.fillRect(QRectF(x(s.loopStart), 0, std::max(x(s.loopEnd) - x(s.loopStart), 2.0), H),
                   Theme::withAlpha(Theme::loop(), 0.3));
    for (size_t i = 0; i < s.hotCues.size(); ++i)
        if (s.hotCues[i] >= 0) g.fillRect(QRectF(x(s.hotCues[i]) - 1, 0, 2, 7), Theme::hotCue(int(i), display));
    for (size_t i = 0; i < s.memoryCues.size(); ++i) {
        const double t = s.memoryCues[i];
        g.fillRect(QRectF(x(t) - 1, H - 6, 2, 6), Theme::memoryCue(t, display));
        if (i < s.memoryLoopEnds.size() && t < s.memoryLoopEnds[i])
            g.fillRect(QRectF(x(t), H - 3, std::max(x(s.memoryLoopEnds[i]) - x(t), 2.0), 3),
                       Theme::withAlpha(Theme::cue(), 0.8));
    }
    g.fillRect(QRectF(x(s.cuePoint) - 1, 0, 2, H), Theme::cue());
    g.fillRect(QRectF(x(s.position) - 1, 0, 2, H), QColor(Qt::white));
}

}  // namespace sorvane
