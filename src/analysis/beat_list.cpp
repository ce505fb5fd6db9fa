#include "analysis/beat_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "analysis/checked_math.h"

namespace sorvane::GridEdit {

using checked::floorMod;
using checked::roundHalfAway;

namespace {

bool inNumberRange(int64_t n) { return n >= 1 && n <= 4; }

}  // namespace

std::optional<GridBeats> beats(const GridState& g, double through) {
    if (g.beats) {
        if (g.beats->size() < 2) return std::nullopt;
        GridBeats out;
        out.times = *g.beats;
        const size_t n = out.times.size();
        if (g.beatNumbers && g.beatNumbers->size() == n) {
            out.numbers = *g.beatNumbers;
        } else {
            // Counted from the stored beat nearest the first downbeat (ties to the earlier).
            size_t nearest = 0;
            double best = std::fabs(out.times[0] - g.firstDownbeat);
            for (size_t i = 1; i < n; ++i) {
                double d = std::fabs(out.times[i] - g.firstDownbeat);
                if (d < best) {
                    best = d;
                    nearest = i;
                }
            }
            out.numbers.resize(n);
            for (size_t i = 0; i < n; ++i) out.numbers[i] = floorMod(int64_t(i) - int64_t(nearest), 4) + 1;
        }
        int64_t previous = 0;
        for (auto& number : out.numbers) {
            if (!inNumberRange(number)) number = floorMod(previous, 4) + 1;
            previous = number;
        }
        return out;
    }
    if (!g.isValid()) return std::nullopt;
    const GridState norm = g.normalized();
    const double p = norm.period();
    const double f = norm.firstBeat;
    const double n = std::ceil((std::max(through, f) - f) / p) + 1;
    if (!std::isfinite(n) || n >= double(maxBeats)) return std::nullopt;
    const size_t count = std::max<size_t>(size_t(std::max(n, 0.0)) + 1, 16);
    const int64_t e = checked::toInt64(roundHalfAway((norm.firstDownbeat - f) / p));
    GridBeats out;
    out.times.resize(count);
    out.numbers.resize(count);
    for (size_t j = 0; j < count; ++j) {
        out.times[j] = f + p * double(j);
        out.numbers[j] = floorMod(int64_t(j) - e, 4) + 1;
    }
    return out;
}

GridBeats covering(const GridBeats& list, double t) {
    if (list.times.size() < 2 || list.numbers.size() != list.times.size()) return list;
    const auto& times = list.times;
    const double d = times[times.size() - 1] - times[times.size() - 2];
    const double d0 = times[1] - times[0];
    GridBeats out = list;
    if (d > 0 && t > times.back() + d / 2) {
        while (out.times.back() < t + d && out.times.size() < maxBeats) {
            out.times.push_back(out.times.back() + d);
            out.numbers.push_back(floorMod(out.numbers.back(), 4) + 1);
        }
    }
    if (d0 > 0 && t < times.front() - d0 / 2) {
        // Built in reverse and put in front once, so long extensions stay linear.
        std::vector<double> frontTimes;
        std::vector<int64_t> frontNumbers;
        double first = out.times.front();
        int64_t number = out.numbers.front();
        while (first > t - d0 && out.times.size() + frontTimes.size() < maxBeats) {
            first -= d0;
            number = floorMod(number + 2, 4) + 1;
            frontTimes.push_back(first);
            frontNumbers.push_back(number);
        }
        out.times.insert(out.times.begin(), frontTimes.rbegin(), frontTimes.rend());
        out.numbers.insert(out.numbers.begin(), frontNumbers.rbegin(), frontNumbers.rend());
    }
    return out;
}

std::optional<GridBeats> respaced(const GridBeats& list, size_t from, double at, double period, double through) {
    if (!std::isfinite(at) || !std::isfinite(period)) return std::nullopt;
    if (period < minInterval || period > maxInterval) return std::nullopt;
    if (from >= list.times.size() || list.numbers.size() != list.times.size()) return std::nullopt;
    const double T = std::max(through, list.times.back());
    const double n = std::ceil((std::max(at, T) - at) / period) + 1;
    if (!std::isfinite(n) || n + double(from) >= double(maxBeats)) return std::nullopt;
    const size_t added = std::max<size_t>(size_t(std::max(n, 0.0)) + 1, from < 16 ? 16 - from : 0);
    const int64_t s = list.numbers[from];
    GridBeats out;
    out.times.assign(list.times.begin(), list.times.begin() + from);
    out.numbers.assign(list.numbers.begin(), list.numbers.begin() + from);
    out.times.reserve(from + added);
    out.numbers.reserve(from + added);
    for (size_t j = 0; j < added; ++j) {
        out.times.push_back(at + period * double(j));
        out.numbers.push_back(floorMod(s + int64_t(j) - 1, 4) + 1);
    }
    return out;
}

std::optional<GridState> grid(const GridBeats& list) {
    const auto& times = list.times;
    const size_t n = times.size();
    if (n < 16 || n > maxBeats || list.numbers.size() != n) return std::nullopt;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(times[i]) || !inNumberRange(list.numbers[i])) return std::nullopt;
    }
    std::unordered_map<int64_t, size_t> votes;
    votes.reserve(64);
    for (size_t i = 1; i < n; ++i) {
        double interval = times[i] - times[i - 1];
        if (!(interval >= minInterval && interval <= maxInterval)) return std::nullopt;
        ++votes[int64_t(roundHalfAway(6000.0 / interval))];
    }
    int64_t bestKey = 0;
    size_t bestVotes = 0;
    for (const auto& [key, count] : votes) {
        if (count > bestVotes || (count == bestVotes && key < bestKey)) {
            bestKey = key;
            bestVotes = count;
        }
    }
    const double bpm = double(bestKey) / 100.0;
    if (bpm < 20 || bpm > 999) return std::nullopt;
    size_t downbeat = 0;
    for (size_t i = 0; i < std::min<size_t>(8, n); ++i) {
        if (list.numbers[i] == 1) {
            downbeat = i;
            break;
        }
    }
    return GridState(bpm, times[0], times[downbeat], times, list.numbers);
}

size_t nearestBeat(const std::vector<double>& times, double t) {
    if (times.empty()) return 0;
    const size_t last = times.size() - 1;
    if (t <= times[0]) return 0;
    if (t >= times[last]) return last;
    size_t lo = 0, hi = last;
    while (hi - lo > 1) {
        size_t mid = lo + (hi - lo) / 2;
        if (times[mid] <= t)
            lo = mid;
        else
            hi = mid;
    }
    return (times[hi] - t < t - times[lo]) ? hi : lo;
}

double localGap(const std::vector<double>& times, size_t i) {
    if (times.size() < 2) return 0;
    i = std::min(i, times.size() - 1);
    if (i + 1 < times.size()) return times[i + 1] - times[i];
    return times[i] - times[i - 1];
}

std::optional<size_t> firstSliding(const std::vector<double>& times, double position, std::optional<double> line) {
    if (times.empty()) return std::nullopt;
    if (line && std::isfinite(*line)) {
        size_t k = nearestBeat(times, *line);
        if (times[k] == *line) return k;
    }
    const double from = position - onLine;
    auto it = std::lower_bound(times.begin(), times.end(), from);
    if (it == times.end()) return std::nullopt;
    return size_t(it - times.begin());
}

std::optional<TapFit> tapTempo(const std::vector<double>& taps) {
    const size_t n = taps.size();
    if (n < 2) return std::nullopt;
    double kMean = double(n - 1) / 2.0;
    double tMean = 0;
    for (double t : taps) tMean += t;
    tMean /= double(n);
    double num = 0, den = 0;
    for (size_t k = 0; k < n; ++k) {
        double dk = double(k) - kMean;
        num += dk * (taps[k] - tMean);
        den += dk * dk;
    }
    const double slope = num / den;
    if (!std::isfinite(slope) || !(slope > 0.06 && slope < 3)) return std::nullopt;
    if (!std::isfinite(taps.front()) || !std::isfinite(taps.back())) return std::nullopt;
    return TapFit{roundHalfAway(60.0 / slope * 100.0) / 100.0, taps.front(), taps.back()};
}

std::vector<double> steadyTaps(const std::vector<double>& taps) {
    if (taps.size() < 2) return taps;
    size_t a = 0;
    std::vector<double> intervals;
    for (size_t i = 1; i < taps.size(); ++i) {
        const double e = taps[i] - taps[i - 1];
        double m = e;
        if (i - a >= 2) {
            intervals.clear();
            for (size_t j = a + 1; j < i; ++j) intervals.push_back(taps[j] - taps[j - 1]);
            std::sort(intervals.begin(), intervals.end());
            m = intervals[intervals.size() / 2];
        }
        if (!(e > 0.06 && e < 3) || std::fabs(e - m) > 0.25 * m) a = i;
    }
    return a == 0 ? taps : std::vector<double>(taps.begin() + long(a), taps.end());
}

}  // namespace sorvane::GridEdit
