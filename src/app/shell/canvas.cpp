#include "app/shell/canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <climits>
#include <cmath>

namespace sorvane {

namespace {

// Far beyond any screen, well inside the rasteriser's range.
constexpr double kReach = 1.0e6;

bool finite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}
bool finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// The part of a rectangle within reach; empty when nothing is left or it is not finite.
QRectF within(const QRectF& r) {
    if (!finite(r)) return {};
    const QRectF n = r.normalized();
    const double l = std::max(n.left(), -kReach), t = std::max(n.top(), -kReach);
    const double rr = std::min(n.right(), kReach), b = std::min(n.bottom(), kReach);
    if (!(rr > l) || !(b > t)) return {};
    return QRectF(QPointF(l, t), QPointF(rr, b));
}

QPointF clamped(QPointF p) { return {std::clamp(p.x(), -kReach, kReach), std::clamp(p.y(), -kReach, kReach)}; }

}  // namespace

// The union of rectangles as disjoint rectangles: the plane is cut into vertical slabs at every
// left and right edge, and within a slab the vertical spans of the rectangles crossing it are
// merged. Columns side by side give about two slabs each with one or two spans.
std::vector<QRectF> disjointUnion(const std::vector<QRectF>& rects) {
    std::vector<QRectF> in;
    in.reserve(rects.size());
    for (const QRectF& r : rects) {
        const QRectF w = within(r);
        if (!w.isEmpty()) in.push_back(w);
    }
    std::vector<QRectF> out;
    if (in.empty()) return out;
    std::sort(in.begin(), in.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    std::vector<double> edges;
    edges.reserve(in.size() * 2);
    for (const QRectF& r : in) {
        edges.push_back(r.left());
        edges.push_back(r.right());
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    out.reserve(in.size() * 2);
    std::vector<size_t> active;          // rectangles that may cross the current slab
    std::vector<std::pair<double, double>> spans;
    size_t next = 0;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const double l = edges[e], r = edges[e + 1];
        while (next < in.size() && in[next].left() <= l) active.push_back(next++);
        std::erase_if(active, [&](size_t i) { return in[i].right() <= l; });
        if (active.empty()) continue;
        spans.clear();
        for (size_t i : active) spans.emplace_back(in[i].top(), in[i].bottom());
        std::sort(spans.begin(), spans.end());
        double top = spans.front().first, bottom = spans.front().second;
        for (size_t s = 1; s < spans.size(); ++s) {
            if (spans[s].first <= bottom) {
                bottom = std::max(bottom, spans[s].second);
            } else {
                out.emplace_back(QPointF(l, top), QPointF(r, bottom));
                top = spans[s].first;
                bottom = spans[s].second;
            }
        }
        out.emplace_back(QPointF(l, top), QPointF(r, bottom));
    }
    return out;
}

// ---- PainterCanvas ----

PainterCanvas::PainterCanvas(QPainter& painter) : p_(painter) {
    p_.setRenderHint(QPainter::Antialiasing, true);
    p_.setPen(Qt::NoPen);
}

void PainterCanvas::fillRect(const QRectF& r, const QColor& colour) {
    const QRectF w = within(r);
    if (w.isEmpty()) return;
    p_.fillRect(w, colour);
}

void PainterCanvas::fillTriangle(QPointF a, QPointF b, QPointF c, const QColor& colour) {
    if (!finite(a) || !finite(b) || !finite(c)) return;
    const QPointF pts[3] = {clamped(a), clamped(b), clamped(c)};
    p_.save();
    p_.setPen(Qt::NoPen);
    p_.setBrush(colour);
    p_.drawConvexPolygon(pts, 3);
    p_.restore();
}

void PainterCanvas::fillPath(const CanvasPath& path, const QColor& colour) {
    if (path.empty()) return;
    if (path.triangles().empty()) {
        // Rectangles alone (waveform columns): cut their union into disjoint pieces and draw them
        // as one batch without antialiasing. Disjoint pieces cover every pixel once, so partial
        // opacity shows no seams, and this is many times faster than a winding-filled path.
        std::vector<QRectF> pieces = disjointUnion(path.rects());
        if (pieces.empty()) return;
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing, false);
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour);
        p_.drawRects(pieces.data(), int(std::min<size_t>(pieces.size(), size_t(INT_MAX))));
        p_.restore();
        return;
    }
    QPainterPath qp;
    qp.setFillRule(Qt::WindingFill);
    for (const QRectF& r : path.rects()) {
        const QRectF w = within(r);
        if (!w.isEmpty()) qp.addRect(w);
    }
    for (const CanvasTriangle& t : path.triangles()) {
        if (!finite(t.a) || !finite(t.b) || !finite(t.c)) continue;
        qp.addPolygon(QPolygonF({clamped(t.a), clamped(t.b), clamped(t.c), clamped(t.a)}));
    }
    if (qp.isEmpty()) return;
    p_.fillPath(qp, colour);
}

void PainterCanvas::drawText(const QRectF& r, int alignment, const QString& text, const QFont& font,
                             const QColor& colour) {
    if (!finite(r)) return;
    p_.save();
    p_.setFont(font);
    p_.setPen(colour);
    p_.drawText(r, alignment, text);
    p_.restore();
}

void PainterCanvas::save() { p_.save(); }
void PainterCanvas::restore() { p_.restore(); }
void PainterCanvas::translate(double dx, double dy) { p_.translate(dx, dy); }
void PainterCanvas::rotate(double degrees) { p_.rotate(degrees); }
void PainterCanvas::scale(double sx, double sy) { p_.scale(sx, sy); }

// ---- RecordingCanvas ----

void RecordingCanvas::fillRect(const QRectF& r, const QColor& colour) {
    Shape s;
    s.kind = Kind::rect;
    s.rect = r;
    s.colour = colour;
    shapes.push_back(std::move(s));
}

void RecordingCanvas::fillTriangle(QPointF a, QPointF b, QPointF c, const QColor& colour) {
    Shape s;
    s.kind = Kind::triangle;
    s.triangle = {a, b, c};
    s.colour = colour;
    shapes.push_back(std::move(s));
}

void RecordingCanvas::fillPath(const CanvasPath& path, const QColor& colour) {
    Shape s;
    s.kind = Kind::path;
    s.path = path;
    s.colour = colour;
    shapes.push_back(std::move(s));
}

void RecordingCanvas::drawText(const QRectF& r, int, const QString& text, const QFont&, const QColor& colour) {
    Shape s;
    s.kind = Kind::text;
    s.rect = r;
    s.text = text;
    s.colour = colour;
    shapes.push_back(std::move(s));
}

void RecordingCanvas::save() {
    Shape s;
    s.kind = Kind::save;
    shapes.push_back(std::move(s));
}

void RecordingCanvas::restore() {
    Shape s;
    s.kind = Kind::restore;
    shapes.push_back(std::move(s));
}

void RecordingCanvas::translate(double dx, double dy) {
    Shape s;
    s.kind = Kind::translate;
    s.a = dx;
    s.b = dy;
    shapes.push_back(std::move(s));
}

void RecordingCanvas::rotate(double degrees) {
    Shape s;
    s.kind = Kind::rotate;
    s.a = degrees;
    shapes.push_back(std::move(s));
}

void RecordingCanvas::scale(double sx, double sy) {
    Shape s;
    s.kind = Kind::scale;
    s.a = sx;
    s.b = sy;
    shapes.push_back(std::move(s));
}

std::vector<RecordingCanvas::Shape> RecordingCanvas::of(Kind kind) const {
    std::vector<Shape> out;
    for (const Shape& s : shapes)
        if (s.kind == kind) out.push_back(s);
    return out;
}

}  // namespace sorvane
