#include "audio/dsp/metronome.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include "audio/engine/permanent_memory.h"
#include "audio/deck/track_buffer.h"

namespace sorvane {

namespace {

std::mutex& cacheLock() {
    static std::mutex m;
    return m;
}
std::map<double, MetronomeSamples::Set>& cache() {
    static std::map<double, MetronomeSamples::Set> c;
    return c;
}

bool endsWithWav(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".wav";
}

struct Synth {
    double barHz, beatHz;
};
constexpr Synth kSynth[3] = {{1600, 1000}, {2500, 1900}, {880, 660}};

}  // namespace

std::filesystem::path MetronomeSamples::folder() {
    const char* env = std::getenv("SORVANE_CRATELINE_RESOURCES");
    if (env && *env) return std::filesystem::path(env) / "binary";
    return "/Applications/crateline 7/crateline.app/Contents/Resources/binary";
}

MetronomeSamples::Set MetronomeSamples::loadFrom(const std::filesystem::path& dir, double sampleRate) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    // A folder that cannot be listed counts as empty.
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind("Click Sound 0", 0) == 0 && endsWithWav(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    if (names.size() > 3) names.resize(3);

    Set set;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!std::filesystem::is_regular_file(dir / names[i], ec)) continue;
        auto track = TrackBuffer::load(dir / names[i], sampleRate);
        if (!track.ok() || track.value()->frames() <= 0) continue;
        const TrackBuffer& t = *track.value();
        float* mono = allocatePermanentArray<float>(size_t(t.frames()));
        for (int64_t f = 0; f < t.frames(); ++f) mono[f] = (t.left()[f] + t.right()[f]) * 0.5f;
        set.items[i] = Buffer{mono, t.frames()};
    }
    return set;
}

MetronomeSamples::Set MetronomeSamples::load(double sampleRate) {
    std::lock_guard<std::mutex> lock(cacheLock());
    auto found = cache().find(sampleRate);
    if (found != cache().end()) return found->second;
    Set set = loadFrom(folder(), sampleRate);
    cache().emplace(sampleRate, set);
    return set;
}

int MetronomeSamples::count(double sampleRate) {
    const Set set = load(sampleRate);
    return int(std::count_if(set.items.begin(), set.items.end(), [](const Buffer& b) { return b.present(); }));
}

float MetronomeSamples::peak(int index, double sampleRate) {
    if (index < 0 || index > 2) return 0;
    const Buffer b = load(sampleRate).items[size_t(index)];
    float p = 0;
    for (int64_t i = 0; b.present() && i < b.frames; ++i) p = std::max(p, std::fabs(b.pointer[i]));
    return p;
}

float MetronomeSamples::levelGain(int level) {
    switch (level) {
    case 1: return 0.1774066984653473f;
    case 2: return 0.2661100924015045f;
    case 3: return 0.3548133969306946f;
    default: return 0;
    }
}

MetronomeClick::MetronomeClick(double rate) : samples(MetronomeSamples::load(rate)), sampleRate(rate) {
    const double seconds[3] = {0.03, 0.016, 0.06};
    const double constants[3] = {0.008, 0.004, 0.018};
    for (int i = 0; i < 3; ++i) {
        const double n = rate * seconds[i];
        lengths[size_t(i)] = std::isfinite(n) && n > 0 ? int64_t(std::min(n, 1e9)) : 0;
        const float d = float(std::exp(-1.0 / (rate * constants[i])));
        decays[size_t(i)] = std::isfinite(d) ? d : 0.0f;
    }
}

void MetronomeClick::trigger(bool bar) {
    if (level < 1) return;
    const int s = sound <= 0 ? 0 : sound == 1 ? 1 : 2;
    const MetronomeSamples::Buffer& b = samples.items[size_t(s)];
    if (b.present()) {
        playing = b.pointer;
        playLength = b.frames;
        playPosition = 0;
        playGain = MetronomeSamples::levelGain(level);
        remaining = 0;
        return;
    }
    playing = nullptr;
    phase = 0;
    const double hz = bar ? kSynth[s].barHz : kSynth[s].beatHz;
    step = sampleRate > 0 ? 2.0 * std::numbers::pi * hz / sampleRate : 0;
    remaining = lengths[size_t(s)];
    decay = decays[size_t(s)];
    envelope = MetronomeSamples::levelGain(level);
}

float MetronomeClick::next() {
    if (playing) {
        const float v = playing[playPosition] * playGain;
        if (++playPosition >= playLength) playing = nullptr;
        return v;
    }
    if (remaining <= 0) return 0;
    const float v = envelope * float(std::sin(phase));
    phase += step;
    envelope *= decay;
    --remaining;
    return v;
}

}  // namespace sorvane
