#pragma once
// What both waveform painters share: the three bands' colours in each colour scheme, the batch
// of six paths (two per band: unplayed, then played) filled at the end of a frame, and the
// guards that keep a damaged waveform from being read past its end.
#include <QColor>

#include <array>
#include <cstddef>

#include "app/shell/canvas.h"
#include "model/app/app_model.h"

namespace sorvane {

namespace WaveformPaint {

using Scheme = AppModel::WaveformColor;

// The yellow of slip and lit censor marks.
QColor yellow();

// A band's colour in a scheme (band 0 low, 1 mid, 2 high).
QColor bandColour(Scheme scheme, int band);

// Six paths: band 0 unplayed, band 0 played, band 1 unplayed, ... Rectangles with a half-height
// of 0 or less are never added.
struct Batch {
    std::array<CanvasPath, 6> paths;
    CanvasPath& of(int band, bool played) { return paths[size_t(band * 2 + (played ? 1 : 0))]; }
    // A rectangle of half-height `half` centred on `centre`, from x to x + width.
    void add(int band, bool played, double x, double centre, double half, double width);
    // Fills band 0, 1, 2, each unplayed then played (its opacity times `playedOpacity`),
    // skipping empty paths.
    void fill(Canvas& canvas, Scheme scheme, double playedOpacity) const;
};

// The number of points that all three bands hold (a cached waveform whose bands differ in length
// is drawn over the shortest).
size_t pointCount(const Waveform& w);
// Whether the points can be placed in time: points per second finite and positive.
bool timed(const Waveform& w);

// The envelope of a point's bands (each 0...1): max(0.95 low, 0.8 mid, 0.6 high).
double envelope(double low, double mid, double high);
// The colour of a column in the `rgb` scheme: red low / m, green 0.9 mid / m, blue high / m with
// m the largest band (at least 0.001), at the given opacity.
QColor rgbColour(double low, double mid, double high, double opacity);

}  // namespace WaveformPaint

}  // namespace sorvane
