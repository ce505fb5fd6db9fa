#include "audio/input/mic_channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/engine/engine_command.h"
#include "audio/input/live_ring.h"
#include "platform/fft.h"

namespace sorvane {

double TalkoverLevel::dB(int setting) { return setting >= 1 && setting <= 4 ? -6.0 * setting : 0.0; }

double TalkoverLevel::nearest(double v) {
    if (!std::isfinite(v)) return defaultDB;
    double best = levelsDB[0];
    for (double l : levelsDB)
        if (std::fabs(l - v) < std::fabs(best - v)) best = l;  // ties keep the earlier entry
    return best;
}

BeatEffect micBeatEffect(MicEffect e) {
    switch (e) {
    case MicEffect::reverb: return BeatEffect::reverb;
    case MicEffect::pitch: return BeatEffect::pitch;
    case MicEffect::robot: return BeatEffect::robot;
    default: return BeatEffect::echo;
    }
}

int micStartIndex(MicEffect e) {
    switch (e) {
    case MicEffect::reverb: return 3;
    case MicEffect::pitch:
    case MicEffect::robot: return 5;
    default: return 5;
    }
}

EngineCommand MicControl::command() const {
    EngineCommand c = EngineCommand::extras(ExtrasKind::mic);
    c.p.nested.i0 = int32_t(kind);
    c.p.nested.i1 = value;
    c.p.nested.flag = flag;
    c.p.nested.f0 = level;
    c.p.nested.d0 = dB;
    return c;
}

MicControl MicControl::from(const EngineCommand& c) {
    const auto& n = c.p.nested;
    MicControl m;
    m.kind = n.i0 >= 0 && n.i0 <= int(MicControlKind::limiterBooth) ? MicControlKind(n.i0) : MicControlKind::on;
    m.value = n.i1;
    m.flag = n.flag;
    m.level = n.f0;
    m.dB = n.d0;
    return m;
}

namespace {
std::unique_ptr<float[]> floats(int n, float v = 0) {
    std::unique_ptr<float[]> p(new float[size_t(std::max(n, 1))]);
    std::fill(p.get(), p.get() + std::max(n, 1), v);
    return p;
}
int roundedSamples(double seconds, double rate) { return std::max(1, int(std::rint(rate * seconds))); }
}  // namespace

MicChannel::MicChannel(double sampleRate, int maxBlock)
    : sampleRate_(sampleRate > 0 && std::isfinite(sampleRate) ? sampleRate : 44100),
      maxBlock_(std::max(maxBlock, 1)),
      fx_(std::make_unique<FxUnit>(sampleRate_, 4.0)),
      limiterMaster_(sampleRate_),
      limiterBooth_(sampleRate_) {
    fx_->effect = BeatEffect::echo;
    micL_ = floats(maxBlock_);
    micR_ = floats(maxBlock_);
    toMasterL_ = floats(maxBlock_);
    toMasterR_ = floats(maxBlock_);
    toBoothL_ = floats(maxBlock_);
    toBoothR_ = floats(maxBlock_);
    duckGain_ = floats(maxBlock_, 1);

    lowCutCoeffs_.hpf2Butter(sampleRate_, CratelineMicEQ::lowCutHz);
    lowCutMix_.samples = roundedSamples(0.01, sampleRate_);
    const float unity = samplerTrim(1);
    for (ClGainRamp* r : {&trim1_, &trim2_}) {
        r->gain = r->target = unity;
        r->samples = roundedSamples(0.001, sampleRate_);
    }
    boothTrim_.samples = roundedSamples(0.001, sampleRate_);
    eqLow_.initialize(sampleRate_, 300, 2.127659574468085);
    eqMid_.initialize(sampleRate_, 2500, 0);
    eqHigh_.initialize(sampleRate_, 4500, 2.380952380952381);

    detCoeffs_.hpf2(sampleRate_, 150, -6);
    detPeriod_ = int(std::rint(sampleRate_ * 0.01));
    detCap_ = int(std::rint(sampleRate_ * 0.11));
    detOn_ = int(std::rint(sampleRate_ * 0.02));
    duckRise_ = float(std::exp(6.6666665 / sampleRate_));
    duckFall_ = float(std::exp(-83.333336 / sampleRate_));
    splitL_.set(300, 4000, sampleRate_);
    splitR_.set(300, 4000, sampleRate_);

    fft_ = std::make_unique<RealFFT>(size_t(fftSize));
    history_ = floats(fftSize);
    window_ = floats(fftSize);
    frame_ = floats(fftSize);
    real_ = floats(fftSize / 2);
    imag_ = floats(fftSize / 2);
    power_ = floats(fftSize / 2);
    // A periodic Hann window; its coefficients sum to fftSize / 2, so that with the FFT's packed
    // spectrum (twice the DFT) the square root of a bin's power over fftSize / 2 is the peak level
    // of a sine on that bin.
    for (int i = 0; i < fftSize; ++i)
        window_[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / fftSize));
    clearNotches();
}

MicChannel::~MicChannel() = default;

void MicChannel::apply(const MicControl& c) {
    switch (c.kind) {
    case MicControlKind::on: on_ = c.flag; return;
    case MicControlKind::level:
        if (std::isfinite(c.level)) levelKnob_ = std::clamp(c.level, 0.0f, 1.0f);
        return;
    case MicControlKind::eq:
        if (!std::isfinite(c.level) || c.value < 0 || c.value > 2) return;
        eqKnob_[c.value] = std::clamp(c.level, 0.0f, 1.0f);
        eqDirty_ = true;
        return;
    case MicControlKind::fxOn: fx_->on = c.flag; return;
    case MicControlKind::fxType:
        if (c.value < 0 || c.value > 3 || MicEffect(c.value) == fxType_) return;
        fxType_ = MicEffect(c.value);
        fx_->effect = micBeatEffect(fxType_);
        fx_->beatIndex = micStartIndex(fxType_);
        return;
    case MicControlKind::fxLevel:
        if (std::isfinite(c.level)) fx_->depth = std::clamp(c.level, 0.0f, 1.0f);
        return;
    case MicControlKind::talkover: talkover_ = c.flag; return;
    case MicControlKind::talkoverMode:
        if (c.value == 0 || c.value == 1) talkoverMode_ = TalkoverMode(c.value);
        return;
    case MicControlKind::talkoverLevel:
        if (std::isfinite(c.dB)) talkoverGain_ = float(std::pow(10.0, TalkoverLevel::nearest(c.dB) / 20));
        return;
    case MicControlKind::feedbackReducer:
        reducer_ = c.flag;
        if (!c.flag) clearNotches();
        return;
    case MicControlKind::feedbackType:
        if ((c.value == 0 || c.value == 1) && FeedbackReducerType(c.value) != reducerType_) {
            reducerType_ = FeedbackReducerType(c.value);
            for (int i = 0; i < notchUsed_; ++i) setNotch(i, notchFreq_[i]);
        }
        return;
    case MicControlKind::level2:
        if (std::isfinite(c.level)) level2Knob_ = std::clamp(c.level, 0.0f, 1.0f);
        return;
    case MicControlKind::micCount: stereo_ = c.value == 2; return;
    case MicControlKind::lowCut: lowCutMix_.setTarget(c.flag ? 1.0f : 0.0f); return;
    case MicControlKind::toBooth:
        toBooth_ = c.flag;
        boothTrim_.setTarget(c.flag ? 1.0f : 0.0f);
        return;
    case MicControlKind::limiterMaster: limiterMaster_.enabled = c.flag; return;
    case MicControlKind::limiterBooth: limiterBooth_.enabled = c.flag; return;
    }
}

bool MicChannel::isActive() const {
    return on_ || onSmoothed_ > 1e-5f || fx_->isActive() || duck_ < 0.9999f || limiterMaster_.gain != 1 || limiterMaster_.limiting ||
           limiterBooth_.gain != 1 || limiterBooth_.limiting;
}

void MicChannel::clearNotches() {
    notchUsed_ = 0;
    notchNext_ = 0;
    for (int i = 0; i < 6; ++i) {
        notches_[i] = Biquad{};
        notchesR_[i] = Biquad{};
        notchFreq_[i] = 0;
    }
    candidateCount_ = 0;
}

void MicChannel::setNotch(int i, double f) {
    if (i < 0 || i >= 6) return;
    const double f0 = std::min(f, 0.45 * sampleRate_);
    const double w = 2 * std::numbers::pi * f0 / sampleRate_;
    const double alpha = std::sin(w) / (reducerType_ == FeedbackReducerType::light ? 60.0 : 10.0);
    constexpr double A = 0.251188643150958;
    const double a0 = 1 + alpha / A;
    const double b0 = (1 + alpha * A) / a0, b1 = -2 * std::cos(w) / a0, b2 = (1 - alpha * A) / a0,
                 a2 = (1 - alpha / A) / a0;
    Biquad q;
    if (std::isfinite(b0) && std::isfinite(b1) && std::isfinite(b2) && std::isfinite(a2)) {
        q.b0 = float(b0);
        q.b1 = float(b1);
        q.a1 = float(b1);
        q.b2 = float(b2);
        q.a2 = float(a2);
    }
    notches_[i] = q;
    notchesR_[i] = q;
    notchFreq_[i] = f;
}

void MicChannel::sendLimiter(CratelineLimiter& lim, float* left, float* right, int n) {
    if (!lim.enabled) {
        // Whatever reduction is left is released, without hold.
        for (int i = 0; i < n && lim.gain != 1; ++i) {
            lim.gain *= lim.release;
            if (lim.gain >= 1) {
                lim.gain = 1;
                lim.limiting = false;
                break;
            }
            left[i] *= lim.gain;
            right[i] *= lim.gain;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float g = lim.gain;
        left[i] *= g;
        right[i] *= g;
        const float l = std::fabs(left[i]), r = std::fabs(right[i]);
        // A side that is not a number is left out; both count as quiet.
        const float peak = std::isnan(l) ? (std::isnan(r) ? 0.0f : r) : std::isnan(r) ? l : std::max(l, r);
        if (peak > 1) {
            lim.gain = g * lim.attack;
            lim.limiting = true;
            lim.hold = lim.holdSamples;
        } else if (peak > 0.70794576f) {
            lim.hold = lim.holdSamples;
        } else if (lim.hold > 0) {
            --lim.hold;
        } else if (lim.gain < 1) {
            lim.gain = g * lim.release;
            if (lim.gain >= 1) {
                lim.gain = 1;
                lim.limiting = false;
            }
        }
    }
}

void MicChannel::render(int frames, float* outL, float* outR, float* boothL, float* boothR, LiveRing& ring,
                        double bpm) {
    const int n = std::clamp(frames, 0, maxBlock_);
    if (n == 0) return;
    float* micL = micL_.get();
    float* micR = micR_.get();

    // 1. Input.
    if (on_ || onSmoothed_ > 1e-4f) {
        float* in[2] = {micL, micR};
        ring.read(in, n);
        if (ring.channels() == 1) std::memcpy(micR, micL, size_t(n) * sizeof(float));
    } else {
        std::memset(micL, 0, size_t(n) * sizeof(float));
        std::memset(micR, 0, size_t(n) * sizeof(float));
    }

    // 2. EQ.
    if (eqDirty_) {
        const int sl = CratelineMixerLaw::step255(eqKnob_[0]), sh = CratelineMixerLaw::step255(eqKnob_[1]),
                  sm = CratelineMixerLaw::step255(eqKnob_[2]);
        eqLow_.micLowShelf(CratelineMicEQ::loA(sl));
        const double g = CratelineMicEQ::midG(sm);
        eqMid_.micMidPeaking(sm < 129 ? 1 / g : g, 1 / CratelineMicEQ::midQ(sm));
        eqHigh_.micHighShelf(CratelineMicEQ::hiA(sh));
        eqDirty_ = false;
    }

    // 3. Levels.
    trim1_.setTarget(samplerTrim(levelKnob_));
    trim2_.setTarget(samplerTrim(level2Knob_));

    // 4. Per sample.
    const float onTarget = on_ ? 1.0f : 0.0f;
    for (int k = 0; k < n; ++k) {
        onSmoothed_ += (onTarget - onSmoothed_) * 0.002f;
        const double xl = double(micL[k] * onSmoothed_), xr = double(micR[k] * onSmoothed_);
        double yl = xl, yr = xr;
        lowCutState_.process(lowCutCoeffs_, yl, yr);
        const double h = lowCutMix_.next();
        const double a = trim1_.next();
        const double b = trim2_.next();
        double tl = (h * yl + (1 - h) * xl) * a;
        double tr = (h * yr + (1 - h) * xr) * b;

        double dl = tl, dr = tr;
        detState_.process(detCoeffs_, dl, dr);
        const float adl = float(std::fabs(dl)), adr = float(std::fabs(dr));
        detPeak_ = std::max(detPeak_, stereo_ && adl <= adr ? adr : adl);

        eqLowState_.process(eqLow_, tl, tr);
        eqMidState_.process(eqMid_, tl, tr);
        eqHighState_.process(eqHigh_, tl, tr);

        float L = float(tl), R = float(tr);
        for (int s = 0; s < notchUsed_; ++s) L = notches_[s].process(L);
        if (stereo_)
            for (int s = 0; s < notchUsed_; ++s) R = notchesR_[s].process(R);

        if (reducer_) {
            history_[size_t(historyPos_)] = stereo_ ? L + R : L;
            historyPos_ = (historyPos_ + 1) % fftSize;
            if (++hopCount_ >= 1024) {
                hopCount_ = 0;
                detect();
            }
        }
        const float m = stereo_ ? L + R : L;
        micL[k] = micR[k] = m;
    }

    // 5. Talk decision.
    detFrames_ += n;
    if (detFrames_ >= detPeriod_) {
        detFrames_ = 0;
        if (detPeak_ > 0.022130947096056366f) detCount_ = std::min(detCap_, detCount_ + n);
        else detCount_ = std::max(0, detCount_ - n);
        detPeak_ = 0;
    }

    // 6. Ducking envelope.
    const float g = talkover_ && detCount_ > detOn_ ? talkoverGain_ : 1.0f;
    float* duckGain = duckGain_.get();
    for (int k = 0; k < n; ++k) {
        if (duck_ < g) duck_ = std::min(g, duck_ * duckRise_);
        else if (duck_ > g) duck_ = std::max(g, duck_ * duckFall_);
        duckGain[k] = duck_;
    }

    // 7. The beat effect, while on or ringing out.
    if (fx_->isActive()) fx_->process(micL_.get(), micR_.get(), n, bpm);

    // 8. Ducking the music.
    if (!talkover_ || talkoverMode_ == TalkoverMode::normal) {
        if (duck_ < 0.9999f || duckGain[0] < 0.9999f)
            for (int k = 0; k < n; ++k) {
                outL[k] *= duckGain[k];
                outR[k] *= duckGain[k];
            }
    } else {
        for (int k = 0; k < n; ++k) {
            const auto l = splitL_.process(outL[k]);
            const auto r = splitR_.process(outR[k]);
            outL[k] = l.high + duckGain[k] * l.mid + l.low;
            outR[k] = r.high + duckGain[k] * r.mid + r.low;
        }
    }

    // 9. Booth.
    if (boothL && boothR) {
        std::memcpy(boothL, outL, size_t(n) * sizeof(float));
        std::memcpy(boothR, outR, size_t(n) * sizeof(float));
        if (toBooth_ || boothTrim_.left > 0 || boothTrim_.gain > 0 || limiterBooth_.gain != 1 || limiterBooth_.limiting) {
            for (int k = 0; k < n; ++k) {
                const float t = boothTrim_.next();
                toBoothL_[size_t(k)] = t * micL[k];
                toBoothR_[size_t(k)] = t * micR[k];
            }
            sendLimiter(limiterBooth_, toBoothL_.get(), toBoothR_.get(), n);
            for (int k = 0; k < n; ++k) {
                boothL[k] += toBoothL_[size_t(k)];
                boothR[k] += toBoothR_[size_t(k)];
            }
        }
    }

    // 10. Master.
    std::memcpy(toMasterL_.get(), micL, size_t(n) * sizeof(float));
    std::memcpy(toMasterR_.get(), micR, size_t(n) * sizeof(float));
    sendLimiter(limiterMaster_, toMasterL_.get(), toMasterR_.get(), n);
    float blockPeak = 0;
    for (int k = 0; k < n; ++k) {
        outL[k] += toMasterL_[size_t(k)];
        outR[k] += toMasterR_[size_t(k)];
        blockPeak = std::max(blockPeak, std::max(std::fabs(toMasterL_[size_t(k)]), std::fabs(toMasterR_[size_t(k)])));
    }
    peak_ = std::max(blockPeak, peak_ * 0.8f);
    publish(ring);
}

void MicChannel::publishIdle(LiveRing& ring) {
    peak_ *= 0.8f;
    if (peak_ < 1e-6f) peak_ = 0;
    publish(ring);
}

void MicChannel::publish(LiveRing& ring) {
    Published p;
    p.peak = peak_;
    p.talkingOver = duck_ < 0.9f ? talkover_ : false;
    p.notches = notchUsed_;
    p.framesIn = ring.framesRead();
    for (int i = 0; i < 6; ++i) p.freqs[i] = notchFreq_[i];
    (void)published_.tryPublish(p);  // a reader holds it: the next block publishes
}

MicMeter MicChannel::meter() const {
    const Published p = published_.read();
    MicMeter m;
    m.peak = p.peak;
    m.talkingOver = p.talkingOver;
    m.notches = p.notches;
    m.framesIn = p.framesIn;
    m.notchFrequencies.assign(p.freqs, p.freqs + std::clamp(p.notches, 0, 6));
    return m;
}

void MicChannel::detect() {
    if (!fft_) return;
    float* frame = frame_.get();
    for (int i = 0; i < fftSize; ++i) {
        const int src = (historyPos_ + i) % fftSize;
        frame[i] = history_[size_t(src)] * window_[size_t(i)];
    }
    float* re = real_.get();
    float* im = imag_.get();
    for (int k = 0; k < fftSize / 2; ++k) {
        re[k] = frame[2 * k];
        im[k] = frame[2 * k + 1];
    }
    fft_->forward(re, im);
    float* power = power_.get();
    for (int k = 0; k < fftSize / 2; ++k) power[k] = re[k] * re[k] + im[k] * im[k];
    // Bin 0 holds DC and Nyquist packed together; the search never reaches it.

    const double w = sampleRate_ / fftSize;
    const int lo = std::max(2, int(80 / w));
    const int hi = std::min(1020, int(std::min(0.45 * sampleRate_, 12000.0) / w));
    if (lo + 16 >= hi) return;
    int p = lo;
    double total = 0;
    for (int k = lo; k <= hi; ++k) {
        total += power[k];
        if (power[k] > power[p]) p = k;
    }
    double local = 0;
    for (int k = std::max(lo, p - 3); k <= std::min(hi, p + 3); ++k) local += power[k];
    const double noise = (total - local) / std::max(hi - lo - 6, 1);
    const double amplitude = std::sqrt(double(power[p])) / 1024;
    auto lnp = [power](int k) { return std::log(std::max(double(power[k]), 1e-20)); };
    const double lm = lnp(p - 1), l0 = lnp(p), lp = lnp(p + 1);
    const double den = lp + lm - 2 * l0;
    const double offset = den == 0 ? 0 : std::clamp(0.5 * (lm - lp) / den, -0.5, 0.5);
    const double f = (double(p) + offset) * w;
    analysis_ = {p, amplitude, f, analysis_.runs + 1};

    const bool candidate = amplitude > 0.003 && (!(noise > 0) || 10 * std::log10(power[p] / noise) > 25);
    if (!candidate) {
        candidateCount_ = 0;
        return;
    }
    if (std::abs(p - candidateBin_) > 2) {
        candidateBin_ = p;
        candidateCount_ = 1;
    } else {
        ++candidateCount_;
    }
    const int needed = std::max(2, int(sampleRate_ * 0.25 / 1024));
    if (candidateCount_ < needed) return;
    candidateCount_ = 0;
    for (int i = 0; i < notchUsed_; ++i)
        if (std::fabs(notchFreq_[i] / f - 1) < 0.03) return;
    const int slot = notchUsed_ < 6 ? notchUsed_ : notchNext_;
    setNotch(slot, f);
    if (notchUsed_ < 6) ++notchUsed_;
    else notchNext_ = (notchNext_ + 1) % 6;
}

}  // namespace sorvane
