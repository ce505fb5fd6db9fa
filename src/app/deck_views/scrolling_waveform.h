#pragma once
// The moving waveforms of the performance screen. `ScrollingWaveform` is one deck's strip: the
// track around the play position (at the centre) with grid, loop, cues, censor sections, vocal
// strip and play head, a deck badge and the beat count beside the play head; it repaints at the
// refresh tick when what it shows has changed. `EnlargedWaveforms` stacks the strips of several decks (or the upright
// `VerticalWaveform`s of the vertical layouts) beside a column of zoom buttons.
#include <QImage>
#include <QSizeF>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/deck_views/deck_picture.h"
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
    // The same picture in its three layers: under the waveform (loop, grid), the waveform's
    // columns, and over it (vocal strip, censor marks, cues, play head).
    enum class Layer { under, wave, over };
    static void drawLayer(Canvas& canvas, Layer layer, QSizeF size, const DeckDisplay& display, int deck,
                          double secondsVisible, AppModel::WaveformColor colours,
                          const std::optional<DeckPerformanceState>& censor, int hotShown, bool showVocal);
    // Points per column on a strip `width` wide showing `secondsVisible` seconds.
    static size_t waveStep(const Waveform& waveform, double secondsVisible, double width);
    // The columns of the times `from` to `to` at x = anchorX + pixelsPerSecond * (t - anchor), all
    // in the played or all in the unplayed colours, taking every `step`th point (multiples of it).
    static void drawWaveSpan(Canvas& canvas, const Waveform& waveform, AppModel::WaveformColor colours, double anchor,
                             double anchorX, double pixelsPerSecond, double height, double from, double to,
                             size_t step, bool played);
    // The columns whose left edges lie between x = `fromX` and `toX` on a strip of `size`, placed
    // and coloured as `draw` places and colours them.
    static void drawColumnsBetween(Canvas& canvas, QSizeF size, const DeckDisplay& display, double secondsVisible,
                                   AppModel::WaveformColor colours, double fromX, double toX);
    // The deck's censor state from the published performance states: none for a deck outside
    // the list, or without sections and without a pending IN point.
    static std::optional<DeckPerformanceState> censor(AppModel& model, int deck);
    // Hot-cue slots drawn: 8 in the EXPORT mode, 16 in every other.
    static int hotShown(AppMode mode);

    int deck() const { return deck_; }
    // The beat count shown beside the play head; none for an empty deck or without a count.
    std::optional<QString> beatCountText() const;
    // Reads the live feed: the strip repaints when its picture changed, the beat count follows.
    void refreshLive();

    // What one deck's waveform picture is drawn from, besides its size.
    struct Shown {
        DeckPicture deck;
        double seconds = 0;
        AppModel::WaveformColor colours = AppModel::WaveformColor::threeBand;
        std::optional<DeckPerformanceState> censor;
        int hotShown = 0;
        bool vocal = false;
        int cueScheme = 0;
        bool operator==(const Shown&) const = default;
    };
    // What deck `deck`'s picture shows now at `secondsVisible` seconds.
    static Shown shownNow(AppModel& model, int deck, double secondsVisible, int hotShown);
    // How many spans of time the scrolling picture has drawn (a full picture counts one).
    int spanDraws() const { return spanDraws_; }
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
    ShownValue<Shown> shown_;

    // The waveform's columns as a scrolling picture, in the played and the unplayed colours: a
    // time span three strips wide at the current zoom. A frame shows a part of it, shifted to
    // the play position; when the play position nears an edge the picture moves along by whole
    // pixels and only the strip of time that comes into it is drawn.
    struct WaveScroll {
        WaveStamp wave;
        double seconds = 0;
        AppModel::WaveformColor colours = AppModel::WaveformColor::threeBand;
        QSize size;
        // A time and the picture's column where it stands: the picture places time t at
        // anchorX + k * (t - anchor), as the strip places it at its centre + k * (t - position).
        double anchor = 0, anchorX = 0;
        QImage played, unplayed;
        bool fits(const WaveScroll& o) const {
            return wave == o.wave && seconds == o.seconds && colours == o.colours && size == o.size;
        }
    };
    // Brings the picture to the play position; false when there is nothing to show.
    bool scrollTo(const DeckDisplay& display, double secondsVisible, AppModel::WaveformColor colours);
    void drawScrollSpan(const Waveform& waveform, int fromColumn, int toColumn);
    WaveScroll scroll_;
    int spanDraws_ = 0;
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
