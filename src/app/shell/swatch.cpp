#include "app/shell/swatch.h"

#include <QPainter>

#include <map>
#include <tuple>

#include "app/shell/theme.h"

namespace sorvane::Swatch {

QImage image(const CueColor& color) {
    // Main thread only: menus are built there.
    static std::map<std::tuple<int, int, int>, QImage> cache;
    const auto key = std::make_tuple(color.red, color.green, color.blue);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    QImage img(12, 12, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(color));
    p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
    p.end();
    return cache.emplace(key, img).first->second;
}

}  // namespace sorvane::Swatch
