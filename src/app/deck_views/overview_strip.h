#pragma once
// The overview of one deck: the whole track as a row of thin bars with the played part dimmed,
// the loop, cues, cue point and play position marked on top; a click seeks there. The bars are
// kept as a picture and painted again only when what they show changes (another played bar,
// waveform, colour scheme, half setting or size); the marks follow every refresh tick.
#include <QPixmap>
#include <QSizeF>
#include <QWidget>

#include <optional>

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
    // Reads the live feed.
    void refreshLive() { update(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    AppModel& model_;
    int deck_;
    // The cached bar picture and what it shows (with its own copy of the waveform).
    QPixmap barsPicture_;
    std::optional<Waveform> cachedWave_;
    OverviewBars cachedBars_;
    QSize cachedSize_;
    bool cached_ = false;
    int barPaints_ = 0;
};

}  // namespace sorvane
