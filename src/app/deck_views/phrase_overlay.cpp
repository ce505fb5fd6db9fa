#include "app/deck_views/phrase_overlay.h"

#include <QEvent>
#include <QPainter>

#include "app/deck_views/phrase_drawing.h"
#include "app/shell/canvas.h"
#include "model/app/app_model.h"

namespace sorvane {

PhraseOverlay::PhraseOverlay(AppModel& model, int deck, QWidget* strip) : QWidget(strip), model_(model), deck_(deck) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(strip->rect());
    strip->installEventFilter(this);
    // The steady feed, not the per-tick one: the overlay has no playhead. While both displays are
    // off it is hidden, so the strip beneath repaints only what changes.
    connect(&model.gridEdit(), &GridEditModel::changed, this, [this] { follow(); });
    connect(&model.feed().steady(), &SteadyDeckFeed::decksChanged, this, [this] { follow(); });
    connect(&model.prefs16(), &Preferences16::settingsChanged, this, [this] { follow(); });
    connect(&model, &AppModel::changed, this, [this] { follow(); });
    follow();
}

void PhraseOverlay::follow() {
    const GridEditModel& edit = model_.gridEdit();
    const bool on = edit.showPhraseOnWaveform() || edit.showVocalOnWaveform();
    if (on != isVisibleTo(parentWidget())) setVisible(on);
    if (on) update();
}

void PhraseOverlay::draw(Canvas& canvas, QSizeF size) const {
    const GridEditModel& edit = const_cast<AppModel&>(model_).gridEdit();
    const DeckDisplay& d = displayOf(const_cast<AppModel&>(model_).feed().steady().decks(), deck_);
    const double D = PhraseDrawing::axisDuration(d.snapshot ? d.snapshot->duration : 0);
    if (edit.showPhraseOnWaveform())
        if (const auto grid = model_.currentGrid(deck_)) {
            const bool names = const_cast<AppModel&>(model_).prefs16().phraseNamesAlways();
            PhraseDrawing::BlockStyle style;
            style.height = names ? 14 : 4;
            style.labels = names;
            PhraseDrawing::drawBlocks(canvas, size, D, *grid, model_.phrases(deck_), style);
        }
    if (edit.showVocalOnWaveform() && d.vocal) PhraseDrawing::drawVocalStrip(canvas, size, D, *d.vocal);
}

void PhraseOverlay::paintEvent(QPaintEvent*) {
    const GridEditModel& edit = model_.gridEdit();
    if (!edit.showPhraseOnWaveform() && !edit.showVocalOnWaveform()) return;
    QPainter p(this);
    PainterCanvas canvas(p);
    draw(canvas, QSizeF(width(), height()));
}

bool PhraseOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace sorvane
