#include "app/deck_views/deck_readouts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/format.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {
QFont toggleFont() { return Theme::font(10, QFont::Bold); }
}  // namespace

// ---- DeckToggle ----

DeckToggle::DeckToggle(const QString& label, const QColor& tint, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), tint_(tint) {
    setText(label);
    setFont(toggleFont());
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(label);
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void DeckToggle::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

void DeckToggle::setUsable(bool enabled) {
    setEnabled(enabled);
    setToolTip(enabled ? text() : text() + QStringLiteral(" \u00B7 ") + ui("common.notYet"));
    update();
}

QSize DeckToggle::sizeHint() const {
    // The label at its natural width, at least 46 x 20, padded 4 pt left and right.
    const double w = std::max(46.0, std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    return {int(w) + 8, 20};
}

void DeckToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(shape, on_ ? tint_ : Theme::panelHigh());
    p.setFont(font());
    p.setPen(on_ ? QColor(Qt::black) : isEnabled() ? Theme::text() : Theme::muted());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- KeyChip ----

KeyChip::KeyChip(QWidget* parent) : QWidget(parent) {
    setFont(Theme::font(10, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyChip::setKey(const MusicalKey& key, const QString& text) {
    if (key == key_ && text == text_) return;
    key_ = key;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize KeyChip::sizeHint() const {
    const QFontMetricsF fm(font());
    return {int(std::ceil(fm.horizontalAdvance(text_))) + 10, int(std::ceil(fm.height())) + 2};
}

void KeyChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const double radius = r.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(r, radius, radius);
    p.fillPath(capsule, QColor::fromRgbF(0, 0, 0, 0.5f));
    const QColor colour = Theme::camelot(key_);
    QColor outline = colour;
    outline.setAlphaF(0.8f);
    // A 1 pt outline inside the capsule's edge.
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::NoBrush);
    const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    p.setPen(colour);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text_);
}

// ---- FrameText ----

FrameText::FrameText(const QString& templateText, const QFont& font, const QColor& colour, QWidget* parent)
    : QWidget(parent), template_(templateText), colour_(colour) {
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FrameText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    update();
}

void FrameText::setTemplate(const QString& templateText) {
    if (templateText == template_) return;
    template_ = templateText;
    updateGeometry();
}

QSize FrameText::sizeHint() const {
    const QFontMetricsF fm(font());
    return {int(std::ceil(fm.horizontalAdvance(template_))), int(std::ceil(fm.height()))};
}

void FrameText::paint(Canvas& g, QSizeF size, const QString& text, const QFont& font, const QColor& colour) {
    const double W = size.width(), H = size.height();
    const double measured = QFontMetricsF(font).horizontalAdvance(text);
    g.save();
    g.translate(W, H / 2);
    if (measured > W && measured > 0) g.scale(W / measured, W / measured);
    // Anchored at the trailing edge, vertically centred on the origin.
    const double h = std::max(H, QFontMetricsF(font).height());
    g.drawText(QRectF(-measured - 1, -h / 2, measured + 1, h), Qt::AlignRight | Qt::AlignVCenter, text, font, colour);
    g.restore();
}

void FrameText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PainterCanvas canvas(p);
    paint(canvas, QSizeF(size()), text_, font(), colour_);
}

// ---- LiveDeckClock ----

LiveDeckClock::LiveDeckClock(AppModel& model, int deck, bool remaining, const QColor& colour, const QFont& font,
                             QWidget* parent)
    : FrameText(QStringLiteral("-00:00.0"), font, colour, parent), model_(model), deck_(deck), remaining_(!remaining) {
    setRemaining(remaining);
}

void LiveDeckClock::setRemaining(bool remaining) {
    if (remaining == remaining_) return;
    remaining_ = remaining;
    setTemplate(remaining ? QStringLiteral("-00:00.0") : QStringLiteral("00:00.0"));
    auto& probes = ProbeRegistry::shared();
    const QString n = QString::number(deck_);
    probes.remove((remaining ? QStringLiteral("elapsed") : QStringLiteral("remaining")) + n, this);
    probes.contentProbe((remaining ? QStringLiteral("remaining") : QStringLiteral("elapsed")) + n, this,
                        [this] { return text(); });
    refreshLive();
}

QString LiveDeckClock::clockText(const DeckDisplay* d, bool remaining) {
    const DeckSnapshot* s = d && d->snapshot ? &*d->snapshot : nullptr;
    if (remaining) return QStringLiteral("-") + Format::clock(s ? s->duration - s->position : 0.0, true);
    return Format::clock(s ? s->position : 0.0, true);
}

void LiveDeckClock::refreshLive() {
    const DeckDisplays& decks = model_.feed().decks();
    const DeckDisplay* d = deck_ >= 1 && deck_ <= int(decks.size()) ? &decks[size_t(deck_ - 1)] : nullptr;
    setText(clockText(d, remaining_));
}

// ---- BeatCountTemplate ----

const QString& BeatCountTemplate::text() {
    static const QString t = [] {
        const QString bars = ui("waveform.bars"), beats = ui("waveform.beats");
        return QStringLiteral("-000.0") + (beats.size() > bars.size() ? beats : bars);
    }();
    return t;
}

}  // namespace sorvane
