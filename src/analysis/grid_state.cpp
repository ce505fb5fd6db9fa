#include "analysis/grid_state.h"

#include <algorithm>
#include <cmath>

#include "analysis/checked_math.h"
#include "analysis/json_read.h"

namespace sorvane {

using checked::floorDiv;
using checked::floorMod;
using checked::roundHalfAway;
using checked::toInt64;

namespace {

constexpr int64_t kBarLimit = 1'000'000;
constexpr int64_t kBarAtLimit = 1'000'000'000;
constexpr size_t kMaxBeatsIn = 100'000;

bool validNumber(int64_t n) { return n >= 1 && n <= 4; }

// Beats from the last stored beat (numbered `last`) to the first bar start after the list.
int64_t beatsToNextBarStart(int64_t last) { return last == 1 ? 4 : 5 - last; }

}  // namespace

// Numbers of stored beats visited in ascending order without building the whole list: an entry
// outside 1…4 counts on from the nearest earlier valid entry (or from index 0).
class GridState::NumberWalk {
public:
    NumberWalk(const GridState& g, size_t from) : g_(g), usable_(g.numbersUsable()) {
        if (usable_) {
            const auto& stored = *g.beatNumbers;
            anchor_ = 0;
            for (size_t i = std::min(from, stored.size() - 1) + 1; i-- > 0;) {
                if (validNumber(stored[i])) {
                    anchor_ = i;
                    break;
                }
            }
        } else {
            downbeat_ = g.downbeatIndex();
        }
    }
    // Calls must come with ascending indexes at or after `from`.
    int64_t at(size_t i) {
        if (!usable_) return floorMod(int64_t(i) - downbeat_, 4) + 1;
        const auto& stored = *g_.beatNumbers;
        if (validNumber(stored[i])) {
            anchor_ = i;
            return stored[i];
        }
        const int64_t c = validNumber(stored[anchor_]) ? stored[anchor_] - 1 : 0;
        return floorMod(int64_t(i - anchor_) + c, 4) + 1;
    }

private:
    const GridState& g_;
    bool usable_;
    size_t anchor_ = 0;
    int64_t downbeat_ = 0;
};

GridState::GridState(double bpm_, double firstBeat_, double firstDownbeat_,
                     std::optional<std::vector<double>> beats_,
                     std::optional<std::vector<int64_t>> beatNumbers_)
    : bpm(bpm_), firstBeat(firstBeat_), firstDownbeat(firstDownbeat_) {
    if (beats_ && beats_->size() >= 2) {
        beats = std::move(beats_);
        beatNumbers = std::move(beatNumbers_);
    }
}

bool GridState::isValid() const {
    return bpm >= 20 && bpm <= 999 && std::isfinite(firstBeat) && std::isfinite(firstDownbeat);
}

int64_t GridState::downbeatIndex() const {
    if (!beats) return 0;
    const auto& b = *beats;
    if (numbersUsable() && !beatNumbers->empty()) {
        const auto& n = *beatNumbers;
        for (size_t i = 0; i < n.size(); ++i)
            if (n[i] == 1) return int64_t(i);
    }
    if (b.empty()) return 0;
    size_t best = 0;
    double bestDistance = std::fabs(b[0] - firstDownbeat);
    for (size_t i = 1; i < b.size(); ++i) {
        double d = std::fabs(b[i] - firstDownbeat);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return int64_t(best);
}

std::vector<int64_t> GridState::storedBeatNumbers() const {
    std::vector<int64_t> out;
    if (!beats || beats->empty()) return out;
    NumberWalk walk(*this, 0);
    out.reserve(beats->size());
    for (size_t i = 0; i < beats->size(); ++i) out.push_back(walk.at(i));
    return out;
}

double GridState::time(double x) const {
    if (!hasSegments()) return firstDownbeat + x * period();
    const auto& b = *beats;
    const int64_t n = int64_t(b.size());
    double y = x + double(downbeatIndex());
    if (std::isnan(y)) return y;
    int64_t i;
    if (y <= 0)
        i = 0;
    else if (y >= double(n - 1))
        i = n - 2;
    else
        i = int64_t(y);
    return b[i] + (y - double(i)) * (b[i + 1] - b[i]);
}

double GridState::beatsFromDownbeatAt(double t) const {
    if (!hasSegments() || !std::isfinite(t)) return (t - firstDownbeat) / period();
    const auto& b = *beats;
    const size_t n = b.size();
    size_t lo;
    if (t <= b[0]) {
        lo = 0;
    } else if (t >= b[n - 1]) {
        lo = n - 2;
    } else {
        lo = 0;
        size_t hi = n - 1;
        while (hi - lo > 1) {
            size_t mid = lo + (hi - lo) / 2;
            if (b[mid] <= t)
                lo = mid;
            else
                hi = mid;
        }
    }
    double span = b[lo + 1] - b[lo];
    // A repeated beat time (only a damaged file holds one) gives no fraction instead of 0/0.
    double fraction = (span != 0 && std::isfinite(span)) ? (t - b[lo]) / span : 0.0;
    return double(lo) + fraction - double(downbeatIndex());
}

int64_t GridState::beatsFromDownbeatOfBar(int64_t m) const {
    m = std::clamp<int64_t>(m, -kBarLimit, kBarLimit);
    if (!hasSegments() || m <= 0) return 4 * m;
    const int64_t n = int64_t(beats->size());
    const int64_t d = downbeatIndex();
    const int64_t last = n - 1;
    NumberWalk walk(*this, size_t(std::min(d + 1, last)));
    int64_t j = 0;
    for (int64_t i = d + 1; i < n; ++i) {
        if (walk.at(size_t(i)) == 1 && ++j == m) return i - d;
    }
    return (last + beatsToNextBarStart(walk.at(size_t(last))) - d) + 4 * (m - j - 1);
}

double GridState::barStart(int64_t bar) const { return time(double(beatsFromDownbeatOfBar(bar))); }

int64_t GridState::barAt(double t) const {
    if (!hasSegments()) {
        double v = std::floor(beatsFromDownbeatAt(t) * 0.25);
        if (!std::isfinite(v)) return 0;
        return toInt64(v, kBarAtLimit);
    }
    double av = std::floor(beatsFromDownbeatAt(t) + 0.000001);
    const int64_t a = std::isfinite(av) ? toInt64(av, kBarAtLimit) : 0;
    const int64_t d = downbeatIndex();
    const int64_t b = d + a;
    if (b < d) return floorDiv(a, 4);
    const int64_t n = int64_t(beats->size());
    NumberWalk walk(*this, size_t(std::min(d + 1, n - 1)));
    int64_t j = 0;
    for (int64_t i = d + 1, end = std::min(b, n - 1); i <= end; ++i)
        if (walk.at(size_t(i)) == 1) ++j;
    if (b < n) return j;
    const int64_t g = (n - 1) + beatsToNextBarStart(walk.at(size_t(n - 1)));
    if (b < g) return j;
    return j + (b - g) / 4 + 1;
}

int64_t GridState::nearestBeatIndex(double t) const {
    return toInt64(roundHalfAway((t - firstBeat) / period()));
}

double GridState::beatTime(int64_t k) const { return firstBeat + period() * double(k); }

bool GridState::isBarStart(int64_t k) const {
    int64_t e = toInt64(roundHalfAway((firstDownbeat - firstBeat) / period()));
    // Both values are clamped well inside the range, so the difference cannot overflow.
    int64_t kk = std::clamp<int64_t>(k, -(int64_t(1) << 60), int64_t(1) << 60);
    return floorMod(kk - e, 4) == 0;
}

std::vector<GridState::BeatMark> GridState::beatsIn(double lo, double hi) const {
    std::vector<BeatMark> out;
    if (!isValid() || std::isnan(hi)) return out;
    const double p = period();
    double k = std::ceil((lo - firstBeat) / p);
    if (!std::isfinite(k)) return out;
    while (out.size() < kMaxBeatsIn) {
        double t = firstBeat + p * k;
        if (!(t <= hi)) break;
        out.push_back({t, isBarStart(toInt64(k))});
        k += 1;
    }
    return out;
}

GridState GridState::normalized() const {
    if (!isValid()) return *this;
    const double p = period();
    auto wrap = [](double v, double m) {
        double r = std::fmod(v, m);
        return r < 0 ? r + m : r;
    };
    const double f = wrap(firstBeat + earliest, p) - earliest;
    const double h = wrap(firstDownbeat + earliest, 4 * p) - earliest;
    double g = f + p * roundHalfAway((h - f) / p);
    if (g < -earliest) g += 4 * p;
    if (g - 4 * p >= -earliest) g -= 4 * p;
    return GridState(bpm, f, g);
}

namespace {

template <class J>
J gridToJson(const GridState& g) {
    J j = J::object();
    j["bpm"] = g.bpm;
    j["firstBeat"] = g.firstBeat;
    j["firstDownbeat"] = g.firstDownbeat;
    if (g.beats) j["beats"] = *g.beats;
    if (g.beatNumbers) j["beatNumbers"] = *g.beatNumbers;
    return j;
}

}  // namespace

Json GridState::toJson() const { return gridToJson<Json>(*this); }
OrderedJson GridState::toOrderedJson() const { return gridToJson<OrderedJson>(*this); }

Result<GridState, JsonError> GridState::fromJson(const Json& object) {
    using namespace jsonread;
    if (!object.is_object()) return fail(JsonError::wrongType);
    GridState g;
    if (auto e = requireDouble(object, "bpm", g.bpm)) return fail(*e);
    if (auto e = requireDouble(object, "firstBeat", g.firstBeat)) return fail(*e);
    if (auto e = requireDouble(object, "firstDownbeat", g.firstDownbeat)) return fail(*e);
    if (auto e = optionalDoubleArray(object, "beats", g.beats)) return fail(*e);
    if (auto e = optionalIntArray(object, "beatNumbers", g.beatNumbers)) return fail(*e);
    return g;
}

}  // namespace sorvane
