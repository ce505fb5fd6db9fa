#include "app/mixer_views/controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "app/shell/shell_controls.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// A rounded rectangle whose border is stroked inside its edge.
void strokeInside(QPainter& p, const QRectF& r, double radius, double width, const QColor& colour) {
    const double h = width / 2;
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(h, h, -h, -h), std::max(0.0, radius - h), std::max(0.0, radius - h));
}

QFont roundedBold(double points) { return Theme::font(points, QFont::Bold); }

}  // namespace

// ---- SmallButton ----

SmallButton::SmallButton(const QString& label, bool compact, QWidget* parent) : QAbstractButton(parent), compact_(compact) {
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action) action();
    });
}

void SmallButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
}

void SmallButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    update();
}

QSize SmallButton::sizeHint() const {
    // Never truncated: the caption's natural width plus the padding, at least the minimum.
    const QFontMetrics fm(roundedBold(10));
    const int pad = compact_ ? 2 : 5;
    const int w = std::max(compact_ ? 20 : 26, fm.horizontalAdvance(text()) + 2 * pad);
    return {w, std::max(20, fm.height())};
}

void SmallButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active_ ? withAlpha(Theme::loop(), 0.85) : Theme::panelHigh());
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setFont(roundedBold(10));
    p.setPen(active_ ? QColor(Qt::black) : Theme::text());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---- RoundButton ----

RoundButton::RoundButton(Glyph glyph, QColor tint, const QString& help, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph), tint_(tint) {
    setFixedSize(44, 44);
    setToolTip(help);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action) action();
    });
}

void RoundButton::setGlyph(Glyph glyph) {
    if (glyph == glyph_) return;
    glyph_ = glyph;
    update();
}

void RoundButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    update();
}

bool RoundButton::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= 22.0 * 22.0;
}

void RoundButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(active_ ? withAlpha(tint_, 0.2) : Theme::panelHigh());
    p.drawEllipse(r);
    p.setPen(QPen(active_ ? tint_ : Theme::faint(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
    paintGlyph(p, QRectF(14, 14, 16, 16), glyph_, active_ ? tint_ : Theme::text());
}

// ---- RepeatButton ----

RepeatButton::RepeatButton(const QString& label, const QString& help, QWidget* parent) : QWidget(parent), label_(label) {
    setFixedSize(30, 20);
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { repeatDue(); });
}

std::optional<int> RepeatButton::pendingMs() const {
    if (!timer_.isActive()) return std::nullopt;
    return timer_.interval();
}

void RepeatButton::press() {
    if (holding_) return;  // a second touch while held starts nothing
    holding_ = true;
    update();
    if (action) action();
    // The action may have ended the hold (a release delivered while it ran).
    if (holding_) timer_.start(kFirstDelayMs);
}

void RepeatButton::repeatDue() {
    if (!holding_) return;
    if (action) action();
    // The next deadline counts from after the action.
    if (holding_) timer_.start(kRepeatMs);
}

void RepeatButton::release() {
    timer_.stop();
    if (!holding_) return;
    holding_ = false;
    update();
}

void RepeatButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) press();
}

void RepeatButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) release();
}

void RepeatButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(holding_ ? Theme::faint() : Theme::panelHigh());
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setFont(roundedBold(12));
    p.setPen(Theme::text());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, label_);
}

// ---- HoldButton ----

HoldButton::HoldButton(const QString& title, QColor tint, bool compact, QWidget* parent)
    : QWidget(parent), title_(title), tint_(tint), compact_(compact) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize HoldButton::sizeHint() const {
    if (!compact_) return {44, 44};
    const QFontMetrics fm(roundedBold(10));
    return {fm.horizontalAdvance(title_) + 16, std::max(22, fm.height())};
}

void HoldButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    update();
}

void HoldButton::press() {
    if (pressed_) return;
    pressed_ = true;
    update();
    if (onChange) onChange(true);
}

void HoldButton::release() {
    if (!pressed_) return;
    pressed_ = false;
    update();
    if (onChange) onChange(false);
}

void HoldButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // The shape is the hit area.
    const QPointF d = e->position() - QRectF(rect()).center();
    if (!compact_ && d.x() * d.x() + d.y() * d.y() > 22.0 * 22.0) return;
    press();
}

void HoldButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) release();
}

void HoldButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = lit();
    const QRectF r(rect());
    const double radius = compact_ ? 4 : 22;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? withAlpha(tint_, 0.25) : Theme::panelHigh());
    p.drawRoundedRect(r, radius, radius);
    strokeInside(p, r, radius, compact_ ? 1.5 : 2, on ? tint_ : Theme::faint());
    p.setFont(roundedBold(compact_ ? 10 : 11));
    p.setPen(on ? tint_ : Theme::text());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, title_);
}

// ---- Knob ----

Knob::Knob(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setCursor(Qt::SizeVerCursor);
    setFixedSize(sizeHint());
    updateHelp();
}

float Knob::dragValue(float start, double dy) {
    const double v = double(start) + dy / -150.0;
    if (!std::isfinite(v)) return 0;
    return float(std::clamp(v, 0.0, 1.0));
}

double Knob::pointerDegrees(float value) { return double(value) * 270.0 - 135.0; }

void Knob::setValue(float value) {
    if (!std::isfinite(value)) value = 0;
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == value_) return;
    value_ = value;
    update();
}

void Knob::setEnabledKnob(bool enabled) {
    if (enabled == options_.enabled) return;
    options_.enabled = enabled;
    updateHelp();
    update();
}

void Knob::setLabelLit(bool lit) {
    if (lit == labelLit_) return;
    labelLit_ = lit;
    updateHelp();
    update();
}

void Knob::setLabel(const QString& label) {
    if (label == options_.label) return;
    options_.label = label;
    setFixedSize(sizeHint());
    updateHelp();
    update();
}

void Knob::updateHelp() {
    QString help = options_.label;
    if (dimmed()) help += QStringLiteral(" \u00B7 ") + QString::fromStdString(L("common.notYet"));
    setToolTip(help);
}

QSize Knob::sizeHint() const {
    const int face = int(std::ceil(options_.size));
    if (options_.label.isEmpty()) return {face, face};
    const QFontMetrics fm(roundedBold(8));
    const int caption = fm.horizontalAdvance(options_.label) + (options_.labelAction ? 4 : 0);
    return {std::max(face, caption), face + 1 + fm.height()};
}

QRectF Knob::faceRect() const {
    const double s = options_.size;
    return {(width() - s) / 2, 0, s, s};
}

QRectF Knob::captionRect() const {
    if (options_.label.isEmpty()) return {};
    const QFontMetrics fm(roundedBold(8));
    const double w = fm.horizontalAdvance(options_.label) + (options_.labelAction ? 4 : 0);
    return {(width() - w) / 2, options_.size + 1, w, double(fm.height())};
}

bool Knob::onFace(const QPointF& p) const {
    const QRectF f = faceRect();
    const QPointF d = p - f.center();
    return d.x() * d.x() + d.y() * d.y() <= f.width() * f.width() / 4;
}

bool Knob::event(QEvent* e) {
    // The caption button has help of its own.
    if (e->type() == QEvent::ToolTip && options_.labelAction && !options_.help.isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (captionRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), options_.help, this);
            return true;
        }
    }
    return QWidget::event(e);
}

void Knob::report(float v) {
    if (onChange) onChange(v);
}

void Knob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(dimmed() ? 0.45 : 1.0);
    const QRectF f = faceRect();
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::panelHigh());
    p.drawEllipse(f);
    // The arcs run clockwise from the lower left (7:30) over the top; Qt counts angles
    // anticlockwise from three o'clock in sixteenths of a degree.
    const QRectF arc = f.adjusted(1.25, 1.25, -1.25, -1.25);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Theme::faint(), 2.5, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(arc, 225 * 16, -270 * 16);
    if (value_ > 0) {
        p.setPen(QPen(options_.enabled ? options_.tint : Theme::faint(), 2.5, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(arc, 225 * 16, -int(std::lround(270.0 * 16 * double(value_))));
    }
    p.save();
    p.translate(f.center());
    p.rotate(pointerDegrees(value_));
    p.setPen(Qt::NoPen);
    p.setBrush(options_.enabled ? Theme::text() : Theme::muted());
    p.drawRoundedRect(QRectF(-1, -6 - 3.5, 2, 7), 1, 1);
    p.restore();

    if (options_.label.isEmpty()) return;
    const QRectF c = captionRect();
    p.setFont(roundedBold(8));
    if (options_.labelAction && labelLit_) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::red());
        p.drawRoundedRect(c, 2, 2);
        p.setPen(Qt::black);
    } else {
        p.setPen(Theme::muted());
    }
    p.drawText(c, Qt::AlignCenter | Qt::TextSingleLine, options_.label);
}

void Knob::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (options_.labelAction && captionRect().contains(e->position())) {
        captionPressed_ = true;
        return;
    }
    if (!onFace(e->position()) || !options_.enabled) return;
    // The press is the drag's first change: it reports the value as it stands.
    start_ = value_;
    pressY_ = e->position().y();
    report(dragValue(*start_, 0));
}

void Knob::mouseMoveEvent(QMouseEvent* e) {
    if (!start_ || !options_.enabled) return;
    report(dragValue(*start_, e->position().y() - pressY_));
}

void Knob::mouseReleaseEvent(QMouseEvent* e) {
    if (captionPressed_) {
        captionPressed_ = false;
        if (captionRect().contains(e->position()) && options_.labelAction) options_.labelAction();
        return;
    }
    start_.reset();
}

void Knob::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (options_.labelAction && captionRect().contains(e->position())) {
        captionPressed_ = true;  // the second click of the caption button is a click too
        return;
    }
    if (!onFace(e->position()) || !options_.enabled) return;
    start_.reset();
    report(options_.resetValue);
}

// ---- VerticalFader ----

VerticalFader::VerticalFader(double height, QWidget* parent) : QWidget(parent), height_(height) {
    setFixedSize(sizeHint());
    setCursor(Qt::SizeVerCursor);
}

QSize VerticalFader::sizeHint() const { return {22, int(std::lround(height_))}; }

float VerticalFader::valueAt(double y, double h) {
    const double v = 1.0 - (y - 4.0) / std::max(h - 8.0, 1.0);
    if (!std::isfinite(v)) return 0;
    return float(std::clamp(v, 0.0, 1.0));
}

void VerticalFader::setValue(float value) {
    if (!std::isfinite(value)) value = 0;
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == value_) return;
    value_ = value;
    update();
}

void VerticalFader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 128));
    p.drawRoundedRect(QRectF(9, 0, 4, h), 2, 2);
    p.setBrush(Theme::text());
    const double bottom = h - double(value_) * (h - 8);
    p.drawRoundedRect(QRectF(2, bottom - 8, 18, 8), 2, 2);
}

void VerticalFader::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (onChange) onChange(valueAt(e->position().y(), height()));
}

void VerticalFader::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    if (onChange) onChange(valueAt(e->position().y(), height()));
}

void VerticalFader::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (onDoubleClick) onDoubleClick();
    else if (onChange) onChange(valueAt(e->position().y(), height()));
}

// ---- HorizontalFader ----

HorizontalFader::HorizontalFader(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(18);
    setCursor(Qt::SizeHorCursor);
}

double HorizontalFader::valueAt(double x, double w) {
    const double v = (x - 5.0) / std::max(w - 10.0, 1.0);
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, 0.0, 1.0);
}

void HorizontalFader::setValue(double value) {
    if (!std::isfinite(value)) value = 0.5;
    value = std::clamp(value, 0.0, 1.0);
    if (value == value_) return;
    value_ = value;
    update();
}

void HorizontalFader::set(double v) {
    setValue(v);
    if (onChange) onChange(value_);
}

void HorizontalFader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 128));
    p.drawRoundedRect(QRectF(0, h / 2 - 2, w, 4), 2, 2);
    p.setBrush(Theme::text());
    p.drawRoundedRect(QRectF((w - 10) * value_, h / 2 - 8, 10, 16), 2, 2);
}

void HorizontalFader::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) set(valueAt(e->position().x(), width()));
}

void HorizontalFader::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) set(valueAt(e->position().x(), width()));
}

void HorizontalFader::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) set(0.5);
}

// ---- ChannelMeter ----

ChannelMeter::ChannelMeter(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

// Same decibel scale as the master meter, fewer segments.
double ChannelMeter::fraction(float level) { return MasterMeter::fill(level); }

bool ChannelMeter::lit(int segment, float level) { return fraction(level) > double(segment) / kSegments; }

QColor ChannelMeter::segmentColour(int segment, bool on) {
    if (!on) return Theme::faint();
    if (segment >= 13) return Theme::red();
    if (segment >= 10) return Theme::cue();
    return Theme::loop();
}

void ChannelMeter::setLevel(float level) {
    if (level == level_) return;
    const auto changed = MasterMeter::changedSegments(kSegments, level_, level, &ChannelMeter::lit);
    level_ = level;
    if (!changed) return;
    const auto [first, last] = *changed;
    // Segment i stands (kSegments - 1 - i) * 5 from the top, 3.5 high; a pixel more for the rounding.
    const int top = (kSegments - 1 - last) * 5, bottom = (kSegments - 1 - first) * 5 + 5;
    update(QRect(0, top, width(), bottom - top));
}

void ChannelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kSegments; ++i) {
        // Segment 0 at the bottom, 3.5 high with 1.5 between.
        const double top = (kSegments - 1 - i) * 5.0;
        p.setBrush(segmentColour(i, lit(i, level_)));
        p.drawRoundedRect(QRectF(0, top, 5, 3.5), 1, 1);
    }
}

LiveChannelMeter::LiveChannelMeter(AppModel& model, int deck, QWidget* parent)
    : ChannelMeter(parent), model_(model), deck_(deck) {
    refreshLive();
}

float LiveChannelMeter::levelOf(AppModel& model, int deck) {
    const auto& decks = model.feed().decks();
    if (deck < 1 || deck > int(decks.size())) return 0;
    const auto& snap = decks[size_t(deck - 1)].snapshot;
    return snap ? snap->prePeak : 0;
}

void LiveChannelMeter::refreshLive() { setLevel(levelOf(model_, deck_)); }

}  // namespace sorvane
