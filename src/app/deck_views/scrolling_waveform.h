#pragma once
// The moving waveforms of the performance screen. `ScrollingWaveform` is one deck's strip: the
// track around the play position (at the centre) with grid, loop, cues, censor sections, vocal
// strip and play head, a deck badge and the beat count beside the play head; it repaints at the
// refresh tick. `EnlargedWaveforms` stacks the strips of several decks (or the upright
// `VerticalWaveform`s of the vertical layouts) beside a column of zoom buttons.
#include <QSizeF>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/shell/canvas.h"
#include "model/app/app_model.h"

class QAbstractButton;

namespace sorvane {

class BeatCountBadge;
class VerticalWaveform;

class ScrollingWaveform : public QWidget {
public:
    // `fills`: the strip takes any height offered; otherwise at most 70 pt (30 with `shortRow`).
    ScrollingWaveform(AppModel& model, int deck, bool fills, bool shortRow, QWidget* parent = nullptr);

    // The painter: one deck's picture of `secondsVisible` seconds around its play position.
    // `censor` is the deck's censor state when there is something to show, `hotShown` the number of
    // hot-cue slots drawn (from slot 0), `showVocal` the enlarged vocal display choice.
    static void draw(Canvas& canvas, QSizeF size, const DeckDisplay& display, int deck, double secondsVisible,
                     AppModel::WaveformColor colours, const std::optional<DeckPerformanceState>& censor,
                     int hotShown, bool showVocal);
    // The deck's censor state from the published performance states: none for a deck outside
    // the list, or without sections and without a pending IN point.
    static std::optional<DeckPerformanceState> censor(AppModel& model, int deck);
    // Hot-cue slots drawn: 8 in the EXPORT mode, 16 in every other.
    static int hotShown(AppMode mode);

    int deck() const { return deck_; }
    // The beat count shown beside the play head; none for an empty deck or without a count.
    std::optional<QString> beatCountText() const;
    // Reads the live feed: the strip repaints, the beat count follows.
    void refreshLive();
    // As high as the strip may be (70 pt, 30 in a short row); a filling strip asks for 70.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeBeatCount();

    AppModel& model_;
    int deck_;
    int preferredHeight_;
    BeatCountBadge* beatCount_;
};

class EnlargedWaveforms : public QWidget {
public:
    EnlargedWaveforms(AppModel& model, const std::vector<int>& decks, bool vertical, bool compact,
                      QWidget* parent = nullptr);
    // The zoom buttons follow the model's zoom steps; the strips repaint.
    void refreshLive();

    QAbstractButton* zoomIn() const { return zoomIn_; }
    QAbstractButton* zoomReset() const { return zoomReset_; }
    QAbstractButton* zoomOut() const { return zoomOut_; }
    const std::vector<ScrollingWaveform*>& strips() const { return strips_; }
    const std::vector<VerticalWaveform*>& verticals() const { return verticals_; }

private:
    AppModel& model_;
    QAbstractButton *zoomIn_, *zoomReset_, *zoomOut_;
    std::vector<ScrollingWaveform*> strips_;
    std::vector<VerticalWaveform*> verticals_;
};

}  // namespace sorvane
