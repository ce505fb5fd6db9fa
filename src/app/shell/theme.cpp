#include "app/shell/theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

#include "analysis/musical_key.h"
#include "control/loading/track_load_plan.h"
#include "model/decks/deck_display.h"
#include "platform/strings.h"

namespace sorvane {

namespace {
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }
QColor white(double a) { return QColor::fromRgbF(1, 1, 1, float(a)); }
}  // namespace

namespace Theme {
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(c.alphaF() * alpha, 0.0, 1.0)));
    return c;
}

QColor background() { return rgb(0.055, 0.055, 0.067); }
QColor panel() { return rgb(0.098, 0.1, 0.118); }
QColor panelHigh() { return rgb(0.14, 0.145, 0.165); }
QColor line() { return white(0.08); }
QColor text() { return white(0.92); }
QColor muted() { return white(0.5); }
QColor faint() { return white(0.14); }
QColor loop() { return rgb(0.3, 0.88, 0.48); }
QColor cue() { return rgb(1.0, 0.72, 0.2); }
QColor low() { return rgb(0.24, 0.38, 1.0); }
QColor mid() { return rgb(0.95, 0.55, 0.2); }
QColor high() { return white(1); }
QColor red() { return rgb(1.0, 0.27, 0.23); }

const std::array<QColor, 4>& deck() {
    static const std::array<QColor, 4> colours{rgb(0.2, 0.62, 1.0), rgb(1.0, 0.55, 0.16), rgb(0.62, 0.48, 1.0),
                                               rgb(0.95, 0.4, 0.75)};
    return colours;
}

QColor deckColor(int d, const QColor& fallback) {
    return d >= 1 && d <= int(deck().size()) ? deck()[size_t(d - 1)] : fallback;
}

QColor color(const CueColor& c) {
    auto unit = [](int v) { return float(std::clamp(v, 0, 255)) / 255.0f; };
    return QColor::fromRgbF(unit(c.red), unit(c.green), unit(c.blue));
}

namespace {
HotCueColorScheme gScheme = hotCueColorSchemeDefault;  // main thread only
}

void setHotCueScheme(HotCueColorScheme scheme) { gScheme = scheme; }
HotCueColorScheme hotCueScheme() { return gScheme; }

QColor hotCue(int slot, const DeckDisplay& deck) {
    if (auto it = deck.hotCueColors.find(slot); it != deck.hotCueColors.end()) return color(it->second);
    if (deck.snapshot && slot >= 0) {
        const DeckSnapshot& s = *deck.snapshot;
        const auto i = size_t(slot);
        if (i < s.hotCues.size() && i < s.hotLoopEnds.size() && s.hotCues[i] >= 0 && s.hotCues[i] < s.hotLoopEnds[i])
            return color(hotCueSchemeLoopColor(gScheme));
    }
    return color(hotCueSchemeColor(gScheme, slot));
}

QColor memoryCue(double seconds, const DeckDisplay& deck) {
    if (auto it = deck.memoryColors.find(memoryCueKey(seconds)); it != deck.memoryColors.end()) return color(it->second);
    return red();
}

QColor camelot(const MusicalKey& key) {
    const int n = key.camelotNumber();
    const double hue = double((n - 1) % 12) / 12.0;
    return QColor::fromHsvF(float(hue < 0 ? 0 : hue), key.minor ? 0.7f : 0.5f, 1.0f);
}

QFont font(double points, QFont::Weight weight) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // The sizes are the design's points, one pixel each at the standard scale.
    f.setPixelSize(std::max(1, int(std::lround(points))));
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont scaled(const QFont& base, double factor, double least) {
    QFont f = base;
    // A font has a point size or a pixel size, never both; the other reads as -1.
    if (base.pixelSize() > 0) {
        const double px = std::max(least, base.pixelSize() * factor);
        f.setPixelSize(std::max(1, int(std::lround(std::isfinite(px) ? px : least))));
    } else if (base.pointSizeF() > 0) {
        const double pt = std::max(least, base.pointSizeF() * factor);
        f.setPointSizeF(std::isfinite(pt) && pt > 0 ? pt : base.pointSizeF());
    }
    return f;
}

void apply(QWidget& root) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, background());
    p.setColor(QPalette::WindowText, text());
    p.setColor(QPalette::Base, panel());
    p.setColor(QPalette::AlternateBase, panelHigh());
    p.setColor(QPalette::Text, text());
    p.setColor(QPalette::Button, panelHigh());
    p.setColor(QPalette::ButtonText, text());
    p.setColor(QPalette::ToolTipBase, panelHigh());
    p.setColor(QPalette::ToolTipText, text());
    p.setColor(QPalette::Highlight, loop().darker(160));
    p.setColor(QPalette::HighlightedText, text());
    p.setColor(QPalette::PlaceholderText, muted());
    p.setColor(QPalette::Mid, panelHigh());
    p.setColor(QPalette::Dark, background());
    p.setColor(QPalette::Light, panelHigh().lighter(130));
    p.setColor(QPalette::Disabled, QPalette::Text, muted());
    p.setColor(QPalette::Disabled, QPalette::WindowText, muted());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, muted());
    QApplication::setPalette(p);
    QApplication::setFont(font(12));
    root.setPalette(p);
}
}  // namespace Theme

void paintPanel(QPainter& p, const QRectF& rect) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, 8, 8);
    p.fillPath(path, Theme::panel());
    // The border lies inside the panel's edge.
    QPainterPath border;
    border.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    p.setPen(QPen(Theme::line(), 1));
    p.drawPath(border);
    p.restore();
}

PanelWidget::PanelWidget(QWidget* parent) : QWidget(parent) {}

void PanelWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p, QRectF(rect()));
}

void markNotYet(QWidget& w, const QString& label) {
    auto* dim = new QGraphicsOpacityEffect(&w);
    dim->setOpacity(0.45);
    w.setGraphicsEffect(dim);
    w.setEnabled(false);
    w.setToolTip(label + QStringLiteral(" \u00B7 ") + QString::fromStdString(L("common.notYet")));
}

}  // namespace sorvane
