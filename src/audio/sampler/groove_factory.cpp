#include "audio/sampler/groove_factory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane::GrooveFactory {

namespace {
using V = Voice;
constexpr double kGrooveTwoPi = 2 * std::numbers::pi;

struct GroovePhase {
    double phi = 0;
    double step(double frequency, double rate) {
        phi += frequency / rate;
        phi -= std::floor(phi);
        return std::sin(kGrooveTwoPi * phi);
    }
};

std::vector<Preset> grooveMakePresets() {
    std::vector<Preset> out;
    out.push_back({"Sorvane House 124",
                   {
                       {"House Kick Clap 124", "House 124 A1 Kick Clap", 124, 4,
                        {{V::kick, "x...x...x...x..."}, {V::clap, "....x.......x..."}, {V::openHat, "..x...x...x...x."}}, 0},
                       {"House Groove 124", "House 124 A2 Groove", 124, 8,
                        {{V::kick, "x...x...x...x..."},
                         {V::clap, "....x.......x..."},
                         {V::hat, "oxxxoxxxoxxxoxxx"},
                         {V::shaker, ".x.x.x.x.x.x.x.x"},
                         {V::openHat, "..............x."}},
                        0.12},
                       {"House Top 124", "House 124 A3 Top", 124, 8,
                        {{V::hat, "x.o.x.o.x.o.x.ox"}, {V::rim, "...x..x....x..x...x..x.....x..x."}, {V::shaker, "xxxxxxxxxxxxxxxx"}},
                        0.1},
                       {"House Build 124", "House 124 A4 Build", 124, 16,
                        {{V::kick, "x...x...x...x...x...x...x...x...x...x...x...x...x...x...x...x..."},
                         {V::clap, "....x.......x.......x.......x.......x.......x.......x.......x..."},
                         {V::snare, "................................................x.x.x.x.xxxxxxxx"},
                         {V::hat, "..x...x...x...x...x...x...x...x...x...x...x...x...x...x...x...x."}},
                        0},
                       {"Deep Rim 124", "House 124 B1 Deep Rim", 124, 4,
                        {{V::kick, "x...x...x...x..."}, {V::rim, "...x..x....x.x.."}, {V::hat, "..x...x...x...x."}}, 0.18},
                       {"Tribal Toms 124", "House 124 B2 Tribal", 124, 8,
                        {{V::kick, "x...x...x...x..."},
                         {V::lowTom, "..x.....x.x....."},
                         {V::highTom, ".....x.x.....x.x"},
                         {V::shaker, "x.xxx.xxx.xxx.xx"}},
                        0.08},
                       {"Two Step 124", "House 124 B3 Two Step", 124, 8,
                        {{V::kick, "x.........x.....x.....x...x....."},
                         {V::snare, "....x.......x.......x.......x..."},
                         {V::hat, "x.x.x.x.x.x.x.x."}},
                        0.22},
                       {"Minimal Pulse 124", "House 124 B4 Minimal", 124, 16,
                        {{V::kick, "x...x...x...x..."},
                         {V::hat, "..x...x...x...x."},
                         {V::rim, "...................x...........................x.............x.."}},
                        0},
                   }});
    out.push_back({"Sorvane Techno 132",
                   {
                       {"Techno Kick 132", "Techno 132 A1 Kick", 132, 4,
                        {{V::kick, "x...x...x...x..."}, {V::hat, "..x...x...x...x."}}, 0},
                       {"Techno Drive 132", "Techno 132 A2 Drive", 132, 8,
                        {{V::kick, "x...x...x...x..."},
                         {V::clap, "....x.......x..."},
                         {V::hat, "xxoxxxoxxxoxxxox"},
                         {V::ride, "x.x.x.x.x.x.x.x."}},
                        0},
                       {"Techno Rumble 132", "Techno 132 A3 Rumble", 132, 8,
                        {{V::kick, "x...x...x...x..."}, {V::lowTom, "..x...x...x...xx"}, {V::hat, "..o...o...o...o."}}, 0},
                       {"Techno Roll 132", "Techno 132 A4 Roll", 132, 16,
                        {{V::kick, "x...x...x...x...x...x...x...x...x...x...x...x...x...x...x...xxxx"},
                         {V::clap, "....x.......x.......x.......x.......x.......x.......x...x.x.x.xx"},
                         {V::hat, "..x...x...x...x."}},
                        0},
                       {"Techno Top 132", "Techno 132 B1 Top", 132, 4,
                        {{V::hat, "xxoxxxoxxxoxxxox"}, {V::openHat, "..x...x...x...x."}, {V::rim, ".......x.......x"}}, 0},
                       {"Broken Techno 132", "Techno 132 B2 Broken", 132, 8,
                        {{V::kick, "x.....x...x.....x.....x...x..x.."},
                         {V::snare, "....x.......x.......x.......x..."},
                         {V::hat, "x.xxx.xxx.xxx.xx"}},
                        0.05},
                       {"Percussion 132", "Techno 132 B3 Percussion", 132, 8,
                        {{V::rim, "x..x..x...x..x..x..x..x...x..x.x"},
                         {V::highTom, "......x.......x......x........x."},
                         {V::shaker, "xxxxxxxxxxxxxxxx"}},
                        0.1},
                       {"Warehouse 132", "Techno 132 B4 Warehouse", 132, 16,
                        {{V::kick, "x...x...x...x..."},
                         {V::clap, "....x.......x..."},
                         {V::ride, "..x...x...x...x."},
                         {V::openHat, "..............................x...............................x."}},
                        0},
                   }});
    return out;
}

void grooveHit(Synth& s, Voice voice, double t, double h) {
    switch (voice) {
    case V::kick: StarterSamples::kick(s, t, h); break;
    case V::snare: StarterSamples::snare(s, t, 0.8 * h); break;
    case V::clap: StarterSamples::clap(s, t, 0.6 * h); break;
    case V::hat: StarterSamples::hat(s, t, 0.35 * h, false); break;
    case V::openHat: StarterSamples::hat(s, t, 0.4 * h, true); break;
    case V::rim: rim(s, t, h); break;
    case V::shaker: shaker(s, t, 0.18 * h); break;
    case V::lowTom: tom(s, t, 0.7 * h, 95); break;
    case V::highTom: tom(s, t, 0.6 * h, 150); break;
    case V::ride: ride(s, t, 0.22 * h); break;
    }
}
}  // namespace

const std::vector<Preset>& presets() {
    static const std::vector<Preset> all = grooveMakePresets();
    return all;
}

std::optional<Loop> loop(const std::string& file) {
    for (const Preset& p : presets())
        for (const Loop& l : p.loops)
            if (l.file == file) return l;
    return std::nullopt;
}

void rim(Synth& s, double at, double a) {
    const double d = 0.096;
    s.length(at + d);
    const double rate = s.sampleRate();
    const int64_t start = s.frameAt(at), n = s.frameAt(d);
    GroovePhase phi;
    for (int64_t k = 0; k < n; ++k) {
        const double tau = double(k) / rate;
        const double sine = phi.step(1700, rate);
        const double v = std::exp(-tau / 0.012) * a * 0.45 * (sine + 0.2 * s.noise());
        s.add(s.left, start + k, v * 0.85);
        s.add(s.right, start + k, v);
    }
}

void tom(Synth& s, double at, double a, double hz) {
    const double d = 0.5;
    s.length(at + d);
    const double rate = s.sampleRate();
    const int64_t start = s.frameAt(at), n = s.frameAt(d);
    GroovePhase phi;
    for (int64_t k = 0; k < n; ++k) {
        const double tau = double(k) / rate;
        const double sine = phi.step(hz * (1 + 0.5 * std::exp(-tau / 0.04)), rate);
        const double v = a * (std::exp(-tau / 0.16) * std::tanh(1.3 * sine) + std::exp(-tau / 0.003) * s.noise() * 0.15);
        s.add(s.left, start + k, v);
        s.add(s.right, start + k, v * 0.9);
    }
}

void shaker(Synth& s, double at, double a) {
    const double d = 0.09;
    s.length(at + d);
    const double rate = s.sampleRate();
    const int64_t start = s.frameAt(at), n = s.frameAt(d);
    SynthFilter bp(SynthFilter::Kind::bandPass, 6500, 2.2, rate);
    for (int64_t k = 0; k < n; ++k) {
        const double tau = double(k) / rate;
        const double v = std::exp(-tau / 0.03) * a * std::min(1.0, tau / 0.006) * bp.process(s.noise()) * 2;
        s.add(s.left, start + k, v * 0.8);
        s.add(s.right, start + k, v);
    }
}

void ride(Synth& s, double at, double a) {
    const double d = 0.9;
    s.length(at + d);
    const double rate = s.sampleRate();
    const int64_t start = s.frameAt(at), n = s.frameAt(d);
    GroovePhase p1, p2, p3, p4;
    SynthFilter bp(SynthFilter::Kind::bandPass, 8000, 1.4, rate);
    for (int64_t k = 0; k < n; ++k) {
        const double tau = double(k) / rate;
        const double tone = (p1.step(3120, rate) + p2.step(4470, rate) + p3.step(5300, rate) + p4.step(6890, rate)) * 0.25;
        const double v = std::exp(-tau / 0.35) * a * (tone + bp.process(s.noise()));
        s.add(s.left, start + k, v);
        s.add(s.right, start + k, v * 0.95);
    }
}

Audio render(const Loop& l, double sampleRate) {
    Audio out;
    if (!(sampleRate > 0) || !std::isfinite(sampleRate) || !(l.bpm > 0) || l.beats < 1) return out;
    const double beat = 60 / l.bpm;
    const double frames = std::round(sampleRate * beat * l.beats);
    if (!(frames >= 1) || frames > 1e9) return out;
    const int64_t n = int64_t(frames);
    Synth s(sampleRate);
    s.length(double(n) / sampleRate + 1.5);
    for (const auto& [voice, pattern] : l.lines) {
        if (pattern.empty()) continue;
        for (int j = 0; j < l.beats * 4; ++j) {
            const char c = pattern[size_t(j) % pattern.size()];
            if (c != 'x' && c != 'o') continue;
            double t = beat * j * 0.25;
            if (j % 2 == 1) t += beat * l.swing * 0.25;
            grooveHit(s, voice, t, c == 'o' ? 1.0 : 0.7);
        }
    }
    // The tail folds onto the start: sounds ringing past the end go on at the loop's start.
    for (auto* channel : {&s.left, &s.right})
        for (size_t i = size_t(n); i < channel->size(); ++i) (*channel)[(i - size_t(n)) % size_t(n)] += (*channel)[i];
    float peak = 0;
    for (auto* channel : {&s.left, &s.right})
        for (size_t i = 0; i < size_t(n) && i < channel->size(); ++i) peak = std::max(peak, std::fabs((*channel)[i]));
    out.left.assign(s.left.begin(), s.left.begin() + n);
    out.right.assign(s.right.begin(), s.right.begin() + n);
    if (peak > 0 && std::isfinite(peak)) {
        const double g = double(Synth::peakAfterFinish) / double(peak);
        for (float& x : out.left) x = float(double(x) * g);
        for (float& x : out.right) x = float(double(x) * g);
    }
    return out;
}

std::vector<double> beatTable(const Loop& l, double sampleRate, int64_t frames) {
    std::vector<double> t;
    if (l.beats < 1 || !(l.bpm > 0)) return t;
    for (int k = 0; k <= l.beats; ++k) t.push_back(std::min(sampleRate * 60 / l.bpm * k, double(frames)));
    t.back() = double(frames);
    return t;
}

}  // namespace sorvane::GrooveFactory
