#include "audio/sampler/performance_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/dsp/crateline_eq.h"
#include "audio/engine/engine_settings.h"

namespace sorvane {

namespace {
using K = SamplerControlKind;
constexpr float kTailStep = 1.0f / 96;
constexpr float kRampStep = 1.0f / 32;

bool validSlot(int s) { return s >= 0 && s < PerformanceUnit::slotCount; }

// Linear interpolation at a fractional position; outside 0 … frames − 1 the ends are read.
inline void readAt(const float* left, const float* right, int64_t frames, double p, float& l, float& r) {
    if (!(p > 0) || !std::isfinite(p)) p = 0;
    if (p > double(frames - 1)) p = double(frames - 1);
    const int64_t i = int64_t(p);
    const int64_t j = std::min(i + 1, frames - 1);
    const float f = float(p - double(i));
    l = left[i] + (left[j] - left[i]) * f;
    r = right[i] + (right[j] - right[i]) * f;
}
}  // namespace

EngineCommand samplerCommand(SamplerControlKind kind, bool flag, double value) {
    EngineCommand c = EngineCommand::nested(CommandKind::sampler, 0, uint8_t(kind));
    c.p.nested.flag = flag;
    c.p.nested.d0 = value;
    c.p.nested.f0 = float(value);
    c.p.nested.i0 = std::isfinite(value) ? int32_t(std::clamp(value, -1e9, 1e9)) : 0;
    return c;
}

EngineCommand samplerSlotCommand(SamplerControlKind kind, int slot, bool flag, double value) {
    EngineCommand c = samplerCommand(kind, flag, value);
    c.p.nested.i1 = slot;
    return c;
}

EngineCommand samplerLoadCommand(int slot, const TrackBuffer* retainedTrack) {
    EngineCommand c = EngineCommand::nested(CommandKind::sampler, 0, uint8_t(K::load));
    c.p.nested.i1 = slot;
    c.p.nested.object = const_cast<TrackBuffer*>(retainedTrack);
    return c;
}

EngineCommand samplerOscCommand(int index, bool on) {
    EngineCommand c = samplerCommand(K::osc, on);
    c.p.nested.i1 = index;
    return c;
}

EngineCommand samplerSeqLoadCommand(int index, double lengthBeats, int bank) {
    EngineCommand c = samplerCommand(K::seqLoad, false, lengthBeats);
    c.p.nested.i1 = index;
    c.p.nested.i0 = bank;
    return c;
}

EngineCommand samplerSeqLoadEventCommand(int index, double beat, int position) {
    EngineCommand c = samplerCommand(K::seqLoadEvent, false, beat);
    c.p.nested.i1 = index;
    c.p.nested.i0 = position;
    return c;
}

EngineCommand samplerExportCommand(uint64_t request) {
    EngineCommand c = EngineCommand::extras(ExtrasKind::exportSequence);
    c.p.nested.i0 = int32_t(uint32_t(request));
    c.p.nested.i1 = int32_t(uint32_t(request >> 32));
    return c;
}

PerformanceUnit::PerformanceUnit(double sampleRate, int maxBlock, SPSCQueue<RefCounted*>* graveyard)
    : sampleRate_(sampleRate > 0 && std::isfinite(sampleRate) ? sampleRate : 44100),
      maxBlock_(std::max(1, maxBlock)),
      graveyard_(graveyard),
      bufL_(new float[size_t(maxBlock_)]()),
      bufR_(new float[size_t(maxBlock_)]()),
      osc_(sampleRate_),
      overflow_(new RefCounted*[overflowCapacity]()),
      click_(sampleRate_) {
    MixerSettings::channelFaderTables();  // the volume law's table, built here and not while rendering
    for (auto& s : stretchers_) s = std::make_unique<TimeStretcher>();
    // Synthesised clicks only: the same sound on every machine.
    click_.samples = MetronomeSamples::Set();
    (void)published_.tryPublish(SamplerState());
}

PerformanceUnit::~PerformanceUnit() {
    releaseVoices();
    for (auto& s : slots_)
        if (s.track) s.track->release();
    const int used = overflowUsed_.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i)
        if (overflow_[size_t(i)]) overflow_[size_t(i)]->release();
}

void PerformanceUnit::releaseVoices() {
    for (auto& v : voices_) {
        if (v.track) v.track->release();
        if (v.tailTrack) v.tailTrack->release();
        v = Voice();
    }
}

void PerformanceUnit::retire(const RefCounted* object) const {
    if (!object) return;
    auto* r = const_cast<RefCounted*>(object);
    flushOverflow();
    if (graveyard_ && overflowUsed_.load(std::memory_order_relaxed) == 0 && graveyard_->push(r)) return;
    // The ring is full: the reference waits in the overflow room and moves to the ring as it
    // drains. Only with the room full too (which the main side's throttle prevents) is it kept
    // for the rest of the run; it is never released here.
    const int used = overflowUsed_.load(std::memory_order_relaxed);
    if (used < overflowCapacity) {
        overflow_[size_t(used)] = r;
        overflowUsed_.store(used + 1, std::memory_order_release);
    }
}

void PerformanceUnit::flushOverflow() const {
    const int used = overflowUsed_.load(std::memory_order_relaxed);
    if (used == 0 || !graveyard_) return;
    int moved = 0;
    while (moved < used && graveyard_->push(overflow_[size_t(moved)])) ++moved;
    if (moved == 0) return;
    for (int i = moved; i < used; ++i) overflow_[size_t(i - moved)] = overflow_[size_t(i)];
    overflowUsed_.store(used - moved, std::memory_order_release);
}

// ---- Commands ----

bool PerformanceUnit::apply(const EngineCommand& command) {
    const auto& n = command.p.nested;
    const int s = n.i1;
    auto finite = [](double v) { return std::isfinite(v); };
    if (command.kind == CommandKind::extras) {
        exportSequence(uint64_t(uint32_t(n.i0)) | (uint64_t(uint32_t(n.i1)) << 32));
        return false;
    }
    switch (SamplerControlKind(n.sub)) {
    case K::load: {
        if (n.flag) loadsApplied_.fetch_add(1, std::memory_order_acq_rel);
        const auto* track = dynamic_cast<const TrackBuffer*>(n.object);
        if (!validSlot(s) || !track) {
            retire(n.object);
            return false;
        }
        loadSlot(s, track);
        return false;
    }
    case K::unload:
        if (n.flag) loadsApplied_.fetch_add(1, std::memory_order_acq_rel);
        if (validSlot(s)) loadSlot(s, nullptr);
        return false;
    case K::play:
        if (validSlot(s)) play(s);
        return false;
    case K::release:
        if (validSlot(s) && slots_[size_t(s)].gate) stopSlot(s);
        return false;
    case K::stop:
        if (validSlot(s)) stopSlot(s);
        return false;
    case K::stopAll: stopAll(); return false;
    case K::bank: bank_ = std::clamp<int64_t>(n.i0, 0, SamplerSizes::bankCount - 1); return false;
    case K::gain:
        if (std::isfinite(n.f0)) gainKnob_ = std::clamp(n.f0, 0.0f, 1.0f);
        return false;
    case K::volume:
        if (std::isfinite(n.f0)) volume_ = std::clamp(n.f0, 0.0f, 1.0f);
        return false;
    case K::cue: cue_ = n.flag; return false;
    case K::quantize: quantize_ = n.flag; return false;
    case K::bpmSync: bpmSync = n.flag; return false;
    case K::bpm:
        if (finite(n.d0)) ownBPM = std::clamp(n.d0, 20.0, 300.0);
        return false;
    case K::master:
        syncMaster = n.flag;
        return n.flag;
    case K::osc: osc_.set(s, n.flag); return false;
    case K::oscVolume: osc_.setVolume(n.f0); return false;
    case K::oscParameter: osc_.setParameter(n.f0); return false;
    default: break;
    }
    if (applySequencer(command)) return false;
    if (!validSlot(s)) return false;
    Slot& slot = slots_[size_t(s)];
    switch (SamplerControlKind(n.sub)) {
    case K::slotMode: slot.loop = n.flag; break;
    case K::slotGate: slot.gate = n.flag; break;
    case K::slotGain:
        if (finite(n.d0)) {
            const double db = std::min(n.d0, 12.0);
            slot.gain = db <= -24 ? 0.063095726f : float(std::pow(10.0, db / 20));
        }
        break;
    case K::slotSync: slot.sync = n.flag; break;
    case K::slotKeyLock: slot.keyLock = n.flag; break;
    case K::slotBPM: slot.bpm = finite(n.d0) && n.d0 >= 20 && n.d0 <= 400 ? n.d0 : 0; break;
    case K::slotStart:
        if (finite(n.d0)) {
            const double last = double(slot.frames - 2);
            const double at = n.d0 * sampleRate_;
            slot.start = last < 1 || !std::isfinite(at) ? 0 : std::clamp(at, 0.0, last);
        }
        break;
    case K::slotMute: slot.muted = n.flag; break;
    default: break;
    }
    return false;
}

void PerformanceUnit::loadSlot(int s, const TrackBuffer* track) {
    Voice& v = voices_[size_t(s % voiceCount)];
    if (v.slot == s) fadeOut(v);
    if (v.pending == s) {
        v.pending = -1;
        v.delay = 0;
    }
    // No tail goes on reading the old sound: a reloaded or emptied slot falls silent at once.
    if (v.tailSlot == s) endTail(v);
    Slot& slot = slots_[size_t(s)];
    retire(slot.track);
    slot = Slot();
    if (track) {
        slot.track = track;
        slot.left = track->left();
        slot.right = track->right();
        slot.frames = track->frames();
    }
}

double PerformanceUnit::rateOf(const Slot& s) const {
    if (s.loop && s.sync && s.bpm > 0) {
        const double r = bpmNow / s.bpm;
        return std::isfinite(r) ? std::clamp(r, 0.25, 4.0) : 1.0;
    }
    return 1;
}

void PerformanceUnit::endMain(Voice& v) {
    retire(v.track);
    v.track = nullptr;
    v.slot = -1;
}

void PerformanceUnit::endTail(Voice& v) {
    retire(v.tailTrack);
    v.tailTrack = nullptr;
    v.tailSlot = -1;
    v.tailGain = 0;
}

void PerformanceUnit::fadeOut(Voice& v) {
    if (v.slot >= 0 && v.gain > 0 && v.track) {
        endTail(v);
        const Slot& s = slots_[size_t(v.slot)];
        v.tailSlot = v.slot;
        v.tailTrack = v.track;  // the voice's reference moves to the tail
        v.track = nullptr;
        v.tailPosition = v.position;
        v.tailGain = v.gain * v.muteGain;
        v.tailSlotGain = s.gain;
        v.tailRate = rateOf(s);
    }
    endMain(v);
}

void PerformanceUnit::switchVoice(Voice& v, int s) {
    fadeOut(v);
    const Slot& slot = slots_[size_t(s)];
    v.pending = -1;
    v.delay = 0;
    if (!slot.track) return;
    slot.track->retain();  // an atomic increment: no allocation, no lock
    v.track = slot.track;
    v.slot = s;
    v.position = slot.loop ? 0 : slot.start;
    v.gain = 0;
    v.muteGain = slot.muted ? 0 : 1;
    stretchers_[size_t(&v - voices_.data())]->reset();
}

void PerformanceUnit::play(int s) {
    const Slot& slot = slots_[size_t(s)];
    if (!slot.track) return;
    Voice& v = voices_[size_t(s % voiceCount)];
    const double q = loopQuantizeBeats;
    if (slot.loop && quantize_ && q > 0 && std::isfinite(q) && bpmNow > 0) {
        const double x = phase / q;
        const double f = x - std::floor(x);
        if (f > 0.001 && f < 0.999) {
            const double d = q * (1 - f) * 60 / bpmNow * sampleRate_;
            if (std::isfinite(d) && d >= 1) {
                v.pending = s;
                v.delay = int64_t(std::min(d, 1e12));
                record(s);
                return;
            }
        }
    }
    switchVoice(v, s);
    record(s);
}

void PerformanceUnit::stopSlot(int s) {
    Voice& v = voices_[size_t(s % voiceCount)];
    if (v.slot == s) fadeOut(v);
    if (v.pending == s) {
        v.pending = -1;
        v.delay = 0;
    }
}

void PerformanceUnit::fadeAllVoices() {
    for (auto& v : voices_) {
        fadeOut(v);
        v.pending = -1;
        v.delay = 0;
    }
}

void PerformanceUnit::stopAll() {
    fadeAllVoices();
    osc_.stopAll();
}

// ---- Rendering ----

void PerformanceUnit::tempo(int frames, double masterBPM, double masterPhase) {
    const double n = double(std::max(frames, 0));
    const bool following = bpmSync && !syncMaster && masterBPM > 0 && std::isfinite(masterBPM);
    bpmNow = following ? std::clamp(masterBPM, 20.0, 400.0) : ownBPM;
    beatsPerFrame_ = bpmNow / 60 / sampleRate_;
    if (following && std::isfinite(masterPhase)) phase = masterPhase - beatsPerFrame_ * n;
}

void PerformanceUnit::advance(int frames, double masterBPM, double masterPhase) {
    tempo(frames, masterBPM, masterPhase);
    phase += beatsPerFrame_ * double(std::max(frames, 0));
    if (!std::isfinite(phase)) phase = 0;
}

int PerformanceUnit::beginBlock(int frames, double masterBPM, double masterPhase) {
    const int n = std::clamp(frames, 0, maxBlock_);
    tempo(n, masterBPM, masterPhase);
    std::memset(bufL_.get(), 0, size_t(n) * sizeof(float));
    std::memset(bufR_.get(), 0, size_t(n) * sizeof(float));
    flushOverflow();
    if (seqPlaying_ || recording_) sequencerBlock(n, beatsPerFrame_);
    bool any = false;
    for (auto& v : voices_) {
        if (v.slot >= 0 || v.pending >= 0 || v.tailGain > 0) {
            renderVoice(v, n);
            any = true;
        }
    }
    if (!any)
        for (auto& v : voices_) v.peak *= 0.8f;
    if (osc_.anyOn()) osc_.render(bufL_.get(), bufR_.get(), n);
    return n;
}

void PerformanceUnit::renderVoice(Voice& v, int n) {
    float* L = bufL_.get();
    float* R = bufR_.get();
    float blockPeak = 0;
    for (int i = 0; i < n; ++i) {
        if (v.pending >= 0) {
            if (v.delay <= 0) switchVoice(v, v.pending);
            else --v.delay;
        }
        float outL = 0, outR = 0;
        if (v.tailGain > 0 && v.tailTrack) {
            const TrackBuffer& t = *v.tailTrack;
            if (v.tailPosition < double(t.frames() - 1)) {
                float l, r;
                readAt(t.left(), t.right(), t.frames(), v.tailPosition, l, r);
                const float g = v.tailGain * v.tailSlotGain;
                outL += l * g;
                outR += r * g;
                v.tailPosition += v.tailRate;
            }
            v.tailGain = std::max(v.tailGain - kTailStep, 0.0f);
            if (!(v.tailGain > 0)) endTail(v);
        } else if (v.tailTrack || v.tailSlot >= 0) {
            endTail(v);
        }
        if (v.slot >= 0) {
            const Slot& slot = slots_[size_t(v.slot)];
            const TrackBuffer* t = v.track;
            if (!t || t->frames() < 4) {
                endMain(v);
            } else {
                const int64_t frames = t->frames();
                const double rate = rateOf(slot);
                float l, r;
                if (slot.keyLock && rate != 1 && frames > 2056) {
                    // Key lock: the stretcher keeps the pitch while the position moves at the rate.
                    const auto f = stretchers_[size_t(&v - voices_.data())]->next(t->left(), t->right(), frames,
                                                                                 v.position, 1.0, false);
                    l = f.left;
                    r = f.right;
                } else {
                    readAt(t->left(), t->right(), frames, v.position, l, r);
                }
                v.gain = std::min(v.gain + kRampStep, 1.0f);
                v.muteGain = slot.muted ? std::max(v.muteGain - kRampStep, 0.0f) : std::min(v.muteGain + kRampStep, 1.0f);
                const float g = v.gain * slot.gain * v.muteGain;
                outL += l * g;
                outR += r * g;
                v.position += rate;
                if (v.position >= double(frames - 1)) {
                    if (slot.loop) v.position = std::fmod(v.position - double(frames - 1), std::max(double(frames - 1), 1.0));
                    else endMain(v);
                }
            }
        }
        if (!std::isfinite(outL)) outL = 0;
        if (!std::isfinite(outR)) outR = 0;
        L[i] += outL;
        R[i] += outR;
        blockPeak = std::max(blockPeak, std::max(std::fabs(outL), std::fabs(outR)));
    }
    v.peak = std::max(blockPeak, v.peak * 0.8f);
}

void PerformanceUnit::applyGain(int n, float* cueL, float* cueR) {
    const float trim = samplerTrim(gainKnob_);
    const float g = trim * SamplerGain::volume(volume_);
    const bool toCue = cue_ && cueL && cueR;
    float* L = bufL_.get();
    float* R = bufR_.get();
    float m = 0;
    for (int i = 0; i < n; ++i) {
        outputSmoothed_ += (g - outputSmoothed_) * 0.002f;
        if (toCue) {
            cueL[i] += L[i] * trim;
            cueR[i] += R[i] * trim;
        }
        L[i] *= outputSmoothed_;
        R[i] *= outputSmoothed_;
        m = std::max(m, std::max(std::fabs(L[i]), std::fabs(R[i])));
    }
    if (!std::isfinite(m)) m = 0;
    peak = std::max(m, peak * 0.8f);
}

void PerformanceUnit::endBlock(int n, float* outL, float* outR, float* clickL, float* clickR) {
    if (outL && outR)
        for (int i = 0; i < n; ++i) {
            outL[i] += bufL_[size_t(i)];
            outR[i] += bufR_[size_t(i)];
        }
    if ((metronome_ && (seqPlaying_ || recording_)) || click_.active()) renderClick(n, clickL, clickR);
    phase += beatsPerFrame_ * double(n);
    if (!std::isfinite(phase)) phase = 0;
    if (phase > 1e9) phase = std::fmod(phase, 4.0);
}

void PerformanceUnit::publish() {
    SamplerState s;
    s.bank = bank_;
    s.bpm = bpmNow;
    s.gain = gainKnob_;
    s.volume = volume_;
    s.cue = cue_;
    s.quantize = quantize_;
    s.bpmSync = bpmSync;
    s.master = syncMaster;
    s.peak = peak;
    s.oscMask = osc_.activeMask();
    s.oscVolume = osc_.volume();
    s.oscParameter = osc_.parameter();
    s.seqSelected = selected_;
    s.seqPlaying = seqPlaying_;
    s.seqArmed = armed_;
    s.seqRecording = recording_;
    s.seqDirty = dirty_;
    s.seqBeat = std::max(seqBeat_, 0.0);
    s.seqLengthBeats = working_.lengthBeats;
    s.seqBank = working_.bank;
    s.seqCount = working_.count;
    s.seqSource = source_;
    s.seqMuteMask = muteMask_;
    s.metronome = metronome_;
    s.metronomeLevel = metronomeLevel_;
    for (int j = 0; j < sequenceSlots; ++j) {
        s.seqSaved[size_t(j)] = savedFlags_[size_t(j)];
        s.seqSavedBeats[size_t(j)] = saved_[size_t(j)].lengthBeats;
    }
    for (int i = 0; i < voiceCount; ++i) {
        const Voice& v = voices_[size_t(i)];
        s.playingSlot[size_t(i)] = v.slot;
        s.level[size_t(i)] = v.peak;
        const int64_t frames = v.track ? v.track->frames() : 0;
        s.progress[size_t(i)] = v.slot >= 0 && frames >= 2 ? std::clamp(v.position / double(frames - 1), 0.0, 1.0) : 0.0;
    }
    for (int i = 0; i < slotCount; ++i)
        if (slots_[size_t(i)].muted) s.slotMuteMask |= uint64_t(1) << i;
    (void)published_.tryPublish(s);  // skipped while a reader holds it
}

// ---- Lending slot sounds ----

std::optional<SlotSound> PerformanceUnit::slotSound(int s) const {
    if (!validSlot(s)) return std::nullopt;
    const Slot& slot = slots_[size_t(s)];
    if (!slot.track || !slot.left || !slot.right || slot.frames < 4) return std::nullopt;
    SlotSound out;
    out.identity = slot.track;
    out.owner = slot.track;
    out.left = slot.left;
    out.right = slot.right;
    out.frames = slot.frames;
    out.start = slot.start;
    out.gain = std::isfinite(slot.gain) ? slot.gain : 0.0f;
    return out;
}

void PerformanceUnit::hold(const SlotSound& sound) const {
    if (sound.owner) sound.owner->retain();
}

void PerformanceUnit::letGo(const SlotSound& sound) const { retire(sound.owner); }

}  // namespace sorvane
