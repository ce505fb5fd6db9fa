// The drawing surface: batches of rectangles are filled as their union, once per pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

#include "app/shell/canvas.h"

namespace canvas_test {
namespace {

using namespace sorvane;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// How many points of a fine grid over [0, 20)² lie inside any of the rectangles, and whether any
// lies inside two of them.
struct Cover {
    int inside = 0;
    bool doubled = false;
};
Cover cover(const std::vector<QRectF>& rects) {
    Cover c;
    for (double y = 0.125; y < 20; y += 0.25) {
        for (double x = 0.125; x < 20; x += 0.25) {
            int hits = 0;
            for (const QRectF& r : rects) hits += r.contains(QPointF(x, y)) ? 1 : 0;
            c.inside += hits > 0 ? 1 : 0;
            c.doubled = c.doubled || hits > 1;
        }
    }
    return c;
}

TEST(CanvasDisjointUnion, CoversTheSameAreaWithoutOverlap) {
    const std::vector<std::vector<QRectF>> cases = {
        // Waveform columns wider than their step, of different heights.
        {QRectF(0, 8, 1.5, 4), QRectF(1, 5, 1.5, 10), QRectF(2, 9, 1.5, 2), QRectF(3, 0, 1.5, 20)},
        // One inside another, one apart, and two stacked with a gap.
        {QRectF(2, 2, 10, 10), QRectF(4, 4, 2, 2), QRectF(15, 1, 3, 3), QRectF(15, 10, 3, 3)},
        // Negative sizes count as their normalised rectangle.
        {QRectF(6, 6, -4, -4), QRectF(3, 3, 4, 1)},
    };
    for (const auto& rects : cases) {
        const std::vector<QRectF> pieces = disjointUnion(rects);
        std::vector<QRectF> normal;
        for (const QRectF& r : rects) normal.push_back(r.normalized());
        EXPECT_EQ(cover(pieces).inside, cover(normal).inside);
        EXPECT_FALSE(cover(pieces).doubled);
    }
}

TEST(CanvasDisjointUnion, DropsRectanglesThatAreNotFiniteOrEmpty) {
    EXPECT_TRUE(disjointUnion({QRectF(kNaN, 0, 1, 1), QRectF(0, 0, 0, 5), QRectF(1, 1, INFINITY, 1)}).empty());
    EXPECT_EQ(disjointUnion({QRectF(kNaN, 0, 1, 1), QRectF(1, 1, 2, 2)}).size(), 1u);
}

TEST(PainterCanvasPath, OverlappingColumnsAtPartialOpacityShowNoSeam) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        PainterCanvas canvas(painter);
        CanvasPath path;
        path.addRect(QRectF(0, 0, 24, 20));
        path.addRect(QRectF(16, 0, 24, 20));  // overlaps the first over x 16…24
        canvas.fillPath(path, QColor(255, 255, 255, 128));
    }
    const QRgb alone = image.pixel(4, 10), overlap = image.pixel(20, 10), other = image.pixel(36, 10);
    EXPECT_EQ(alone, overlap);
    EXPECT_EQ(overlap, other);
    EXPECT_GT(qRed(alone), 100);
    EXPECT_LT(qRed(alone), 160);
}

}  // namespace
}  // namespace canvas_test
