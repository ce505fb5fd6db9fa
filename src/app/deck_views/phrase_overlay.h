#pragma once
// The deck's phrases and vocal activity laid over its overview strip, each while switched on: a
// band of phrase blocks along the top edge (taller and labelled when phrase names are always
// shown) and the vocal strip along the bottom edge. Clicks pass through to the strip.
#include <QWidget>

namespace sorvane {

class AppModel;
class Canvas;

class PhraseOverlay : public QWidget {
public:
    // Covers `strip` and follows its size.
    PhraseOverlay(AppModel& model, int deck, QWidget* strip);
    void draw(Canvas& canvas, QSizeF size) const;
    int deck() const { return deck_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    AppModel& model_;
    int deck_;
};

}  // namespace sorvane
