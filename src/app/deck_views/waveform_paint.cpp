#include "app/deck_views/waveform_paint.h"

#include <algorithm>
#include <cmath>

#include "app/shell/theme.h"

namespace sorvane::WaveformPaint {

QColor yellow() { return QColor::fromRgbF(1.0f, 0.8f, 0.0f); }

QColor bandColour(Scheme scheme, int band) {
    if (band == 0 || scheme == Scheme::rgb) return Theme::low();
    if (scheme == Scheme::blue) return QColor::fromRgbF(0.62f, 0.78f, 1.0f, 0.9f);
    QColor c = band == 1 ? Theme::mid() : Theme::high();
    c.setAlphaF(band == 1 ? 0.9f : 0.85f);
    return c;
}

void Batch::add(int band, bool played, double x, double centre, double half, double width) {
    if (!(half > 0)) return;
    of(band, played).addRect(QRectF(x, centre - half, width, half * 2));
}

void Batch::fill(Canvas& canvas, Scheme scheme, double playedOpacity) const {
    for (int band = 0; band < 3; ++band) {
        const QColor base = bandColour(scheme, band);
        for (int part = 0; part < 2; ++part) {
            const CanvasPath& path = paths[size_t(band * 2 + part)];
            if (path.empty()) continue;
            QColor c = base;
            if (part == 1) c.setAlphaF(float(base.alphaF() * playedOpacity));
            canvas.fillPath(path, c);
        }
    }
}

size_t pointCount(const Waveform& w) { return std::min({w.low.size(), w.mid.size(), w.high.size()}); }

bool timed(const Waveform& w) { return std::isfinite(w.pointsPerSecond) && w.pointsPerSecond > 0; }

double envelope(double low, double mid, double high) { return std::max({0.95 * low, 0.8 * mid, 0.6 * high}); }

QColor rgbColour(double low, double mid, double high, double opacity) {
    const double m = std::max({low, mid, high, 0.001});
    auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(low / m), unit(0.9 * mid / m), unit(high / m), unit(opacity));
}

}  // namespace sorvane::WaveformPaint
