#include "app/fx_views/fx_widgets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/theme.h"

namespace sorvane {

namespace {
constexpr int kMenuArrowWidth = 9;
}

FxMenuButton::FxMenuButton(QWidget* parent, double points)
    : QAbstractButton(parent), font_(Theme::font(points, QFont::Bold)), colour_(Theme::text()) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FxMenuButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
    update();
}

void FxMenuButton::setLabelColor(const QColor& colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

QSize FxMenuButton::sizeHint() const {
    const QFontMetrics fm(font_);
    const int textWidth = std::max(frameWidth_, fm.horizontalAdvance(text()));
    return {textWidth + kMenuArrowWidth + 4, std::max(20, fm.height() + 4)};
}

QMenu* FxMenuButton::menu() {
    if (menu_) menu_->deleteLater();
    menu_ = new QMenu(this);
    if (fill) fill(*menu_);
    return menu_;
}

void FxMenuButton::openMenu() { menu()->popup(mapToGlobal(QPoint(0, height()))); }

void FxMenuButton::mouseReleaseEvent(QMouseEvent* e) {
    if (!isEnabled() || !rect().contains(e->pos())) {
        QAbstractButton::mouseReleaseEvent(e);
        return;
    }
    setDown(false);
    const bool onArrow = e->pos().x() >= width() - kMenuArrowWidth - 2;
    if (primaryAction && e->button() == Qt::LeftButton && !onArrow) primaryAction();
    else openMenu();
}

void FxMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    p.setFont(font_);
    p.setPen(colour_);
    const QRect textRect(0, 0, width() - kMenuArrowWidth - 2, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(font_).elidedText(text(), Qt::ElideRight, textRect.width()));
    // A small downward chevron at the trailing edge.
    const double cx = width() - kMenuArrowWidth / 2.0 - 1, cy = height() / 2.0;
    QPainterPath arrow;
    arrow.moveTo(cx - 3, cy - 1.5);
    arrow.lineTo(cx, cy + 1.5);
    arrow.lineTo(cx + 3, cy - 1.5);
    p.setPen(QPen(Theme::muted(), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
}

// ---- FxPopover ----

FxPopover::FxPopover(QWidget* anchor, QWidget* content) : QFrame(anchor, Qt::Popup), anchor_(anchor) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    if (content) setContent(content);
}

void FxPopover::setContent(QWidget* content) {
    delete content_;
    content_ = content;
    content->setParent(this);
    layout()->addWidget(content);
}

void FxPopover::present() {
    adjustSize();
    QPoint at;
    if (anchor_) {
        const QPoint top = anchor_->mapToGlobal(QPoint(0, 0));
        at = QPoint(top.x() + anchor_->width() / 2 - width() / 2, top.y() - height() - 4);
        const QScreen* screen = anchor_->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 4096, 4096);
        if (at.y() < area.top()) at.setY(top.y() + anchor_->height() + 4);
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(at);
    show();
}

void FxPopover::hideEvent(QHideEvent* e) {
    QFrame::hideEvent(e);
    if (onClosed) {
        auto done = std::move(onClosed);
        onClosed = nullptr;
        done();
    }
    close();
}

void FxPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::panel());
    p.setPen(Theme::line());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- Small pieces ----

QLabel* fxCaption(const QString& text, double points, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(points, QFont::Bold));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

QFrame* fxDivider(bool vertical, int length, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Theme::line());
    line->setPalette(pal);
    if (vertical) line->setFixedSize(1, length);
    else {
        line->setFixedHeight(1);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    return line;
}

void keepPlaceHidden(QWidget& w, bool hidden) {
    QSizePolicy policy = w.sizePolicy();
    if (!policy.retainSizeWhenHidden()) {
        policy.setRetainSizeWhenHidden(true);
        w.setSizePolicy(policy);
    }
    w.setVisible(!hidden);
    w.setEnabled(!hidden);
}

}  // namespace sorvane
