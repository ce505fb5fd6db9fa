#include "library/crateline_grids.h"

#include <cmath>
#include <map>

namespace sorvane {

CratelineGrids::Grid CratelineGrids::Grid::shifted(double seconds) const {
    Grid g = *this;
    g.firstBeat += seconds;
    g.firstDownbeat += seconds;
    g.lastBeat += seconds;
    if (g.beats)
        for (double& b : *g.beats) b += seconds;
    return g;
}

std::optional<CratelineGrids::Grid> CratelineGrids::Grid::dynamic(const std::vector<Run>& runs) {
    std::vector<double> times;
    std::vector<int64_t> numbers;
    std::map<double, int64_t> weight;
    for (const Run& r : runs) {
        if (!std::isfinite(r.start) || !std::isfinite(r.bpm)) return std::nullopt;
        if (r.bpm < 20 || r.bpm > 999 || r.count < 1) return std::nullopt;
        if (!times.empty() && !(r.start > times.back())) return std::nullopt;
        // Runs come from files: a count this large is no real track.
        if (r.count > 1000000 || int64_t(times.size()) + r.count > 1000000) return std::nullopt;
        int64_t n = r.number <= 1 ? 1 : std::min<int64_t>(r.number, 4);
        const double period = 60.0 / r.bpm;
        for (int64_t k = 0; k < r.count; ++k) {
            times.push_back(r.start + double(k) * period);
            numbers.push_back(n);
            n = n % 4 + 1;
        }
        weight[r.bpm] += r.count;
    }
    if (times.size() < 16) return std::nullopt;
    Grid g;
    int64_t best = -1;
    for (const auto& [bpm, w] : weight) {  // ascending tempo: the first of equals is the lowest
        if (w > best) {
            best = w;
            g.bpm = bpm;
        }
    }
    g.firstBeat = times.front();
    g.firstDownbeat = times.front();
    for (size_t i = 0; i < times.size(); ++i) {
        if (numbers[i] == 1) {
            g.firstDownbeat = times[i];
            break;
        }
    }
    g.lastBeat = times.back();
    g.beats = std::move(times);
    g.beatNumbers = std::move(numbers);
    return g;
}

}  // namespace sorvane
