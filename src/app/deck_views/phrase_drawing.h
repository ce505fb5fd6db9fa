#pragma once
// How phrases and vocal activity are drawn, shared by the phrase editor under the grid edit panel
// and the phrase overlay on the overview strip: a phrase's label and colour, the phrase blocks
// across the track, the five-row vocal strip, and the mapping between x and bars.
#include <QColor>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

#include "analysis/grid_state.h"
#include "analysis/phrase.h"
#include "analysis/vocal.h"

namespace sorvane {

class Canvas;

namespace PhraseDrawing {

// The phrase's own name when it has a non-empty one, else its kind's text.
QString label(const Phrase& phrase);
// The kind's colour of the phrase cue table, opaque.
QColor color(Phrase::Kind kind);
// The duration the time axis spans: the given one raised to at least 1 ms.
double axisDuration(double duration);
// The bar under x on a strip of width w over a track of `duration` seconds.
int64_t barAt(double x, double width, double duration, const GridState& grid);
// x of the start of phrase i's block (the first block starts at 0 whatever its bar).
double blockStart(size_t i, const std::vector<Phrase>& phrases, double width, double duration,
                  const GridState& grid);

struct BlockStyle {
    double height = 0;                       // the blocks' height from the top
    std::optional<int64_t> selected;         // the start bar drawn at 0.9 opacity
    bool labels = true;                      // labels in blocks wider than 22 points
};
void drawBlocks(Canvas& canvas, QSizeF size, double duration, const GridState& grid, const std::vector<Phrase>& phrases,
                const BlockStyle& style);
// The vocal strip along the bottom 5 points.
void drawVocalStrip(Canvas& canvas, QSizeF size, double duration, const VocalLevels& vocal);

}  // namespace PhraseDrawing

}  // namespace sorvane
