#pragma once
// The performance screen's fixed colours, its fonts and the rounded frame around every panel.
#include <QColor>
#include <QFont>
#include <QWidget>

#include <array>

#include "control/decks/hot_cue_colors.h"

class QPainter;

namespace sorvane {

struct DeckDisplay;
struct MusicalKey;

namespace Theme {
// The colour with its opacity scaled by `alpha` (kept within 0...1).
QColor withAlpha(QColor c, double alpha);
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

QColor color(const CueColor& c);
// The hot-cue colour scheme every deck view follows; the shell sets it from the display choices.
void setHotCueScheme(HotCueColorScheme scheme);
HotCueColorScheme hotCueScheme();
// A hot-cue slot's colour on a deck: the deck's own colour for the slot, else the scheme's loop
// colour for a slot holding a loop, else the scheme's slot colour.
QColor hotCue(int slot, const DeckDisplay& deck);
// A memory cue's own colour on the deck, else the system red.
QColor memoryCue(double seconds, const DeckDisplay& deck);
// A key chip's colour: hue by Camelot number, paler for major keys.
QColor camelot(const MusicalKey& key);

// The application's font at a design size (points, one pixel each at the standard scale). The
// bundled font's figures all have one width, so clocks and tempos never jitter.
QFont font(double points, QFont::Weight weight = QFont::Normal);
// `base` scaled by `factor`, no smaller than `least` (in the base's own unit). Fonts sized in
// pixels stay in pixels and fonts sized in points in points; a font with neither keeps its size.
QFont scaled(const QFont& base, double factor, double least = 1);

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
