#pragma once
// The application's font ships with it (a Debian font package that scripts/setup installs): its
// figures share one width, so clocks, tempos and percentages never jitter.
namespace sorvane {

// Registers the bundled faces; true when the regular face was found.
bool loadBundledFonts();

}  // namespace sorvane
