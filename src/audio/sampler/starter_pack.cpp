#include "audio/sampler/starter_pack.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane::StarterSamples {

namespace {
constexpr double kStarterTwoPi = 2 * std::numbers::pi;
using FK = SynthFilter::Kind;

struct StarterPhase {
    double phi = 0;
    double step(double frequency, double rate) {
        phi += frequency / rate;
        phi -= std::floor(phi);
        return std::sin(kStarterTwoPi * phi);
    }
};

// Attack, flat, release over a length.
double starterEnvelope(double t, double attack, double release, double length) {
    if (t < attack) return t / attack;
    if (t > length - release) return std::max((length - t) / release, 0.0);
    return 1;
}

int64_t starterFrames(const Synth& s, double seconds) { return s.frameAt(seconds); }

void starterBoth(Synth& s, int64_t i, double v) {
    s.add(s.left, i, v);
    s.add(s.right, i, v);
}
}  // namespace

void airHorn(Synth& s) {
    s.length(1.66);
    const double rate = s.sampleRate();
    const double notes[3] = {466.16, 587.33, 698.46};
    for (const auto& [start, length] : {std::pair{0.0, 0.22}, std::pair{0.28, 0.22}, std::pair{0.56, 1.1}}) {
        Saw saws[6];
        for (int k = 0; k < 6; ++k) saws[k].phase = 0.17 * k;
        SynthFilter lp(FK::lowPass, 3200, 1.6, rate);
        const int64_t first = s.frameAt(start), n = starterFrames(s, length);
        for (int64_t k = 0; k < n; ++k) {
            const double t = double(k) / rate;
            const double p = 1 - 0.06 * std::exp(-t / 0.03);
            double a = 0, b = 0;
            for (int q = 0; q < 3; ++q) {
                a += saws[2 * q].next(notes[q] * p * 0.997, rate);
                b += saws[2 * q + 1].next(notes[q] * p * 1.003, rate);
            }
            const double m = lp.process((a + b) * 0.5);
            const double env = starterEnvelope(t, 0.012, 0.05, length);
            const double side = (a - b) * 0.15 * env / 6;
            s.add(s.left, first + k, m * env + side);
            s.add(s.right, first + k, m * env - side);
        }
    }
}

void siren(Synth& s) {
    const double length = 2.4;
    s.length(length);
    const double rate = s.sampleRate();
    const int64_t n = starterFrames(s, length), h = s.frameAt(0.18);
    StarterPhase phi;
    SynthFilter lp(FK::lowPass, 2500, 1.4, rate);
    std::vector<double> dry(size_t(std::max<int64_t>(n, 0)));
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double x = std::tanh(4 * phi.step(380 + 520 * (0.5 - 0.5 * std::cos(kStarterTwoPi * t / 0.6)), rate));
        dry[size_t(i)] = lp.process(x) * starterEnvelope(t, 0.01, 0.3, length);
        double l = dry[size_t(i)], r = dry[size_t(i)];
        if (i >= h) l += 0.35 * dry[size_t(i - h + 1)];
        if (i >= h + 600) r += 0.35 * dry[size_t(i - h - 599)];
        s.add(s.left, i, l);
        s.add(s.right, i, r);
    }
}

void riser(Synth& s) {
    const double length = 7.5;
    s.length(length);
    const double rate = s.sampleRate();
    const int64_t n = starterFrames(s, length);
    StarterPhase phi;
    SynthFilter l(FK::bandPass, 300, 6, rate), r(FK::bandPass, 300 * 1.02, 6, rate);
    for (int64_t i = 0; i < n; ++i) {
        const double p = double(i) / rate / length;
        const double tone = 0.25 * p * phi.step(110 * std::pow(2.0, 3 * p), rate);
        const double centre = 300 * std::pow(30.0, p);
        l.set(FK::bandPass, centre, 6, rate);
        r.set(FK::bandPass, centre * 1.02, 6, rate);
        const double a = std::pow(p, 1.6);
        const double n1 = s.noise(), n2 = s.noise();
        s.add(s.left, i, a * (tone + 2.5 * l.process(n1)));
        s.add(s.right, i, a * (tone + 2.5 * r.process(n2)));
    }
}

void impact(Synth& s) {
    s.length(2.5);
    const double rate = s.sampleRate();
    const int64_t n = starterFrames(s, 2.5);
    StarterPhase phi;
    SynthFilter lp(FK::lowPass, 900, 1.4, rate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double body = phi.step(38 + 70 * std::exp(-t / 0.12), rate);
        const double y = lp.process(s.noise());
        starterBoth(s, i, std::tanh(1.6 * (std::exp(-t / 0.8) * body + 1.2 * (std::exp(-t / 0.05) + 0.25 * std::exp(-t / 0.6)) * y)));
    }
}

void laser(Synth& s) {
    s.length(0.45);
    const double rate = s.sampleRate();
    const int64_t n = starterFrames(s, 0.45);
    StarterPhase phi;
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double f = (180 + 2800 * std::exp(-t / 0.07)) * (1 + 0.03 * std::sin(kStarterTwoPi * 40 * t));
        starterBoth(s, i, std::exp(-t / 0.18) * phi.step(f, rate));
    }
}

void subDrop(Synth& s) {
    s.length(2.2);
    const double rate = s.sampleRate();
    const int64_t n = starterFrames(s, 2.2);
    StarterPhase phi;
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        starterBoth(s, i, starterEnvelope(t, 0.005, 0.4, 2.2) * std::tanh(1.4 * phi.step(30 + 60 * std::exp(-2 * t), rate)));
    }
}

void reverseCymbal(Synth& s) {
    s.length(3.75);
    const double rate = s.sampleRate();
    const int64_t n = starterFrames(s, 3.75);
    SynthFilter l(FK::highPass, 5000, 1.4, rate), r(FK::highPass, 5200, 1.4, rate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double e = std::exp(-(3.75 - t) / 0.9);
        const double n1 = s.noise(), n2 = s.noise();
        s.add(s.left, i, e * l.process(n1));
        s.add(s.right, i, e * r.process(n2));
    }
}

void tapeStop(Synth& s) {
    s.length(1.1);
    const double rate = s.sampleRate();
    const int64_t n = starterFrames(s, 1.1);
    Saw saws[3];
    saws[1].phase = 0.3;
    saws[2].phase = 0.6;
    SynthFilter lp(FK::lowPass, 3400, 1.4, rate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double speed = std::max(0.0, 1 - std::pow(t / 1.1, 0.7));
        const double x = (saws[0].next(220 * speed, rate) + saws[1].next(277.18 * speed, rate) +
                          saws[2].next(329.63 * speed, rate)) / 3;
        lp.set(FK::lowPass, 400 + 3000 * speed, 1.4, rate);
        starterBoth(s, i, (0.3 + 0.7 * speed) * lp.process(x) * starterEnvelope(t, 0.005, 0.05, 1.1));
    }
}

void crash(Synth& s) {
    s.length(2.6);
    const double rate = s.sampleRate();
    const int64_t n = starterFrames(s, 2.6);
    SynthFilter l(FK::highPass, 4200, 1.4, rate), r(FK::highPass, 4400, 1.4, rate);
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double e = std::exp(-t / 0.75) + 0.6 * std::exp(-t / 0.02);
        const double n1 = s.noise(), n2 = s.noise();
        s.add(s.left, i, e * l.process(n1));
        s.add(s.right, i, e * r.process(n2));
    }
}

void drumLoop(Synth& s) {
    s.length(1.875);
    for (const double at : {0.0, 0.46875, 0.9375, 1.40625}) kick(s, at, 1);
    for (const double at : {0.46875, 1.40625}) clap(s, at, 0.55);
    for (int k = 0; k < 8; ++k) hat(s, k * 0.234375, k % 2 == 0 ? 0.3 : 0.5, false);
    trimToBar(s);
}

void percLoop(Synth& s) {
    s.length(1.875);
    const double levels[4] = {0.55, 0.25, 0.4, 0.25};
    for (int k = 0; k < 16; ++k) hat(s, k * 0.1171875, levels[k % 4], false);
    const double rate = s.sampleRate();
    for (const double at : {0.3515625, 1.171875}) {
        s.length(at + 0.06);
        const int64_t first = s.frameAt(at), n = starterFrames(s, 0.06);
        StarterPhase phi;
        for (int64_t k = 0; k < n; ++k) {
            const double t = double(k) / rate;
            const double v = 0.5 * std::exp(-t / 0.012) * phi.step(1700, rate);
            s.add(s.left, first + k, 0.8 * v);
            s.add(s.right, first + k, v);
        }
    }
    trimToBar(s);
}

const std::vector<Sound>& sounds() {
    using M = SamplerPlayMode;
    static const std::vector<Sound> all = {
        {"Air Horn", "01 Air Horn", M::oneShot, 0, airHorn},
        {"Dub Siren", "02 Dub Siren", M::oneShot, 0, siren},
        {"Riser", "03 Riser", M::oneShot, 0, riser},
        {"Impact", "04 Impact", M::oneShot, 0, impact},
        {"Laser", "05 Laser", M::oneShot, 0, laser},
        {"Sub Drop", "06 Sub Drop", M::oneShot, 0, subDrop},
        {"Reverse Cymbal", "07 Reverse Cymbal", M::oneShot, 0, reverseCymbal},
        {"Tape Stop", "08 Tape Stop", M::oneShot, 0, tapeStop},
        {"Kick", "09 Kick", M::oneShot, 0, [](Synth& s) { kick(s, 0, 1); }},
        {"Snare", "10 Snare", M::oneShot, 0, [](Synth& s) { snare(s, 0, 1); }},
        {"Clap", "11 Clap", M::oneShot, 0, [](Synth& s) { clap(s, 0, 1); }},
        {"Closed Hat", "12 Closed Hat", M::oneShot, 0, [](Synth& s) { hat(s, 0, 1, false); }},
        {"Open Hat", "13 Open Hat", M::oneShot, 0, [](Synth& s) { hat(s, 0, 1, true); }},
        {"Crash", "14 Crash", M::oneShot, 0, crash},
        {"Drum Loop 128", "15 Drum Loop 128", M::loop, 128, drumLoop},
        {"Percussion Loop 128", "16 Percussion Loop 128", M::loop, 128, percLoop},
    };
    return all;
}

Audio render(const Sound& sound) {
    Synth s(sampleRate);
    if (sound.render) sound.render(s);
    s.finish(sound.mode == SamplerPlayMode::oneShot);
    return {std::move(s.left), std::move(s.right)};
}

Result<std::vector<std::filesystem::path>, EncodeError> write(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(EncodeError{EncodeError::Kind::create, folder.string(), ec.message()});
    std::vector<std::filesystem::path> out;
    EncodeSettings settings;
    settings.format = AudioFileFormat::wav;
    settings.sampleRate = sampleRate;
    settings.channels = 2;
    settings.bits = 24;
    for (const Sound& sound : sounds()) {
        const auto file = folder / (sound.file + ".wav");
        const Audio audio = render(sound);
        std::filesystem::remove(file, ec);
        auto written = encodeAudioFile(file, {audio.left, audio.right}, settings);
        if (!written) return fail(written.error());
        out.push_back(file);
    }
    return out;
}

bool shouldFill(int64_t savedSlots, bool alreadyOffered) { return savedSlots == 0 && !alreadyOffered; }

}  // namespace sorvane::StarterSamples
