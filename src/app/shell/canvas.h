#pragma once
// A small drawing surface for the views' painters: filled rectangles, triangles and batches of
// them in one colour, text, and the transform. Painters draw on `Canvas`; views hand them a
// `PainterCanvas` over a QPainter, and tests a `RecordingCanvas` that keeps every shape, so a
// picture is checked as a list of shapes instead of pixels.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace sorvane {

struct CanvasTriangle {
    QPointF a, b, c;
    bool operator==(const CanvasTriangle&) const = default;
};

// Shapes filled together in one colour: overlapping parts are covered once, so a batch of
// touching columns at partial opacity shows no seams.
class CanvasPath {
public:
    void addRect(const QRectF& r) { rects_.push_back(r); }
    void addTriangle(QPointF a, QPointF b, QPointF c) { triangles_.push_back({a, b, c}); }
    bool empty() const { return rects_.empty() && triangles_.empty(); }
    void clear() {
        rects_.clear();
        triangles_.clear();
    }
    void reserve(size_t rects) { rects_.reserve(rects); }
    const std::vector<QRectF>& rects() const { return rects_; }
    const std::vector<CanvasTriangle>& triangles() const { return triangles_; }

private:
    std::vector<QRectF> rects_;
    std::vector<CanvasTriangle> triangles_;
};

// The union of rectangles as rectangles that do not overlap (non-finite ones left out).
std::vector<QRectF> disjointUnion(const std::vector<QRectF>& rects);

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void fillRect(const QRectF& r, const QColor& colour) = 0;
    virtual void fillTriangle(QPointF a, QPointF b, QPointF c, const QColor& colour) = 0;
    virtual void fillPath(const CanvasPath& path, const QColor& colour) = 0;
    // Text inside a rectangle with Qt alignment flags.
    virtual void drawText(const QRectF& r, int alignment, const QString& text, const QFont& font,
                          const QColor& colour) = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void rotate(double degrees) = 0;
    virtual void scale(double sx, double sy) = 0;
};

// Draws on a QPainter (antialiased, no pen). Shapes with coordinates that are not finite are
// left out, and coordinates far outside any screen are pulled in, so a mark at an absurd time
// never reaches the rasteriser's fixed-point range; what is visible is unchanged.
class PainterCanvas : public Canvas {
public:
    explicit PainterCanvas(QPainter& painter);
    void fillRect(const QRectF& r, const QColor& colour) override;
    void fillTriangle(QPointF a, QPointF b, QPointF c, const QColor& colour) override;
    void fillPath(const CanvasPath& path, const QColor& colour) override;
    void drawText(const QRectF& r, int alignment, const QString& text, const QFont& font,
                  const QColor& colour) override;
    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void rotate(double degrees) override;
    void scale(double sx, double sy) override;

private:
    QPainter& p_;
};

// Keeps every call as a shape, in order, in the caller's coordinates (transforms are recorded
// as operations, not applied).
class RecordingCanvas : public Canvas {
public:
    enum class Kind { rect, triangle, path, text, save, restore, translate, rotate, scale };
    struct Shape {
        Kind kind = Kind::rect;
        QColor colour;
        QRectF rect;                  // rect, text
        CanvasTriangle triangle;      // triangle
        CanvasPath path;              // path
        QString text;                 // text
        double a = 0, b = 0;          // translate (dx, dy), rotate (degrees), scale (sx, sy)
    };
    void fillRect(const QRectF& r, const QColor& colour) override;
    void fillTriangle(QPointF a, QPointF b, QPointF c, const QColor& colour) override;
    void fillPath(const CanvasPath& path, const QColor& colour) override;
    void drawText(const QRectF& r, int alignment, const QString& text, const QFont& font,
                  const QColor& colour) override;
    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void rotate(double degrees) override;
    void scale(double sx, double sy) override;

    // The shapes of one kind, in order.
    std::vector<Shape> of(Kind kind) const;

    std::vector<Shape> shapes;
};

}  // namespace sorvane
