#pragma once
// A change that an application function (a keyboard or controller command) has already applied
// to the engine, reported so the model can record it. The tempo stepping rule the screen's tempo
// buttons share with the controllers.
namespace sorvane {

namespace AppFunctions {
// One step is 0.0002 for a range up to 0.06 (6 %), 0.0004 below 1 and 0.005 from 1 (100 %) on; a
// range that is not positive and finite counts as 0.1. Moves `position` (0 when not finite) by
// steps x step / range, within -1...1.
double steppedTempo(double position, double range, int steps);
}  // namespace AppFunctions

struct AppFunctionChange {
    enum class Kind { tempo, masterLevel, headphones, crossfaderAssign, crossfaderCurve, isolator, channelFaderCurve };
    Kind kind = Kind::tempo;
    int deck = 0;            // tempo, crossfaderAssign
    double position = 0;     // tempo
    float level = 0;         // masterLevel, headphones
    float mix = 0;           // headphones
    int side = 0;            // crossfaderAssign
    float curve = 0;         // crossfaderCurve
    bool on = false;         // isolator
    int faderCurve = 0;      // channelFaderCurve
};

}  // namespace sorvane
