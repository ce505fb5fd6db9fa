#pragma once
// A change that an application function (a keyboard or controller command) has already applied
// to the engine, reported so the model can record it.
namespace sorvane {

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
