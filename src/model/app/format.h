#pragma once
// The texts of deck clocks, millisecond cue times and beat lengths, shared by every view that shows
// them. Non-finite or huge values never convert out of range: they show dashes or saturate.
#include <QString>

namespace sorvane::Format {

// "1:05" without tenths, "01:05.3" with; never rounds up; "--:--" when not finite.
QString clock(double seconds, bool tenths);
// "01:23.457", rounded to the nearest millisecond; "--:--.---" when not finite.
QString clockMs(double seconds);
// "1", "1.5", "1/2"…; "—" for zero, negative or non-finite lengths.
QString beats(double beats);
// A tempo change: "+3.23%", or "+3.2%" with `tenths` (the ±100 % range); a value that rounds to
// zero reads "+0.00%", never "-0.00%"; 0 when not finite.
QString tempoPercent(double percent, bool tenths = false);

}  // namespace sorvane::Format
