#include "app/shell/glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace sorvane {

namespace {

void battery(QPainter& p, const QRectF& b, double fill, const QColor& c) {
    const double h = b.height() * 0.5, w = b.width() * 0.82;
    const QRectF body(b.left(), b.center().y() - h / 2, w, h);
    p.setPen(QPen(c, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(body.right() + 0.8, body.center().y() - h * 0.2, b.width() * 0.08, h * 0.4), 0.8, 0.8);
    if (fill > 0) p.drawRoundedRect(QRectF(body.left() + 2, body.top() + 2, (w - 4) * fill, h - 4), 1, 1);
}

}  // namespace

void paintGlyph(QPainter& p, const QRectF& box, Glyph glyph, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const QPointF o = b.topLeft();
    auto at = [&](double x, double y) { return QPointF(o.x() + x * s, o.y() + y * s); };
    switch (glyph) {
    case Glyph::play: {
        QPainterPath path(at(0.22, 0.12));
        path.lineTo(at(0.86, 0.5));
        path.lineTo(at(0.22, 0.88));
        path.closeSubpath();
        p.fillPath(path, c);
        break;
    }
    case Glyph::pause:
        p.fillRect(QRectF(at(0.2, 0.14), at(0.42, 0.86)), c);
        p.fillRect(QRectF(at(0.58, 0.14), at(0.8, 0.86)), c);
        break;
    case Glyph::gear: {
        p.setPen(QPen(c, s * 0.14, Qt::SolidLine, Qt::FlatCap));
        const QPointF m = b.center();
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(m + QPointF(std::cos(a), std::sin(a)) * s * 0.28, m + QPointF(std::cos(a), std::sin(a)) * s * 0.46);
        }
        p.setPen(QPen(c, s * 0.13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(m, s * 0.25, s * 0.25);
        break;
    }
    case Glyph::warning: {
        QPainterPath path(at(0.5, 0.06));
        path.lineTo(at(0.96, 0.9));
        path.lineTo(at(0.04, 0.9));
        path.closeSubpath();
        p.fillPath(path, c);
        p.setPen(QPen(QColor(0, 0, 0, 220), s * 0.11, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.5, 0.36), at(0.5, 0.6));
        p.drawPoint(at(0.5, 0.76));
        break;
    }
    case Glyph::info: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(b.center(), s * 0.44, s * 0.44);
        p.setPen(QPen(QColor(0, 0, 0, 220), s * 0.11, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(at(0.5, 0.28));
        p.drawLine(at(0.5, 0.44), at(0.5, 0.74));
        break;
    }
    case Glyph::dial: {
        p.setPen(QPen(c, s * 0.1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(b.center(), s * 0.4, s * 0.4);
        p.drawLine(b.center(), at(0.72, 0.28));
        break;
    }
    case Glyph::speaker: {
        p.setPen(QPen(c, s * 0.09));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(at(0.2, 0.06), at(0.8, 0.94)), s * 0.08, s * 0.08);
        p.drawEllipse(at(0.5, 0.62), s * 0.17, s * 0.17);
        p.setBrush(c);
        p.drawEllipse(at(0.5, 0.26), s * 0.06, s * 0.06);
        break;
    }
    case Glyph::metronome: {
        QPainterPath path(at(0.36, 0.08));
        path.lineTo(at(0.64, 0.08));
        path.lineTo(at(0.86, 0.92));
        path.lineTo(at(0.14, 0.92));
        path.closeSubpath();
        p.setPen(QPen(c, s * 0.09));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.drawLine(at(0.5, 0.78), at(0.74, 0.24));
        break;
    }
    case Glyph::layoutRows:
    case Glyph::layoutColumns:
    case Glyph::layoutList: {
        p.setPen(QPen(c, s * 0.09));
        p.setBrush(Qt::NoBrush);
        const QRectF r(at(0.06, 0.16), at(0.94, 0.84));
        p.drawRoundedRect(r, s * 0.08, s * 0.08);
        if (glyph == Glyph::layoutRows) {
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        } else if (glyph == Glyph::layoutColumns) {
            p.drawLine(QPointF(r.left() + r.width() / 3, r.top()), QPointF(r.left() + r.width() / 3, r.bottom()));
            p.drawLine(QPointF(r.left() + 2 * r.width() / 3, r.top()), QPointF(r.left() + 2 * r.width() / 3, r.bottom()));
        } else {
            for (double y : {0.38, 0.5, 0.62}) p.drawLine(at(0.3, y), at(0.8, y));
            p.setBrush(c);
            for (double y : {0.38, 0.5, 0.62}) p.drawEllipse(at(0.18, y), s * 0.03, s * 0.03);
        }
        break;
    }
    case Glyph::battery0: battery(p, b, 0.0, c); break;
    case Glyph::battery25: battery(p, b, 0.25, c); break;
    case Glyph::battery50: battery(p, b, 0.5, c); break;
    case Glyph::battery75: battery(p, b, 0.75, c); break;
    case Glyph::battery100: battery(p, b, 1.0, c); break;
    case Glyph::zoomIn:
    case Glyph::zoomOut: {
        // A magnifying glass with a plus or a minus in its lens.
        p.setPen(QPen(c, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QPointF m = at(0.42, 0.42);
        p.drawEllipse(m, s * 0.3, s * 0.3);
        p.drawLine(at(0.64, 0.64), at(0.9, 0.9));
        p.setPen(QPen(c, s * 0.08, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(m - QPointF(s * 0.14, 0), m + QPointF(s * 0.14, 0));
        if (glyph == Glyph::zoomIn) p.drawLine(m - QPointF(0, s * 0.14), m + QPointF(0, s * 0.14));
        break;
    }
    case Glyph::headphones: {
        p.setPen(QPen(c, s * 0.1, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(at(0.16, 0.14), at(0.84, 0.82)), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(at(0.1, 0.48), at(0.32, 0.86)), s * 0.06, s * 0.06);
        p.drawRoundedRect(QRectF(at(0.68, 0.48), at(0.9, 0.86)), s * 0.06, s * 0.06);
        break;
    }
    case Glyph::eject: {
        QPainterPath path(at(0.5, 0.14));
        path.lineTo(at(0.88, 0.58));
        path.lineTo(at(0.12, 0.58));
        path.closeSubpath();
        p.fillPath(path, c);
        p.fillRect(QRectF(at(0.12, 0.7), at(0.88, 0.84)), c);
        break;
    }
    case Glyph::musicNote: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(at(0.18, 0.62), at(0.48, 0.86)));
        p.fillRect(QRectF(at(0.4, 0.14), at(0.48, 0.74)), c);
        QPainterPath flag(at(0.44, 0.14));
        flag.cubicTo(at(0.56, 0.3), at(0.82, 0.32), at(0.74, 0.56));
        flag.cubicTo(at(0.76, 0.4), at(0.6, 0.36), at(0.48, 0.34));
        flag.closeSubpath();
        p.fillPath(flag, c);
        break;
    }
    case Glyph::repeat: {
        // Two arrows chasing each other round a flat loop.
        p.setPen(QPen(c, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath top(at(0.16, 0.52));
        top.lineTo(at(0.16, 0.3));
        top.lineTo(at(0.78, 0.3));
        QPainterPath bottom(at(0.84, 0.48));
        bottom.lineTo(at(0.84, 0.7));
        bottom.lineTo(at(0.22, 0.7));
        p.drawPath(top);
        p.drawPath(bottom);
        QPainterPath head1(at(0.7, 0.16));
        head1.lineTo(at(0.86, 0.3));
        head1.lineTo(at(0.7, 0.44));
        QPainterPath head2(at(0.3, 0.56));
        head2.lineTo(at(0.14, 0.7));
        head2.lineTo(at(0.3, 0.84));
        p.drawPath(head1);
        p.drawPath(head2);
        break;
    }
    case Glyph::xmark:
        p.setPen(QPen(c, s * 0.16, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.22, 0.22), at(0.78, 0.78));
        p.drawLine(at(0.78, 0.22), at(0.22, 0.78));
        break;
    case Glyph::stop:
        p.fillRect(QRectF(at(0.2, 0.2), at(0.8, 0.8)), c);
        break;
    case Glyph::forward30: {
        // An open circle turning clockwise with its arrow head, around "30".
        p.setPen(QPen(c, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(at(0.1, 0.1), at(0.9, 0.9)), 100 * 16, 300 * 16);
        QPainterPath head(at(0.5, 0.0));
        head.lineTo(at(0.68, 0.1));
        head.lineTo(at(0.5, 0.22));
        head.closeSubpath();
        p.fillPath(head, c);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(std::max(1, int(s * 0.38)));
        p.setFont(f);
        p.drawText(b, Qt::AlignCenter, QStringLiteral("30"));
        break;
    }
    }
    p.restore();
}

GlyphView::GlyphView(Glyph glyph, int size, QColor colour, QWidget* parent)
    : QWidget(parent), glyph_(glyph), colour_(std::move(colour)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void GlyphView::setGlyph(Glyph glyph) {
    if (glyph_ == glyph) return;
    glyph_ = glyph;
    update();
}

void GlyphView::setColour(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    update();
}

void GlyphView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintGlyph(p, QRectF(rect()), glyph_, colour_);
}

}  // namespace sorvane
