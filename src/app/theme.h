#pragma once
// The performance screen's fixed colours, its fonts and the rounded frame around every panel.
#include <QColor>
#include <QFont>
#include <QWidget>

#include <array>

class QPainter;

namespace sorvane {

namespace Theme {
QColor background();
QColor panel();
QColor panelHigh();
QColor line();
QColor text();
QColor muted();
QColor faint();
QColor loop();
QColor cue();
QColor low();
QColor mid();
QColor high();
QColor red();  // the system red of alerts and the meter's top
const std::array<QColor, 4>& deck();
// A deck's colour, or `fallback` for a deck number outside the list.
QColor deckColor(int deck, const QColor& fallback);

// The application's font at a design size (points, one pixel each at the standard scale). The
// bundled font's figures all have one width, so clocks and tempos never jitter.
QFont font(double points, QFont::Weight weight = QFont::Normal);

// The colours given to Qt's Fusion style, dark throughout.
void apply(QWidget& root);
}  // namespace Theme

// Draws a panel frame: rounded rectangle (radius 8) filled `Theme::panel`, a 1 pt border inside.
void paintPanel(QPainter& p, const QRectF& rect);

// A widget drawn as a panel; its content is laid out inside by the subclass.
class PanelWidget : public QWidget {
public:
    explicit PanelWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A dimmed control that exists but cannot be used yet: its help says so.
void markNotYet(QWidget& w, const QString& label);

}  // namespace sorvane
