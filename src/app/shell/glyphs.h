#pragma once
// Small icons drawn in code, so they show the same everywhere (an icon theme is empty offscreen).
#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace sorvane {

enum class Glyph {
    play, pause, gear, warning, dial, speaker, metronome, layoutRows, layoutColumns, layoutList,
    battery0, battery25, battery50, battery75, battery100, zoomIn, zoomOut, headphones, eject, musicNote, repeat, xmark,
    stop, forward30, info
};

void paintGlyph(QPainter& p, const QRectF& box, Glyph glyph, const QColor& colour);

// A glyph as a widget of a fixed size.
class GlyphView : public QWidget {
public:
    GlyphView(Glyph glyph, int size, QColor colour, QWidget* parent = nullptr);
    void setGlyph(Glyph glyph);
    void setColour(const QColor& colour);
    Glyph glyph() const { return glyph_; }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Glyph glyph_;
    QColor colour_;
};

}  // namespace sorvane
