#pragma once
// The mixer and transport functions that keys and application commands name by mapping function
// name (master level, headphones, crossfader assignment and curves, tempo steps, pitch bend and
// search). They send engine commands at once and report the setting that changed, so the
// application can record it. The SEARCH buttons hold: a short step on a paused deck, then
// continuous search after a delay.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "control/desks/desk_engine.h"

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
    bool operator==(const AppFunctionChange&) const = default;
};

// The SEARCH buttons of the decks: which are held and when continuous search is due. One per
// engine; its own lock guards it.
class HeldSearch {
public:
    static constexpr double delay = 0.33;
    void button(int deck, bool reverse, bool down, double now, const DeskEngine& engine);
    void tick(double now, const DeskEngine& engine);
    bool timerArmed(int deck, bool reverse) const;

private:
    void pressed(int deck, bool reverse, double now, const DeskEngine& engine);
    mutable std::mutex lock_;
    std::map<int, std::pair<bool, bool>> held_;         // deck: forward, reverse
    std::map<std::pair<int, bool>, double> timers_;     // (deck, reverse): due time
};

namespace AppFunctions {
struct Outcome {
    enum class Kind { changed, notMine, handled };
    Kind kind = Kind::notMine;
    std::optional<AppFunctionChange> change;
    bool operator==(const Outcome&) const = default;
};
// "SearchFwd", "SearchRev", "PitchBendUp", "PitchBendDown".
const std::set<std::string>& held();
const std::set<std::string>& names();
// One function: `value` is the control's value (0 to 1), `mix` and `level` the headphones' now.
Outcome perform(const std::string& name, std::optional<int> deck, bool down, float value, const DeskEngine& engine,
                float mix, float level, HeldSearch& search, double now);
// Once per refresh tick for each held function the application recorded.
void repeatHeld(const std::string& name, int deck, const DeskEngine& engine, HeldSearch& search, double now);
// "KeyboardTempo.<n>": n hundredths of a percent, not 0, at most 1000 either way.
std::optional<int> keyboardTempoAmount(const std::string& name);
std::string keyboardTempoName(int amount);
double keyboardTempo(double position, double range, int amount);
// One step is 0.0002 for a range up to 0.06 (6 %), 0.0004 below 1 and 0.005 from 1 (100 %) on; a
// range that is not positive and finite counts as 0.1. Moves `position` (0 when not finite) by
// steps x step / range, within -1...1.
double steppedTempo(double position, double range, int steps);
}  // namespace AppFunctions

}  // namespace sorvane
