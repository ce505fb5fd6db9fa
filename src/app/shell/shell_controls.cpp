#include "app/shell/shell_controls.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTime>

#include <algorithm>
#include <cmath>

#include "app/shell/theme.h"

namespace sorvane {

QLabel* makeLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(points, weight));
    setTextColour(*l, colour);
    return l;
}

void setTextColour(QWidget& w, const QColor& colour) {
    QPalette p = w.palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    w.setPalette(p);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QRect r = contentsRect();
    p.drawText(r, int(alignment() | Qt::TextSingleLine), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

// ---- TintButton ----

TintButton::TintButton(const QString& text, QColor tint, QWidget* parent) : QAbstractButton(parent), tint_(tint) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

TintButton::TintButton(Glyph glyph, QColor tint, QWidget* parent) : TintButton(QString(), tint, parent) {
    glyph_ = glyph;
}

void TintButton::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void TintButton::setTint(const QColor& tint) {
    if (tint_ == tint) return;
    tint_ = tint;
    update();
}

void TintButton::setGlyph(Glyph glyph) {
    if (glyph_ == glyph) return;
    glyph_ = glyph;
    update();
}

void TintButton::setPointSize(double points) {
    points_ = points;
    updateGeometry();
}

QSize TintButton::sizeHint() const {
    if (glyph_) return minimum_;
    const QFontMetrics fm(Theme::font(points_, QFont::Bold));
    return {std::max(minimum_.width(), fm.horizontalAdvance(text()) + 8), std::max(minimum_.height(), fm.height() + 4)};
}

void TintButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);
    QColor fill = on_ ? tint_ : Theme::panelHigh();
    if (isDown()) fill = fill.lighter(125);
    p.fillPath(path, fill);
    const QColor ink = on_ ? QColor(Qt::black) : Theme::text();
    if (glyph_) {
        const double s = std::min(r.width(), r.height()) * 0.5;
        paintGlyph(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), *glyph_, ink);
        return;
    }
    p.setFont(Theme::font(points_, QFont::Bold));
    p.setPen(ink);
    p.drawText(r, Qt::AlignCenter, text());
}

// ---- LevelKnob ----

LevelKnob::LevelKnob(int size, QColor tint, float reset, QWidget* parent)
    : QWidget(parent), tint_(tint), reset_(reset) {
    setFixedSize(size, size);
    setCursor(Qt::SizeVerCursor);
}

void LevelKnob::setValue(float v) {
    v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    if (v == value_) return;
    value_ = v;
    update();
}

void LevelKnob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(Theme::faint(), 2));
    p.drawArc(r, (225) * 16, -270 * 16);
    p.setPen(QPen(tint_, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(r, 225 * 16, int(-270 * 16 * value_));
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::panelHigh());
    p.drawEllipse(r.adjusted(3, 3, -3, -3));
    const double a = (225 - 270 * value_) * M_PI / 180;
    const QPointF c = r.center();
    p.setPen(QPen(Theme::text(), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(std::cos(a), -std::sin(a)) * (r.width() / 2 - 3));
}

void LevelKnob::mousePressEvent(QMouseEvent* e) {
    dragY_ = e->position().y();
    dragStart_ = value_;
}

void LevelKnob::mouseMoveEvent(QMouseEvent* e) {
    const float v = std::clamp(dragStart_ + float((dragY_ - e->position().y()) / 150.0), 0.0f, 1.0f);
    if (v == value_) return;
    setValue(v);
    if (changed) changed(v);
}

void LevelKnob::mouseDoubleClickEvent(QMouseEvent*) {
    setValue(reset_);
    if (changed) changed(reset_);
}

// ---- MasterMeter ----

MasterMeter::MasterMeter(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

double MasterMeter::fill(float level) {
    const double l = std::isfinite(level) ? std::max(double(level), 0.00001) : 0.00001;
    const double db = 20 * std::log10(l);
    return std::clamp((db + 48) / 48, 0.0, 1.0);
}

bool MasterMeter::lit(int segment, float level) { return double(segment) / 16 < fill(level); }

QColor MasterMeter::segmentColour(int segment, bool on) {
    if (!on) return Theme::faint();
    if (segment >= 14) return Theme::red();
    if (segment >= 11) return Theme::cue();
    return Theme::loop();
}

std::optional<std::pair<int, int>> MasterMeter::changedSegments(int count, float from, float to,
                                                                bool (*lit)(int, float)) {
    int first = -1, last = -1;
    for (int i = 0; i < count; ++i)
        if (lit(i, to) != lit(i, from)) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return std::nullopt;
    return std::pair{first, last};
}

void MasterMeter::setLevel(float level) {
    if (level == level_) return;
    const auto changed = changedSegments(16, level_, level, &MasterMeter::lit);
    level_ = level;
    if (!changed) return;
    // Segment i stands 5.5 * i from the left, 4 wide; a pixel more each side for the rounding.
    const auto [first, last] = *changed;
    const int left = int(std::floor(first * 5.5)) - 1, right = int(std::ceil(last * 5.5 + 4)) + 1;
    update(QRect(left, 0, right - left, height()));
}

QSize MasterMeter::sizeHint() const { return {int(std::ceil(16 * 4 + 15 * 1.5)), 10}; }

void MasterMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double top = (height() - 10) / 2.0;
    for (int i = 0; i < 16; ++i) {
        p.setBrush(segmentColour(i, lit(i, level_)));
        p.drawRoundedRect(QRectF(i * 5.5, top, 4, 10), 1, 1);
    }
}

// ---- StatusChip ----

StatusChip::StatusChip(Glyph icon, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 0, 0, 0);  // room for the dot
    row->setSpacing(5);
    icon_ = new GlyphView(icon, 13, Theme::muted(), this);
    text_ = makeLabel(QString(), 11, QFont::Medium, Theme::muted(), this);
    row->addWidget(icon_);
    row->addWidget(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusChip::set(const QString& text, const std::optional<QString>& detail, bool live) {
    if (text_->text() != text) {
        text_->setText(text);
        updateGeometry();
    }
    setToolTip(detail ? *detail : text);
    if (live_ != live) {
        live_ = live;
        showState();
        update();
    }
}

void StatusChip::setCompact(bool compact) {
    if (compact_ == compact) return;
    compact_ = compact;
    showState();
}

void StatusChip::setWordsWhenDown(bool on) {
    wordsWhenDown_ = on;
    showState();
}

void StatusChip::showState() {
    text_->setVisible(!hidesText(compact_));
    setTextColour(*text_, wordsWhenDown_ && !live_ ? Theme::cue() : Theme::muted());
    updateGeometry();
}

int StatusChip::widthFor(bool compact) const {
    const int textWidth = hidesText(compact) ? 0 : 5 + QFontMetrics(text_->font()).horizontalAdvance(text_->text());
    return 11 + 13 + textWidth;
}

QSize StatusChip::sizeHint() const { return {widthFor(compact_), 16}; }

void StatusChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(live_ ? Theme::loop() : Theme::faint());
    p.drawEllipse(QRectF(0, height() / 2.0 - 3, 6, 6));
}

// ---- WallClock ----

WallClock::WallClock(QWidget* parent) : QLabel(parent) {
    setFont(Theme::font(13, QFont::Bold));
    setTextColour(*this, Theme::text());
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start(1000);
    tick();
}

void WallClock::tick() {
    // Hour and minute as the user's locale writes them (with AM/PM where it uses a 12-hour clock).
    const QString t = QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat);
    if (t != text()) setText(t);
}

}  // namespace sorvane
