#pragma once
// The preview column's cell: a play/stop button and, beside it, a small waveform of the track
// that starts the preview where it is clicked; and the quick-preview button drawn over a hovered
// artwork. Geometry and drawing only: the clicks go to the model's browser preview.
#include <QRect>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace sorvane {

struct LibraryTrack;
struct Waveform;

namespace PreviewCell {

inline constexpr int buttonWidth = 10;
inline constexpr int gap = 3;
inline constexpr int waveHeight = 14;

// The button at the cell's left, and the waveform taking the rest of the width, 14 high.
QRect buttonRect(const QRect& cell);
QRect waveRect(const QRect& cell);
// The waveform's bars in its own coordinates: one per two points (at least one), each the
// loudest of the three bands over its share of the points, centred on the strip's middle.
// Empty when there is nothing to draw.
std::vector<QRectF> bars(const Waveform& waveform, int width, double height);
// Where the play head stands in the strip, or none when it is not drawn.
std::optional<double> playhead(double position, double duration, int width);

// Draws the button and the waveform; `previewing` when the track is the previewed one.
void paint(QPainter& p, const QRect& cell, const LibraryTrack& track, bool previewing, double position);
// The quick-preview button over an artwork: play, or a 30 s skip while the track is previewed.
void paintQuickPreview(QPainter& p, const QRect& box, bool current);

}  // namespace PreviewCell

}  // namespace sorvane
