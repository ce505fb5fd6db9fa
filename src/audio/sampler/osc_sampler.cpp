#include "audio/sampler/osc_sampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane {

namespace {
constexpr double kOscLengths[OscSampler::soundCount] = {5.2, 5.7, 7.3, 7.6};
constexpr uint32_t kOscSeeds[OscSampler::soundCount] = {0x9E3779B9u, 0x24234424u, 0xAA0F0E8Fu, 0x2FFAD8FAu};

// A sawtooth with its step smoothed over two samples, so it does not alias.
inline double polyBlepSaw(double phi, double d) {
    double s = 2 * phi - 1;
    if (phi < d) {
        const double t = phi / d;
        s -= 2 * t - t * t - 1;
    } else if (phi > 1 - d) {
        const double t = (phi - 1) / d;
        s -= t * t + 2 * t + 1;
    }
    return s;
}
}  // namespace

double OscSampler::noiseCutoff(double parameter, double sampleRate) {
    return std::min(0.45 * sampleRate, 3000 * std::pow(2.0, 4 * (parameter - 0.5)));
}

double OscSampler::length(int index) { return index >= 0 && index < soundCount ? kOscLengths[index] : 0; }

OscSampler::OscSampler(double sampleRate) : sampleRate_(sampleRate > 0 && std::isfinite(sampleRate) ? sampleRate : 44100) {
    for (int i = 0; i < soundCount; ++i) voices_[size_t(i)].rng = kOscSeeds[i];
}

void OscSampler::set(int index, bool on) {
    if (index < 0 || index >= soundCount) return;
    Voice& v = voices_[size_t(index)];
    if (on) {
        const uint32_t rng = v.rng;  // the noise goes on from where it stopped
        v = Voice();
        v.rng = rng;
        v.on = true;
    } else if (v.on && v.stopping < 0) {
        v.stopping = 96;
    }
}

void OscSampler::setVolume(float v) {
    if (std::isfinite(v)) volume_ = std::clamp(v, 0.0f, 1.0f);
}

void OscSampler::setParameter(float p) {
    if (std::isfinite(p)) parameter_ = std::clamp(p, 0.0f, 1.0f);
}

void OscSampler::stopAll() {
    for (auto& v : voices_)
        if (v.on && v.stopping < 0) v.stopping = 96;
}

int64_t OscSampler::activeMask() const {
    int64_t m = 0;
    for (int i = 0; i < soundCount; ++i)
        if (voices_[size_t(i)].on && voices_[size_t(i)].stopping < 0) m |= int64_t(1) << i;
    return m;
}

bool OscSampler::anyOn() const {
    return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.on; });
}

void OscSampler::render(float* left, float* right, int n) {
    n = std::max(n, 0);
    const double R = sampleRate_;
    const double p = parameter_;
    const double P = std::pow(2.0, 2 * (p - 0.5));
    const int64_t H = int64_t(3 * R);
    const double D = std::exp(-1 / (0.25 * R));
    const double m = std::exp(-2 * std::numbers::pi * noiseCutoff(p, R) / R);
    const float mf = float(m);
    const float g0 = gainSmoothed_;
    const float target = volume_ * volume_ / 0.64f;
    const float g1 = g0 + (target - g0) * float(1 - std::pow(0.998, double(n)));
    gainSmoothed_ = g1;
    float blockMax = 0;
    for (int index = 0; index < soundCount; ++index) {
        Voice& v = voices_[size_t(index)];
        if (!v.on) continue;
        const int64_t E = int64_t(R * kOscLengths[index]);
        double envelope = v.frame <= H ? 1.0 : std::exp(-double(v.frame - H) / (0.25 * R));
        int k = 0;
        for (; k < n; ++k) {
            const int64_t i = v.frame + k;
            if (i >= E || v.stopping == 0) {
                v.on = false;
                v.stopping = -1;
                break;
            }
            double s = 0;
            switch (OscSound(index)) {
            case OscSound::noise: {
                v.rng ^= v.rng << 13;
                v.rng ^= v.rng >> 17;
                v.rng ^= v.rng << 5;
                const float w = float(double(int32_t(v.rng)) / 2147483648.0);
                v.lp1 = v.lp1 * mf + (1 - mf) * w;
                v.lp2 = v.lp2 * mf + (1 - mf) * v.lp1;
                s = double(v.lp2) * 1.6;
                break;
            }
            case OscSound::sine:
                s = std::sin(2 * std::numbers::pi * v.phase1) * 0.42;
                v.phase1 += 440 * P / R;
                break;
            case OscSound::siren:
                s = std::sin(2 * std::numbers::pi * v.phase1) * 0.4;
                v.phase1 += (700 + 700 * (1 - std::fabs(2 * v.lfo - 1))) * P / R;
                v.lfo += 1 / (1.2 * R);
                if (v.lfo >= 1) v.lfo -= 1;
                break;
            case OscSound::horn: {
                const double d1 = 370 * P / R, d2 = 415 * P / R;
                s = (polyBlepSaw(v.phase1, d1) + polyBlepSaw(v.phase2, d2)) * 0.18;
                v.phase1 += d1;
                v.phase2 += d2;
                if (v.phase2 >= 1) v.phase2 -= 1;
                break;
            }
            }
            if (v.phase1 >= 1) v.phase1 -= std::floor(v.phase1);
            if (i > H) envelope *= D;
            double attack = double(i + 1) / 32;
            if (attack >= 1) attack = 1;
            double release = 1;
            if (v.stopping > 0) {
                release = double(v.stopping) / 96;
                --v.stopping;
            }
            const float gain = g0 + (g1 - g0) * float(k) / float(std::max(n, 1));
            float out = float(s * double(gain) * envelope * attack * release);
            if (!std::isfinite(out)) out = 0;
            left[k] += out;
            right[k] += out;
            blockMax = std::max(blockMax, std::fabs(out));
        }
        v.frame += k;
    }
    peak_ = std::max(blockMax, peak_ * 0.8f);
}

}  // namespace sorvane
