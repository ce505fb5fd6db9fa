#include "audio/engine/key_match.h"

#include <cstdlib>

namespace sorvane {

namespace {
int wrap(long long d) {
    int r = int(((d % 12) + 12) % 12);
    return r > 6 ? r - 12 : r;
}
}  // namespace

int KeyMatch::shift(int tonic, bool minor, int toTonic, bool toMinor) {
    long long c = toTonic;
    // Across modes the relative key of the source's mode is the target.
    if (minor != toMinor) c += toMinor ? 3 : -3;
    const long long d = c - tonic;
    const int candidates[3] = {wrap(d), wrap(d + 7), wrap(d - 7)};
    int best = candidates[0];
    for (int k : candidates)
        if (std::abs(k) < std::abs(best) || (std::abs(k) == std::abs(best) && k > best)) best = k;
    return best;
}

}  // namespace sorvane
