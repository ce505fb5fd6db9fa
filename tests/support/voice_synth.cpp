#include "support/voice_synth.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace sorvane::test {

namespace {

struct Vowel {
    double f[3];
    double b[3];
};
constexpr Vowel kVowels[] = {
    {{800, 1150, 2900}, {80, 90, 120}}, {{400, 1600, 2700}, {60, 80, 120}}, {{350, 1700, 2700}, {50, 100, 120}},
    {{450, 800, 2830}, {70, 80, 100}},  {{325, 700, 2530}, {50, 60, 170}},
};

double formantGain(double hz, const Vowel& v) {
    const double amp[3] = {1.0, 0.6, 0.35};
    double g = 0.02;
    for (int i = 0; i < 3; ++i) g += amp[i] / (1.0 + std::pow((hz - v.f[i]) / v.b[i], 2));
    return g;
}

void normalise(std::vector<float>& x, double amplitude) {
    float peak = 1e-9f;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    for (float& v : x) v = float(v / peak * amplitude);
}

}  // namespace

std::vector<float> sungVoice(double seconds, double rate, uint32_t seed, double amplitude) {
    const size_t n = size_t(std::max(0.0, seconds * rate));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::vector<double> note(n), env(n, 0.0);
    std::vector<int> vowel(n);
    const double base = 57 + 8 * uni(rng);
    for (size_t t = 0; t < n;) {
        size_t len = size_t((0.3 + 0.8 * uni(rng)) * rate);
        size_t end = std::min(n, t + len);
        double midi = base + std::floor(uni(rng) * 12) - 4;
        int v = int(uni(rng) * 5) % 5;
        bool rest = uni(rng) < 0.15;
        size_t a = size_t(0.04 * rate), r = size_t(0.08 * rate);
        for (size_t i = t; i < end; ++i) {
            note[i] = midi;
            vowel[i] = v;
            if (!rest) {
                double e = 1.0;
                if (i - t < a) e = double(i - t) / double(a);
                if (end - i < r) e = std::min(e, double(end - i) / double(r));
                env[i] = e;
            }
        }
        t = end;
    }
    // Glide between notes: a moving average of the note line.
    const size_t glide = std::max<size_t>(1, size_t(0.05 * rate));
    std::vector<double> smooth(n);
    double acc = 0;
    for (size_t i = 0; i < n; ++i) {
        acc += note[i];
        if (i >= glide) acc -= note[i - glide];
        smooth[i] = acc / double(std::min(i + 1, glide));
    }
    const double vibRate = 5.2 + uni(rng), vibDepth = 40.0 / 1200.0;
    std::vector<float> out(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double midi = smooth[i] + 12.0 * vibDepth * std::sin(2 * M_PI * vibRate * t) * std::min(1.0, t);
        double f0 = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
        phase += 2 * M_PI * f0 / rate;
        double s = 0;
        for (int k = 1; k < 40 && k * f0 < std::min(4800.0, rate / 2); ++k)
            s += formantGain(k * f0, kVowels[vowel[i]]) / std::pow(k, 0.9) * std::sin(k * phase);
        out[i] = float(s * env[i]);
    }
    normalise(out, amplitude);
    return out;
}

namespace {

// A two-pole resonator with unity gain at 0 Hz, retuned every sample.
struct Resonator {
    double y1 = 0, y2 = 0;
    double step(double x, double hz, double bandwidth, double rate) {
        const double r = std::exp(-M_PI * bandwidth / rate);
        const double b1 = 2 * r * std::cos(2 * M_PI * hz / rate), b2 = -r * r;
        const double y = (1 - b1 - b2) * x + b1 * y1 + b2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}  // namespace

std::vector<float> spokenVoice(double seconds, double rate, uint32_t seed, double amplitude) {
    const size_t n = size_t(std::max(0.0, seconds * rate));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    // Vowel targets /i e a o u ə/: three formants each.
    const double vowels[6][3] = {{270, 2290, 3010}, {530, 1840, 2480}, {730, 1090, 2440},
                                 {570, 840, 2410},  {300, 870, 2240},  {500, 1500, 2500}};
    const double speaker = 100 + 120 * uni(rng);  // mean pitch
    std::vector<double> f0(n, speaker), voiced(n, 0.0), hiss(n, 0.0), hissHz(n, 4000);
    std::vector<int> target(n, 5);
    size_t t = size_t(0.1 * rate);
    while (t < n) {
        const int syllables = 3 + int(uni(rng) * 7);
        const double start = speaker * (1.05 + 0.15 * uni(rng));
        for (int k = 0; k < syllables && t < n; ++k) {
            const double pitch = start * (1 - 0.25 * double(k) / syllables) * (uni(rng) < 0.25 ? 1.15 : 1.0);
            if (uni(rng) < 0.6) {  // a consonant: a hiss or a short burst
                const bool burst = uni(rng) < 0.4;
                const size_t len = size_t((burst ? 0.015 : 0.04 + 0.06 * uni(rng)) * rate);
                const double hz = 2500 + 2000 * uni(rng);
                for (size_t i = t; i < std::min(n, t + len); ++i) {
                    hiss[i] = burst ? 0.8 : 0.35;
                    hissHz[i] = hz;
                    f0[i] = pitch;
                }
                t += len;
            }
            const size_t len = size_t((0.09 + 0.13 * uni(rng)) * rate);
            const int v = int(uni(rng) * 6) % 6;
            const size_t a = size_t(0.02 * rate), r = size_t(0.04 * rate);
            for (size_t i = t; i < std::min(n, t + len); ++i) {
                double e = 1.0;
                if (i - t < a) e = double(i - t) / double(a);
                if (t + len - i < r) e = std::min(e, double(t + len - i) / double(r));
                voiced[i] = e;
                target[i] = v;
                f0[i] = pitch;
            }
            t += len;
        }
        t += size_t((0.15 + 0.45 * uni(rng)) * rate);  // a pause between phrases
    }
    std::normal_distribution<double> noise(0.0, 1.0);
    Resonator formant[3], fricative;
    double f[3] = {500, 1500, 2500}, pitch = speaker, phase = 0, g1 = 0, g2 = 0, lastGlottal = 0;
    const double glide = 1 - std::exp(-1 / (0.03 * rate));  // formants move over some 30 ms
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) f[k] += (vowels[target[i]][k] - f[k]) * glide;
        pitch += (f0[i] - pitch) * glide;
        phase += pitch * (1 + 0.01 * noise(rng)) / rate;
        double pulse = 0;
        if (phase >= 1) {
            phase -= std::floor(phase);
            pulse = 1;
        }
        // Glottal flow: the pulse train through two low one-pole stages, then lip radiation.
        const double c = 1 - std::exp(-2 * M_PI * 150 / rate);
        g1 += (pulse * rate / 150 - g1) * c;
        g2 += (g1 - g2) * c;
        const double glottal = g2 - lastGlottal;
        lastGlottal = g2;
        double s = voiced[i] * glottal + 0.02 * voiced[i] * noise(rng);
        for (int k = 0; k < 3; ++k) s = formant[k].step(s, f[k], 60 + 40 * k, rate);
        s += hiss[i] * 0.3 * fricative.step(noise(rng), hissHz[i], 1500, rate);
        out[i] = float(s);
    }
    normalise(out, amplitude);
    return out;
}

std::vector<float> backingTrack(double seconds, double rate, double bpm, uint32_t seed, double amplitude) {
    const size_t n = size_t(std::max(0.0, seconds * rate));
    std::vector<float> out(n, 0.0f);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double beat = 60.0 / bpm;
    const int roots[4] = {45, 50, 52, 45};  // A minor: i, iv, v, i
    for (size_t b = 0; double(b) * beat < seconds; ++b) {
        size_t s0 = size_t(double(b) * beat * rate);
        int root = roots[(b / 4) % 4];
        for (size_t i = 0; i < size_t(0.3 * rate) && s0 + i < n; ++i) {  // kick
            double t = double(i) / rate;
            double f = 45 + 110 * std::exp(-t / 0.03);
            out[s0 + i] += float(0.9 * std::sin(2 * M_PI * f * t) * std::exp(-t / 0.12));
        }
        for (int h = 0; h < 2; ++h) {  // hats
            size_t hs = s0 + size_t(h * beat / 2 * rate);
            double prev = 0;
            for (size_t i = 0; i < size_t(0.04 * rate) && hs + i < n; ++i) {
                double x = noise(rng);
                out[hs + i] += float(0.2 * (x - prev) * std::exp(-double(i) / rate / 0.012));
                prev = x;
            }
        }
        double fb = 440.0 * std::pow(2.0, (root - 12 - 69) / 12.0);  // bass
        for (size_t i = 0; i < size_t(0.9 * beat * rate) && s0 + i < n; ++i) {
            double t = double(i) / rate;
            out[s0 + i] += float(0.4 * (std::sin(2 * M_PI * fb * t) + 0.3 * std::sin(4 * M_PI * fb * t)) *
                                 std::exp(-t / 0.5));
        }
        if (b % 4 == 0) {  // held chord for a bar
            const int iv[3] = {0, 3, 7};
            for (size_t i = 0; i < size_t(4 * beat * rate) && s0 + i < n; ++i) {
                double t = double(i) / rate, s = 0;
                for (int k : iv) {
                    double f = 440.0 * std::pow(2.0, (root + 12 + k - 69) / 12.0);
                    for (int h = 1; h <= 4; ++h) s += std::sin(2 * M_PI * f * h * t) / std::pow(h, 1.3);
                }
                out[s0 + i] += float(0.06 * s);
            }
        }
    }
    normalise(out, amplitude);
    return out;
}

}  // namespace sorvane::test
