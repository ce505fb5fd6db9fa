#pragma once
// Small round images of cue colours for the colour menus, made once per colour and kept.
#include <QImage>

#include "analysis/cue_store.h"

namespace sorvane::Swatch {

// A filled circle of the colour, 12 × 12 points.
QImage image(const CueColor& color);

}  // namespace sorvane::Swatch
