#include "audio/sampler/drum_loop.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "audio/deck/track_buffer.h"
#include "platform/log.h"

namespace sorvane {

namespace {
std::mutex drumLoopIdLock;
uint64_t drumLoopLastId = 0;

// Halves away from zero.
double roundHalfAway(double x) { return std::round(x); }

// Shortest exact decimal, always with a fraction or exponent ("0.0", "88200.0", "1.5").
std::string shortestDouble(double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    std::string s(text, r.ptr);
    if (s.find_first_of(".eni") == std::string::npos) s += ".0";
    return s;
}

int64_t framesFrom(double x) {
    if (!std::isfinite(x)) return 0;
    return int64_t(std::clamp(x, -9.0e15, 9.0e15));
}
}  // namespace

const char* DrumLoop::description(Refusal r) {
    switch (r) {
    case Refusal::noGrid: return "no beat grid";
    case Refusal::tooShort: return "shorter than one beat";
    case Refusal::notFinite: return "audio that is not finite";
    case Refusal::badGrid: return "a beat grid that does not move forwards";
    }
    return "";
}

Result<Ref<DrumLoop>, DrumLoop::Refusal> DrumLoop::make(const std::string& title,
                                                         std::optional<std::filesystem::path> url, double sampleRate,
                                                         const float* left, const float* right, int64_t frames,
                                                         std::vector<double> gridBeats) {
    std::vector<double> b;
    b.reserve(gridBeats.size());
    for (double x : gridBeats)
        if (std::isfinite(x) && x >= 0 && x < double(frames)) b.push_back(x);
    std::sort(b.begin(), b.end());
    const size_t n = b.size();
    if (frames <= 0 || n < 2 || !left || !right || !(sampleRate > 0) || !std::isfinite(sampleRate))
        return fail(Refusal::noGrid);
    for (size_t i = 1; i < n; ++i)
        if (!(b[i] > b[i - 1])) return fail(Refusal::badGrid);
    const double lastInterval = b[n - 1] - b[n - 2];

    // Whole milliseconds, so that a grid a few frames off the audio's ends still counts as on them.
    const double lengthMs = std::ceil(double(frames) * 1000.0 / sampleRate);
    const double firstMs = roundHalfAway(b[0] * 1000.0 / sampleRate);
    const double secondMs = roundHalfAway(b[1] * 1000.0 / sampleRate);
    const double lastMs = roundHalfAway(b[n - 1] * 1000.0 / sampleRate);
    const double interval = secondMs - firstMs;
    const double seamGap = firstMs + (lengthMs - lastMs);
    int64_t c;
    if (firstMs == 0 && lastMs == lengthMs) c = int64_t(n) - 1;
    else if (firstMs != 0 && lastMs != lengthMs && seamGap > 1.5 * interval) c = int64_t(n) + 1;
    else c = seamGap < 0.5 * interval ? int64_t(n) - 1 : int64_t(n);
    const int beats = int(std::clamp<int64_t>(c, 1, maxBeats));

    std::vector<double> t(size_t(beats) + 1);
    for (int k = 0; k <= beats; ++k) {
        if (size_t(k) < n) t[size_t(k)] = b[size_t(k)] - b[0];
        else t[size_t(k)] = (b[n - 1] + lastInterval * double(int64_t(k) - int64_t(n) + 1)) - b[0];
    }
    t[0] = 0;
    for (int k = 1; k <= beats; ++k)
        if (!(t[size_t(k)] > t[size_t(k - 1)])) return fail(Refusal::badGrid);
    const double rounded = std::max(1.0, roundHalfAway(t[size_t(beats)]));
    if (!(rounded > t[size_t(beats) - 1]) || rounded > 1.0e9) return fail(Refusal::badGrid);
    t[size_t(beats)] = rounded;
    const int64_t length = int64_t(rounded);

    const int64_t start = framesFrom(std::floor(b[0]));
    std::vector<float> l(size_t(length), 0.0f), r(size_t(length), 0.0f);
    for (int64_t j = 0; j < length; ++j) {
        const int64_t s = start + j;
        if (s < 0 || s >= frames) continue;
        if (!std::isfinite(left[s]) || !std::isfinite(right[s])) return fail(Refusal::notFinite);
        l[size_t(j)] = left[s];
        r[size_t(j)] = right[s];
    }
    return build(title, std::move(url), sampleRate, l, r, t);
}

Result<Ref<DrumLoop>, DrumLoop::Refusal> DrumLoop::make(const TrackBuffer& track, const std::vector<double>& beatTimes,
                                                         std::optional<std::string> title) {
    std::vector<double> grid;
    grid.reserve(beatTimes.size());
    for (double s : beatTimes) grid.push_back(s * track.sampleRate());
    return make(title.value_or(track.title()), track.url(), track.sampleRate(), track.left(), track.right(),
                track.frames(), std::move(grid));
}

Ref<DrumLoop> DrumLoop::build(std::string title, std::optional<std::filesystem::path> url, double sampleRate,
                              const std::vector<float>& left, const std::vector<float>& right,
                              const std::vector<double>& table) {
    Ref<DrumLoop> loop = Ref<DrumLoop>::adopt(new DrumLoop());
    DrumLoop& d = *loop;
    {
        std::lock_guard<std::mutex> guard(drumLoopIdLock);
        d.id_ = ++drumLoopLastId;
    }
    d.title_ = std::move(title);
    d.url_ = std::move(url);
    d.sampleRate_ = sampleRate;
    const size_t given = std::min(left.size(), right.size());
    d.frames_ = std::max<int64_t>(1, int64_t(given));
    d.beats_ = int(std::max<int64_t>(1, std::min<int64_t>(int64_t(table.size()) - 1, int64_t(1) << 30)));
    d.bpm_ = double(d.beats_) / (double(d.frames_) / sampleRate) * 60.0;

    const int64_t f = d.frames_;
    d.left_ = std::make_unique<float[]>(size_t(f) + 4);
    d.right_ = std::make_unique<float[]>(size_t(f) + 4);
    std::copy(left.begin(), left.begin() + std::ptrdiff_t(given), d.left_.get() + 1);
    std::copy(right.begin(), right.begin() + std::ptrdiff_t(given), d.right_.get() + 1);
    for (float* p : {d.left_.get(), d.right_.get()}) {
        p[0] = p[f];
        p[f + 1] = p[1];
        p[f + 2] = p[1 + (1 % f)];
        p[f + 3] = p[1 + (2 % f)];
    }

    d.table_ = std::make_unique<double[]>(size_t(d.beats_) + 1);
    if (table.size() < 2) {
        d.table_[0] = 0;
        d.table_[1] = double(f);
    } else {
        std::copy(table.begin(), table.begin() + d.beats_ + 1, d.table_.get());
    }

    for (int64_t i = 0; i < f; ++i) {
        const size_t bucket = size_t(std::min<int64_t>(i * overviewCount / f, overviewCount - 1));
        const float v = std::max(std::fabs(d.left_[size_t(i) + 1]), std::fabs(d.right_[size_t(i) + 1]));
        if (v > d.overview_[bucket]) d.overview_[bucket] = v;  // NaN never wins
    }
    const float top = *std::max_element(d.overview_.begin(), d.overview_.end());
    const float divisor = top > 1e-6f ? top : 1e-6f;
    for (float& v : d.overview_) v /= divisor;

    char line[160];
    std::snprintf(line, sizeof line, "%d beats, %.2f BPM, %.3f s, %lld frames", d.beats_, d.bpm_,
                  double(f) / sampleRate, static_cast<long long>(f));
    log::info("groove", "loop \"" + d.title_ + "\" " + line);
    return loop;
}

std::optional<std::string> DrumLoop::invalidity() const {
    if (beats_ < 1 || beats_ > maxBeats) return "beats " + std::to_string(beats_);
    if (frames_ <= 0 || table_[0] != 0 || table_[size_t(beats_)] != double(frames_))
        return "table ends " + shortestDouble(table_[0]) + " " + shortestDouble(table_[size_t(beats_)]) + " for " +
               std::to_string(frames_);
    for (int k = 1; k <= beats_; ++k)
        if (!(table_[size_t(k)] > table_[size_t(k - 1)]))
            return "beat " + std::to_string(k) + " does not move forwards";
    for (int64_t i = 0; i < frames_ + 4; ++i)
        if (!std::isfinite(left_[size_t(i)]) || !std::isfinite(right_[size_t(i)]))
            return "sample " + std::to_string(i) + " not finite";
    return std::nullopt;
}

}  // namespace sorvane
