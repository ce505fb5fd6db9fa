#include "app/deck_drawing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/theme.h"

namespace sorvane {

QColor WaveformBatch::bandColour(AppModel::WaveformColor style, int band) {
    using C = AppModel::WaveformColor;
    if (band == 0 || style == C::rgb) return Theme::low();
    if (style == C::blue) return QColor::fromRgbF(0.62f, 0.78f, 1.0f, 0.9f);
    if (band == 1) {
        QColor c = Theme::mid();
        c.setAlphaF(0.9f);
        return c;
    }
    QColor c = Theme::high();
    c.setAlphaF(0.85f);
    return c;
}

void WaveformBatch::fill(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int band = 0; band < 3; ++band) {
        const QColor base = bandColour(colours, band);
        for (int part = 0; part < 2; ++part) {
            const QPainterPath& path = paths[size_t(band * 2 + part)];
            if (path.isEmpty()) continue;
            QColor c = base;
            if (part == 1) c.setAlphaF(float(base.alphaF() * dimmed));
            p.fillPath(path, c);
        }
    }
    p.restore();
}

namespace {

// The mean of a band over points [from, to), as 0...1.
double bandLevel(const std::vector<uint8_t>& band, size_t from, size_t to) {
    if (from >= to || to > band.size()) return 0;
    unsigned long sum = 0;
    for (size_t i = from; i < to; ++i) sum += band[i];
    return double(sum) / double(to - from) / 255.0;
}

void addBar(QPainterPath& path, double x, double centre, double halfHeight, double width) {
    if (halfHeight <= 0) return;
    path.addRect(QRectF(x, centre - halfHeight, width, halfHeight * 2));
}

}  // namespace

void drawOverviewBars(QPainter& p, QSizeF size, const Waveform* w, int played, AppModel::WaveformColor colours,
                      bool half) {
    if (!w || w->count() == 0) return;
    const int columns = std::max(1, int(std::clamp(size.width() * 0.5, 0.0, 100000.0)));
    const double c = half ? size.height() : size.height() / 2;
    WaveformBatch batch;
    batch.colours = colours;
    batch.dimmed = 0.45;
    const size_t n = w->count();
    for (int col = 0; col < columns; ++col) {
        const size_t from = n * size_t(col) / size_t(columns);
        const size_t to = std::max(from + 1, n * size_t(col + 1) / size_t(columns));
        const double low = bandLevel(w->low, from, std::min(to, n)), mid = bandLevel(w->mid, from, std::min(to, n)),
                     high = bandLevel(w->high, from, std::min(to, n));
        const double x = 2.0 * col;
        const int part = col < played ? 1 : 0;
        auto bar = [&](int band, double h) {
            // With `half` a bar stands on the bottom edge: its half-height is measured from there.
            addBar(batch.paths[size_t(band * 2 + part)], x, half ? size.height() : c, h, 1.4);
        };
        using C = AppModel::WaveformColor;
        if (colours == C::threeBand) {
            bar(0, c * low * 0.95);
            bar(1, c * mid * 0.7);
            bar(2, c * high * 0.4);
        } else if (colours == C::blue) {
            bar(0, c * std::max({low * 0.95, mid * 0.8, high * 0.6}));
            bar(2, c * high * 0.45);
        } else {
            const double m = std::max({low, mid, high, 0.001});
            QColor col3 = QColor::fromRgbF(float(std::min(1.0, low / m)), float(std::min(1.0, mid / m * 0.9)),
                                           float(std::min(1.0, high / m)));
            if (part) col3.setAlphaF(0.45f);
            const double h = c * std::max({low * 0.95, mid * 0.8, high * 0.6});
            p.fillRect(QRectF(x, (half ? size.height() : c) - h, 1.4, h * 2), col3);
        }
    }
    batch.fill(p);
}

void drawOverviewMarks(QPainter& p, QSizeF size, const DeckDisplay& d) {
    if (!d.snapshot || !(d.snapshot->duration > 0)) return;
    const DeckSnapshot& s = *d.snapshot;
    const double k = size.width() / s.duration;
    auto x = [&](double t) { return std::isfinite(t) ? std::clamp(t * k, 0.0, size.width()) : 0.0; };
    p.save();
    if (s.loopActive && s.loopEnd > s.loopStart) {
        QColor c = Theme::loop();
        c.setAlphaF(0.3f);
        p.fillRect(QRectF(x(s.loopStart), 0, std::max(2.0, x(s.loopEnd) - x(s.loopStart)), size.height()), c);
    }
    for (size_t i = 0; i < s.hotCues.size(); ++i)
        if (s.hotCues[i] >= 0) p.fillRect(QRectF(x(s.hotCues[i]), 0, 2, 7), Theme::deck()[0]);
    for (double m : s.memoryCues) p.fillRect(QRectF(x(m), size.height() - 6, 2, 6), Theme::red());
    p.fillRect(QRectF(x(s.cuePoint), 0, 2, size.height()), Theme::cue());
    p.fillRect(QRectF(x(s.position), 0, 2, size.height()), Qt::white);
    p.restore();
}

void drawScrollingWaveform(QPainter& p, QSizeF size, const DeckDisplay& d, double secondsVisible,
                           AppModel::WaveformColor colours) {
    if (!d.snapshot || !std::isfinite(d.snapshot->position) || !(secondsVisible > 0)) return;
    const DeckSnapshot& s = *d.snapshot;
    const double w = size.width(), h = size.height(), centreX = w * 0.5, perSecond = w / secondsVisible;
    const Waveform* wave = d.shownWaveform();
    if (wave && wave->count() > 0 && wave->pointsPerSecond > 0) {
        WaveformBatch batch;
        batch.colours = colours;
        batch.dimmed = 0.55;
        const double c = h / 2;
        for (double px = 0; px < w; px += 2) {
            const double t0 = s.position + (px - centreX) / perSecond, t1 = t0 + 2 / perSecond;
            if (t1 < 0) continue;
            const double from = std::max(0.0, t0 * wave->pointsPerSecond), to = t1 * wave->pointsPerSecond;
            if (from >= double(wave->count())) break;
            const size_t a = size_t(from), b = std::min(wave->count(), std::max(a + 1, size_t(std::max(0.0, to))));
            const int part = px + 2 <= centreX ? 1 : 0;
            addBar(batch.paths[size_t(0 + part)], px, c, c * bandLevel(wave->low, a, b) * 0.95, 1.6);
            addBar(batch.paths[size_t(2 + part)], px, c, c * bandLevel(wave->mid, a, b) * 0.7, 1.6);
            addBar(batch.paths[size_t(4 + part)], px, c, c * bandLevel(wave->high, a, b) * 0.4, 1.6);
        }
        batch.fill(p);
    }
    // Beat lines of the grid.
    if (s.gridBPM > 0 && std::isfinite(s.gridBPM)) {
        const double beat = 60.0 / s.gridBPM;
        const double first = s.position - centreX / perSecond;
        double n = std::ceil((first - s.gridFirstBeat) / beat);
        QColor line = Theme::text();
        line.setAlphaF(0.18f);
        for (int i = 0; i < 512; ++i, n += 1) {
            const double t = s.gridFirstBeat + n * beat;
            const double px = centreX + (t - s.position) * perSecond;
            if (px > w) break;
            p.fillRect(QRectF(px, 0, 1, h), line);
        }
    }
    p.fillRect(QRectF(centreX - 1, 0, 2, h), Qt::white);
}

QString deckClockText(double seconds, bool remaining) {
    if (!std::isfinite(seconds)) return QStringLiteral("--:--");
    const double v = std::clamp(seconds, 0.0, 359999.0);
    const int64_t whole = int64_t(std::floor(v));
    const int tenth = std::min(9, int((v - double(whole)) * 10));
    return QStringLiteral("%1%2:%3.%4")
        .arg(remaining ? QStringLiteral("-") : QString())
        .arg(whole / 60)
        .arg(whole % 60, 2, 10, QLatin1Char('0'))
        .arg(tenth);
}

QColor camelotColour(const MusicalKey& key) {
    const int n = std::clamp(key.camelotNumber(), 1, 12);
    return QColor::fromHsvF(float((n - 1) % 12) / 12.0f, key.minor ? 0.7f : 0.5f, 1.0f);
}

}  // namespace sorvane
