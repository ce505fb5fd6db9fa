#pragma once
// The overview of one deck: the whole track as a row of thin bars with the played part dimmed,
// the loop, cues, cue point and play position marked on top; a click seeks there. The bars are
// kept as a picture and painted again only when what they show changes (another played bar,
// waveform, colour scheme, half setting or size). At a refresh tick the strip repaints only when
// what it shows changed, and only the play head's old and new places when nothing else moved.
#include <QPixmap>
#include <QSizeF>
#include <QWidget>

#include <optional>

#include "app/deck_views/deck_picture.h"
#include "app/shell/canvas.h"
#include "model/app/app_model.h"

namespace sorvane {

// What the bar layer shows; equal values paint the same bars.
struct OverviewBars {
    const Waveform* waveform = nullptr;
    int played = 0;
    AppModel::WaveformColor colors = AppModel::WaveformColor::threeBand;
    bool half = false;

    // Both absent, or the same rate and bands (bands in the same storage count as equal unread).
    static bool same(const Waveform* a, const Waveform* b);
    bool operator==(const OverviewBars& o) const {
        return played == o.played && colors == o.colors && half == o.half && same(waveform, o.waveform);
    }
};

class OverviewStrip : public QWidget {
public:
    OverviewStrip(AppModel& model, int deck, int height, QWidget* parent = nullptr);

    // One bar per 2 points, at least one.
    static int columns(double width);
    // Bars drawn as played: those whose left edge the play position has passed.
    static int playedColumns(const DeckSnapshot* snapshot, int columns);
    static void drawBars(Canvas& canvas, QSizeF size, const Waveform* waveform, int played,
                         AppModel::WaveformColor colors, bool half);
    static void drawMarks(Canvas& canvas, QSizeF size, const DeckDisplay& display, int deck);

    // The bar layer for the deck's current display at the strip's width.
    OverviewBars bars() const;
    // How often the bar layer has been painted (the cache's misses).
    int barPaints() const { return barPaints_; }
    // Reads the live feed: repaints what changed.
    void refreshLive();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    AppModel& model_;
    int deck_;
    // What the strip shows: the bars (the waveform by its stamp) and the marks.
    struct Shown {
        WaveStamp wave;
        int played = 0;
        AppModel::WaveformColor colors = AppModel::WaveformColor::threeBand;
        bool half = false;
        QSize size;
        std::optional<DeckSnapshot> snapshot;  // the marks' times
        std::map<int, CueColor> hotCueColors;
        std::map<int64_t, CueColor> memoryColors;
        int cueScheme = 0;
        bool operator==(const Shown&) const = default;
        bool sameBars(const Shown& o) const {
            return wave == o.wave && played == o.played && colors == o.colors && half == o.half && size == o.size;
        }
        // Equal but for the play position.
        bool samePositionAside(const Shown& o) const;
    };
    Shown shownNow() const;
    // Where the play head stands for `shown` (its painted width and a pixel of antialiasing).
    QRect playHead(const Shown& shown) const;
    ShownValue<Shown> shown_;
    // The cached bar picture and what it shows.
    QPixmap barsPicture_;
    std::optional<Shown> cachedBars_;
    int barPaints_ = 0;
};

}  // namespace sorvane
