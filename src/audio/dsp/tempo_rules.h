#pragma once
// Vinyl speed adjust scale, tempo range rules and the isolator knob law.
#include <optional>

namespace sorvane {

namespace VinylSpeedAdjust {
constexpr int steps = 256;
constexpr int defaultStep = 0;
int milliseconds(int step);
double seconds(int step);
int step(double seconds);
int pair(int deck);
}  // namespace VinylSpeedAdjust

namespace TempoRangeRule {
constexpr double ranges[4] = {0.06, 0.1, 0.16, 1.0};
bool same(double a, double b);
double narrowest(double tempo);
double freeNext(double range);
double next(double range, double tempo);
std::optional<double> widenedWhileHeld(double range, double tempo);
std::optional<double> position(double tempo, double range);
}  // namespace TempoRangeRule

}  // namespace sorvane
