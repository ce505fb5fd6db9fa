#pragma once
// The drawing routines the deck views share: the waveform batch painter with the theme's band
// colours, the overview strip's bars and marks, the scrolling waveform, the deck clock's text and
// the key colours.
#include <QColor>
#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

#include "model/app_model.h"

class QPainter;

namespace sorvane {

// Six paths, two per band (low, mid, high): full strength, then the dimmed part.
struct WaveformBatch {
    AppModel::WaveformColor colours = AppModel::WaveformColor::threeBand;
    std::array<QPainterPath, 6> paths;
    double dimmed = 0.55;
    // A band's base colour in a colour style.
    static QColor bandColour(AppModel::WaveformColor style, int band);
    void fill(QPainter& p) const;
};

// The overview strip: columns every 2 points, centred (or standing on the bottom with `half`).
void drawOverviewBars(QPainter& p, QSizeF size, const Waveform* waveform, int playedColumns,
                      AppModel::WaveformColor colours, bool half);
// Loop, cues, cue point and play position over the overview.
void drawOverviewMarks(QPainter& p, QSizeF size, const DeckDisplay& display);
// The scrolling waveform around the play position (at the centre), `secondsVisible` wide.
void drawScrollingWaveform(QPainter& p, QSizeF size, const DeckDisplay& display, double secondsVisible,
                           AppModel::WaveformColor colours);

// "m:ss.t"; remaining time carries a leading minus. Not finite: "--:--".
QString deckClockText(double seconds, bool remaining);
// The key's colour on the Camelot wheel.
QColor camelotColour(const MusicalKey& key);

}  // namespace sorvane
