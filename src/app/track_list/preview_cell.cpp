#include "app/track_list/preview_cell.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/shell/glyphs.h"
#include "app/shell/theme.h"
#include "library/browse/library_track.h"

namespace sorvane {
namespace PreviewCell {

QRect buttonRect(const QRect& cell) {
    return QRect(cell.left(), cell.top(), std::min(buttonWidth, cell.width()), cell.height());
}

QRect waveRect(const QRect& cell) {
    const int left = cell.left() + buttonWidth + gap;
    const int h = std::min(waveHeight, cell.height());
    return QRect(left, cell.center().y() - h / 2 + 1, std::max(0, cell.right() + 1 - left), h);
}

std::vector<QRectF> bars(const Waveform& w, int width, double height) {
    const size_t n = w.low.size();
    if (n == 0 || w.mid.size() != n || w.high.size() != n) return {};
    const size_t count = size_t(std::max(1, width / 2));
    std::vector<QRectF> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t from = n * i / count;
        const size_t to = std::min(n, std::max(from + 1, n * (i + 1) / count));
        int level = 0;
        for (size_t k = from; k < to; ++k) level = std::max({level, int(w.low[k]), int(w.mid[k]), int(w.high[k])});
        const double h = std::max(height * level / 255.0, 1.0);
        out.emplace_back(2.0 * double(i), (height - h) / 2, 1.4, h);
    }
    return out;
}

std::optional<double> playhead(double position, double duration, int width) {
    if (!(duration > 0) || !std::isfinite(duration)) return std::nullopt;
    double f = position / duration;
    if (!std::isfinite(f)) f = 0;
    return width * std::clamp(f, 0.0, 1.0) - 0.5;
}

void paint(QPainter& p, const QRect& cell, const LibraryTrack& track, bool previewing, double position) {
    const QRect button = buttonRect(cell);
    const double side = 8;
    paintGlyph(p, QRectF(button.left(), button.center().y() - side / 2 + 0.5, side, side),
               previewing ? Glyph::stop : Glyph::play, previewing ? Theme::loop() : Theme::muted());
    const QRect wave = waveRect(cell);
    if (wave.width() <= 0 || !track.analysis || !track.analysis->waveform) return;
    const auto shapes = bars(*track.analysis->waveform, wave.width(), wave.height());
    if (shapes.empty()) return;
    p.save();
    p.translate(wave.topLeft());
    p.setClipRect(QRect(0, 0, wave.width(), wave.height()));
    QPainterPath path;
    for (const auto& r : shapes) path.addRect(r);
    QColor c = Theme::muted();
    c.setAlphaF(c.alphaF() * 0.8f);
    p.fillPath(path, c);
    if (previewing) {
        if (auto x = playhead(position, track.analysis->duration, wave.width()))
            p.fillRect(QRectF(*x, 0, 1, wave.height()), Qt::white);
    }
    p.restore();
}

void paintQuickPreview(QPainter& p, const QRect& box, bool current) {
    p.fillRect(box, QColor(0, 0, 0, 115));  // 45 %: the picture shows through faintly
    const QRectF glyph = QRectF(box).adjusted(4, 4, -4, -4);
    paintGlyph(p, glyph, current ? Glyph::forward30 : Glyph::play, current ? Theme::loop() : QColor(Qt::white));
}

}  // namespace PreviewCell
}  // namespace sorvane
