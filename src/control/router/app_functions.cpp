#include "control/router/app_functions.h"

#include <algorithm>
#include <cmath>

namespace sorvane::AppFunctions {

double steppedTempo(double position, double range, int steps) {
    double step = 0.0004;
    if (!std::isfinite(range) || range <= 0) range = 0.1;
    else if (range >= 1) step = 0.005;
    else if (range <= 0.06) step = 0.0002;
    if (!std::isfinite(position)) position = 0;
    return std::clamp(position + double(steps) * step / range, -1.0, 1.0);
}

}  // namespace sorvane::AppFunctions
