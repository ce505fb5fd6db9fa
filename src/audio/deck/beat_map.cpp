#include "audio/deck/beat_map.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace sorvane {

namespace {
std::atomic<uint64_t> gNextId{0};
// Live maps by identifier, for weak look-ups from the interface side.
std::mutex gLiveLock;
std::unordered_map<uint64_t, const BeatMap*>& live() {
    static auto* map = new std::unordered_map<uint64_t, const BeatMap*>();
    return *map;
}
constexpr double kMinGap = 0.06006006006006006;
int64_t mod4(int64_t v) { return ((v % 4) + 4) % 4; }
}  // namespace

int BeatTable::firstDownbeatIndex() const {
    const int n = std::min(count, 8);
    for (int i = 0; i < n; ++i)
        if (numbers[i] == 1) return i;
    return 0;
}

int BeatTable::segment(double t) const {
    if (!(t > times[0])) return 0;
    if (t >= times[count - 1]) return count - 2;
    int lo = 0, hi = count - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t >= times[mid]) lo = mid;
        else hi = mid;
    }
    return lo;
}

double BeatTable::beat(double t) const {
    if (!std::isfinite(t)) return 0;
    const int s = segment(t);
    return s + (t - times[s]) / (times[s + 1] - times[s]);
}

double BeatTable::time(double b) const {
    if (!std::isfinite(b)) return times[0];
    int a;
    if (b <= 0) a = 0;
    else if (b >= count - 1) a = count - 2;
    else a = int(b);
    return times[a] + (b - a) * (times[a + 1] - times[a]);
}

int BeatTable::number(int64_t n) const {
    // Each term is reduced on its own so that no beat index, however far out, overflows.
    if (n < 0) return int(mod4(mod4(n) + numbers[0] - 1)) + 1;
    if (n < count) return numbers[n];
    return int(mod4(mod4(n) + mod4(numbers[count - 1] - int64_t(count)))) + 1;
}

double BeatTable::bpm(double t) const {
    const int s = segment(t);
    return 60.0 / (times[s + 1] - times[s]);
}

double BeatTable::interval(double t) const {
    const int s = segment(t);
    return times[s + 1] - times[s];
}

double BeatTable::beatsIntoBar(double t) const {
    const double b = beat(t);
    double w = std::isfinite(b) ? std::clamp(std::floor(b), -1e12, 1e12) : 0;
    return b - w + (number(int64_t(w)) - 1);
}

Ref<BeatMap> BeatMap::make(const std::vector<double>& times, const std::vector<int>& numbers) {
    if (times.size() < 16 || numbers.size() != times.size()) return nullptr;
    for (size_t i = 0; i < times.size(); ++i) {
        if (!std::isfinite(times[i])) return nullptr;
        if (i + 1 < times.size()) {
            const double gap = times[i + 1] - times[i];
            if (!(gap >= kMinGap && gap <= 3)) return nullptr;
        }
    }
    if (times.size() > size_t(INT32_MAX)) return nullptr;
    Ref<BeatMap> map = Ref<BeatMap>::adopt(new BeatMap());
    const size_t n = times.size();
    map->times_.reset(new double[n]);
    map->numbers_.reset(new uint8_t[n]);
    int previous = 0;
    for (size_t i = 0; i < n; ++i) {
        map->times_[i] = times[i];
        int v = numbers[i];
        if (v < 1 || v > 4) v = previous % 4 + 1;
        map->numbers_[i] = uint8_t(v);
        previous = v;
    }
    map->barOf_.resize(n);
    int32_t bar = -1;
    for (size_t i = 0; i < n; ++i) {
        if (map->numbers_[i] == 1) ++bar;
        map->barOf_[i] = bar;
    }
    map->table_ = {map->times_.get(), map->numbers_.get(), int(n)};
    uint64_t current = gNextId.load();
    while (!gNextId.compare_exchange_weak(current, current + 1)) {
    }
    map->id_ = current + 1;
    {
        std::lock_guard<std::mutex> g(gLiveLock);
        live()[map->id_] = map.get();
    }
    return map;
}

Ref<BeatMap> BeatMap::constant(double bpm, double firstBeat, double firstDownbeat, double duration) {
    if (!(std::isfinite(bpm) && bpm > 0) || !std::isfinite(firstBeat) || !std::isfinite(firstDownbeat) ||
        !(firstBeat < duration))
        return nullptr;
    const double interval = 60.0 / bpm;
    const double span = (duration - firstBeat) / interval;
    const double offset = std::round((firstDownbeat - firstBeat) / interval);
    if (!(std::isfinite(span) && span >= 15 && span < 200000)) return nullptr;
    if (!(std::isfinite(offset) && std::fabs(offset) < 200000)) return nullptr;
    const int64_t count = int64_t(span) + 1;
    const int64_t off = int64_t(offset);
    std::vector<double> times(static_cast<size_t>(count));
    std::vector<int> numbers(static_cast<size_t>(count));
    for (int64_t j = 0; j < count; ++j) {
        times[size_t(j)] = firstBeat + interval * double(j);
        numbers[size_t(j)] = int(mod4(j - off)) + 1;
    }
    return make(times, numbers);
}

BeatMap::~BeatMap() {
    std::lock_guard<std::mutex> g(gLiveLock);
    live().erase(id_);
}

Ref<BeatMap> BeatMap::alive(uint64_t id) {
    std::lock_guard<std::mutex> g(gLiveLock);
    auto it = live().find(id);
    if (it == live().end() || !it->second->tryRetain()) return nullptr;
    return Ref<BeatMap>::adopt(const_cast<BeatMap*>(it->second));
}

std::vector<double> BeatMap::times() const { return {times_.get(), times_.get() + table_.count}; }
std::vector<int> BeatMap::numbers() const { return {numbers_.get(), numbers_.get() + table_.count}; }

namespace {
int64_t wholeIndex(const BeatTable& t, double seconds) {
    const double b = t.beat(seconds);
    if (!std::isfinite(b)) return 0;
    return int64_t(std::clamp(std::floor(b + 0.000001), -1e9, 1e9));
}
}  // namespace

BeatMap::BarAndBeat BeatMap::barAndBeat(double seconds) const {
    const int64_t n = wholeIndex(table_, seconds);
    const int number = table_.number(n);
    int64_t bar;
    if (n < 0) {
        const int64_t d = table_.firstDownbeatIndex() - n - 1;
        bar = -(d / 4) - 1;
    } else if (n < table_.count) {
        bar = barOf_[size_t(n)];
    } else {
        const int64_t last = table_.count - 1;
        bar = barOf_[size_t(last)] + (table_.numbers[last] - 1 + n - last) / 4;
    }
    return {bar, number - 1};
}

int64_t BeatMap::wholeBeats(double seconds) const { return wholeIndex(table_, seconds) - table_.firstDownbeatIndex(); }

}  // namespace sorvane
