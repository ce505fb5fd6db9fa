#include "audio/fx/merge_voices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane {

namespace {
constexpr double kMergeVoiceTwoPi = 2 * std::numbers::pi;
inline double e(double t, double tau) { return std::exp(-t / tau); }
inline double wrap(double p) { return p - std::floor(p); }
}  // namespace

double HitVoice::seconds(MergeSound s) {
    static const double len[] = {0.35, 0.25, 0.4, 0.6, 3.0, 0.8, 2.5, 4.5, 2.5, 4.5, 1.2, 1.2, 1.2, 0.9, 1.4, 1.3};
    return len[size_t(s)];
}

HitVoice::HitVoice(double sampleRate, uint32_t seed) : sampleRate_(sampleRate), noiseState_(seed ? seed : 1u) {}

void HitVoice::setPass(Biquad& b, Biquad::Shape shape, double frequency, double q) {
    b.set(shape, std::min(frequency, 0.45 * sampleRate_), 0, q, sampleRate_);
}

void HitVoice::start(MergeSound sound, float gain, double pitch) {
    sound_ = sound;
    frame_ = 0;
    const double n = seconds(sound) * sampleRate_;
    frames_ = std::isfinite(n) ? int(std::clamp(n, 0.0, 1e9)) : 0;
    gain_ = std::isfinite(gain) ? gain : 0.0f;
    pitch_ = std::isfinite(pitch) ? std::clamp(pitch, 0.25, 4.0) : 1.0;
    phase1_ = phase2_ = phase3_ = 0;
    bp_ = Biquad();
    hp_ = Biquad();
    active_ = frames_ > 0;
    using S = MergeSound;
    using B = Biquad::Shape;
    switch (sound) {
    case S::snare9:
    case S::snare: setPass(hp_, B::highPass, 1800, 0.7); break;
    case S::snare8: setPass(hp_, B::highPass, 2500, 0.7); break;
    case S::clap: setPass(bp_, B::bandPass, 1200 * pitch_, 1.5); break;
    case S::cymbal: setPass(hp_, B::highPass, std::min(pitch_, 2.0) * 7000, 0.7); break;
    case S::crash: setPass(hp_, B::highPass, 3500, 0.7); break;
    case S::impactSnare: setPass(hp_, B::highPass, 1500, 0.7); break;
    case S::horn: setPass(bp_, B::lowPass, 3000, 0.7); break;
    default: break;
    }
}

float HitVoice::noise() {
    uint32_t s = noiseState_;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    noiseState_ = s;
    return float(double(int32_t(s)) * (1.0 / 2147483648.0));
}

float HitVoice::next() {
    if (!active_) return 0;
    const double t = double(frame_) / sampleRate_;
    const bool update = frame_ % 32 == 0;
    ++frame_;
    if (frame_ >= frames_) active_ = false;
    using S = MergeSound;
    using B = Biquad::Shape;
    double x = 0;
    switch (sound_) {
    case S::snare9:
    case S::snare8:
    case S::snare: {
        const bool s8 = sound_ == S::snare8;
        phase1_ = wrap(phase1_ + (s8 ? 220.0 : 185.0) * pitch_ / sampleRate_);
        const double tone = std::sin(kMergeVoiceTwoPi * phase1_) * e(t, s8 ? 0.03 : 0.035);
        const double body = hp_.process(noise()) * e(t, s8 ? 0.07 : sound_ == S::snare ? 0.25 : 0.11);
        x = 0.6 * tone + 0.55 * body;
        break;
    }
    case S::clap: {
        const double env = t < 0.03 ? e(std::fmod(t, 0.01), 0.003) : e(t - 0.03, 0.09);
        x = 1.4 * env * bp_.process(noise());
        break;
    }
    case S::cymbal: x = 0.5 * e(t, 0.18) * hp_.process(noise()); break;
    case S::crash: x = 0.6 * e(t, 0.9) * hp_.process(noise()); break;
    case S::boomDown1:
    case S::boomDown2:
    case S::shortBoom: {
        const double A = sound_ == S::boomDown1 ? 75 : sound_ == S::boomDown2 ? 90 : 40;
        const double tf = sound_ == S::boomDown1 ? 0.4 : sound_ == S::boomDown2 ? 0.8 : 0.1;
        const double Bf = sound_ == S::boomDown1 ? 35 : sound_ == S::boomDown2 ? 30 : 40;
        const double ta = sound_ == S::boomDown1 ? 0.9 : sound_ == S::boomDown2 ? 1.6 : 0.45;
        phase1_ = wrap(phase1_ + (A * e(t, tf) + Bf) / sampleRate_);
        x = 0.9 * std::min(t / 0.005, 1.0) * e(t, ta) * std::sin(kMergeVoiceTwoPi * phase1_);
        break;
    }
    case S::noiseDown1:
    case S::noiseDown2: {
        const double P = sound_ == S::noiseDown1 ? 2 : 4;
        if (update) setPass(bp_, B::lowPass, 12000 * std::pow(1.0 / 60, std::min(t / P, 1.0)), 0.9);
        x = 0.5 * std::max(0.0, 1 - t / (P + 0.5)) * bp_.process(noise());
        break;
    }
    case S::impactKick:
    case S::impactSnare: {
        phase1_ = wrap(phase1_ + (120 * e(t, 0.04) + 45) / sampleRate_);
        const double body = 0.9 * e(t, 0.35) * std::sin(kMergeVoiceTwoPi * phase1_);
        const double click = 0.3 * e(t, 0.003) * noise();
        x = body + click;
        if (sound_ == S::impactSnare) x = 0.7 * x + 0.6 * e(t, 0.2) * hp_.process(noise());
        break;
    }
    case S::needleScratch: {
        if (update) setPass(bp_, B::bandPass, 3000 * std::pow(1.0 / 6, std::min(t / 0.7, 1.0)), 4);
        const float n1 = noise();
        const double crackle = n1 > 0.995f ? 0.8 : 0.0;
        const double y = bp_.process(noise());
        const double env = t <= 0.7 ? 1.0 : e(t - 0.7, 0.05);
        x = 0.6 * env * (crackle + 1.5 * y);
        break;
    }
    case S::horn: {
        const double v = 1 + 0.005 * std::sin(kMergeVoiceTwoPi * 6 * t);
        phase1_ = wrap(phase1_ + 466 * pitch_ * v / sampleRate_);
        phase2_ = wrap(phase2_ + 587 * pitch_ * v / sampleRate_);
        phase3_ = wrap(phase3_ + 698 * pitch_ * v / sampleRate_);
        const double s = (2 * phase1_ - 1) + (2 * phase2_ - 1) + (2 * phase3_ - 1);
        const double f = bp_.process(float(s));
        const bool on = t < 0.18 || (t >= 0.25 && t < 0.43) || (t >= 0.5 && t < 1.3);
        x = on ? 0.25 * f : 0.0;
        break;
    }
    case S::rewind: {
        if (update)
            setPass(bp_, B::bandPass,
                    400 * std::pow(10.0, std::min(t / 1.1, 1.0)) * (1 + 0.3 * std::sin(kMergeVoiceTwoPi * 7 * t)), 3);
        const double env = std::min(t / 0.1, 1.0) * (t <= 1.1 ? 1.0 : std::max(0.0, 1 - (t - 1.1) / 0.2));
        x = 1.2 * env * bp_.process(noise());
        break;
    }
    }
    const float out = float(x * double(gain_));
    return std::isfinite(out) ? out : 0.0f;
}

// ---- Slot voice ----

void SlotVoice::endMain() {
    if (main_ && lender_) lender_->letGo(*main_);
    main_.reset();
}

void SlotVoice::endTail() {
    if (tail_ && lender_) lender_->letGo(*tail_);
    tail_.reset();
    tailGain_ = 0;
}

void SlotVoice::start(int slot, const std::optional<SlotSound>& sound, float gain, double pitch,
                      const SlotSounds* lender) {
    if (main_) {
        endTail();
        tail_ = main_;  // the hold moves with the sound
        main_.reset();
        tailPosition_ = position_;
        tailRate_ = rate_;
        tailGain_ = 1;
        tailLevel_ = gain_ * fadeIn_;
    }
    if (!lender) return;  // nothing new plays without a lender to hold it
    if (lender_ && lender != lender_) endTail();  // a tail goes back to the lender that lent it
    lender_ = lender;
    if (slot < 0 || !sound || !sound->left || !sound->right || sound->frames < 4) return;
    main_ = sound;
    lender->hold(*sound);
    const double last = double(sound->frames - 2);
    position_ = std::isfinite(sound->start) ? std::clamp(sound->start, 0.0, last) : 0.0;
    rate_ = std::isfinite(pitch) ? std::clamp(pitch, 0.25, 4.0) : 1.0;
    const float g = std::isfinite(gain) ? gain : 0.0f;
    gain_ = g * (std::isfinite(sound->gain) ? sound->gain : 0.0f);
    fadeIn_ = 0;
}

void SlotVoice::drop() {
    endMain();
    endTail();
}

namespace {
inline void readAt(const SlotSound& s, double pos, float& l, float& r) {
    const int64_t i0 = std::clamp<int64_t>(int64_t(pos), 0, s.frames - 1);
    const int64_t i1 = std::min(i0 + 1, s.frames - 1);
    const float f = float(pos - double(i0));
    l = s.left[i0] + f * (s.left[i1] - s.left[i0]);
    r = s.right[i0] + f * (s.right[i1] - s.right[i0]);
}
}  // namespace

void SlotVoice::render(float* left, float* right, int frames, const float* level, float held) {
    if (!main_ && !tail_) return;
    for (int i = 0; i < frames; ++i) {
        const float b = level ? level[i] : held;
        float sl = 0, sr = 0;
        if (tail_) {
            if (double(tail_->frames - 1) > tailPosition_ && tailGain_ > 0) {
                float l, r;
                readAt(*tail_, tailPosition_, l, r);
                sl += l * tailGain_ * tailLevel_;
                sr += r * tailGain_ * tailLevel_;
                tailPosition_ += tailRate_;
                tailGain_ = std::max(0.0f, tailGain_ - 1.0f / 96);
            } else {
                endTail();
            }
        }
        if (main_) {
            if (double(main_->frames - 1) > position_) {
                fadeIn_ = std::min(1.0f, fadeIn_ + 1.0f / 32);
                float l, r;
                readAt(*main_, position_, l, r);
                sl += l * gain_ * fadeIn_;
                sr += r * gain_ * fadeIn_;
                position_ += rate_;
            } else {
                endMain();
            }
        }
        const float al = b * sl, ar = b * sr;
        left[i] += std::isfinite(al) ? al : 0.0f;
        right[i] += std::isfinite(ar) ? ar : 0.0f;
    }
    if (tail_ && !(tailGain_ > 0)) endTail();
}

}  // namespace sorvane
