// The sampler's sequencer on the render thread: recording the pad hits of one bank into a
// looping take, playing it back sample-exact through the voices' pending starts, the eight
// saved slots and their events for the main side, the metronome click, and the export copy.
#include <algorithm>
#include <cmath>

#include "audio/sampler/performance_unit.h"

namespace sorvane {

namespace {
using SK = SamplerControlKind;
bool seqSlotValid(int64_t i) { return i >= 0 && i < PerformanceUnit::sequenceSlots; }
bool seqPositionValid(int64_t p) { return p >= 0 && p <= 15; }
}  // namespace

void PerformanceUnit::pushEvent(const SamplerEvent& e) {
    (void)events_.push(e);  // a full ring drops the event
}

bool PerformanceUnit::applySequencer(const EngineCommand& command) {
    const auto& n = command.p.nested;
    switch (SamplerControlKind(n.sub)) {
    case SK::seqRec:
        if (recording_ || armed_) {
            armed_ = false;
            recording_ = false;
        } else if (seqPlaying_) {
            recording_ = true;  // overdub
        } else {
            armed_ = true;
        }
        return true;
    case SK::seqPlay:
        if (!seqPlaying_ && !recording_) playSelected();
        else seqPlaying_ = armed_ = recording_ = false;
        return true;
    case SK::seqStop: seqPlaying_ = armed_ = recording_ = false; return true;
    case SK::seqSave: {
        if (working_.count < 1) return true;
        const int64_t i = selected_;
        saved_[size_t(i)].copyFrom(working_);
        savedFlags_[size_t(i)] = true;
        source_ = i;
        dirty_ = false;
        const SequenceData& s = saved_[size_t(i)];
        pushEvent(SamplerEvent::savedOne(i, s.lengthBeats, s.bank));
        for (int e = 0; e < int(s.count); ++e) pushEvent(SamplerEvent::eventOf(i, s.beat(e), s.position(e)));
        return true;
    }
    case SK::seqSelect: selected_ = std::clamp<int64_t>(n.i0, 0, sequenceSlots - 1); return true;
    case SK::seqDelete:
        if (seqSlotValid(n.i0)) {
            savedFlags_[size_t(n.i0)] = false;
            saved_[size_t(n.i0)].count = 0;
            if (source_ == n.i0) source_ = -1;
            pushEvent(SamplerEvent::deletedOne(n.i0));
        }
        return true;
    case SK::seqCall:
        if (seqSlotValid(n.i0) && savedFlags_[size_t(n.i0)]) {
            selected_ = n.i0;
            callSequence(n.i0);
        }
        return true;
    case SK::seqLength: {
        const int bars = n.i0;
        if (bars != 1 && bars != 2 && bars != 4 && bars != 8 && bars != 16) return true;
        lengthBars_ = bars;
        working_.lengthBeats = 4.0 * bars;
        if (!(working_.lengthBeats > seqBeat_)) seqBeat_ = std::fmod(seqBeat_, working_.lengthBeats);
        return true;
    }
    case SK::seqMute:
        if (seqPositionValid(n.i1)) {
            if (n.flag) muteMask_ |= int64_t(1) << n.i1;
            else muteMask_ &= ~(int64_t(1) << n.i1);
        }
        return true;
    case SK::seqErase:
        if (seqPositionValid(n.i1)) {
            working_.erase(n.i1);
            dirty_ = true;
        }
        return true;
    case SK::metronome: metronome_ = n.flag; return true;
    case SK::metronomeLevel: metronomeLevel_ = std::clamp<int64_t>(n.i0, 1, 3); return true;
    case SK::seqLoad:
        if (seqSlotValid(n.i1) && std::isfinite(n.d0) && n.d0 > 0 && n.d0 <= 64) {
            SequenceData& s = saved_[size_t(n.i1)];
            s.count = 0;
            s.lengthBeats = n.d0;
            s.bank = std::clamp<int64_t>(n.i0, 0, SamplerSizes::bankCount - 1);
            savedFlags_[size_t(n.i1)] = true;
        }
        return true;
    case SK::seqLoadEvent:
        if (seqSlotValid(n.i1) && savedFlags_[size_t(n.i1)]) {
            SequenceData& s = saved_[size_t(n.i1)];
            if (n.d0 >= 0 && n.d0 < s.lengthBeats) s.add(n.d0, n.i0, -1);
        }
        return true;
    default: return false;
    }
}

void PerformanceUnit::record(int slot) {
    if (slot < 0 || slot >= slotCount || slots_[size_t(slot)].loop) return;
    if (armed_ && !recording_) {
        recording_ = true;
        seqPlaying_ = true;
        armed_ = false;
        working_.clear();
        working_.lengthBeats = 4.0 * double(lengthBars_);
        working_.bank = slot / 16;
        source_ = -1;
        seqPass_ = 0;
        if (!quantize_) {
            seqBeat_ = 0;
        } else {
            // The take's beat 0 lands on the master beat nearest to the first hit.
            const double f = phase - std::floor(phase);
            seqBeat_ = f < 0.5 ? f : f - 1;
        }
    }
    if (!recording_ || slot / 16 != working_.bank) return;
    const double L = working_.lengthBeats;
    double b = seqBeat_;
    if (quantize_) b = std::round(b * 4) / 4;  // halves away from zero
    if (b < 0) b += L;
    if (b >= L) b -= L;
    working_.add(b, slot % 16, seqPass_);
    dirty_ = true;
}

void PerformanceUnit::startSequence() {
    working_.forgetPasses();
    seqPass_ = 0;
    recording_ = false;
    seqPlaying_ = true;
    armed_ = false;
    const double f = phase - std::floor(phase);
    // With quantise the sequence waits for the next master beat.
    seqBeat_ = quantize_ && f > 0.001 && f < 0.999 ? f - 1 : 0;
}

void PerformanceUnit::playSelected() {
    const int64_t s = selected_;
    if (savedFlags_[size_t(s)]) {
        if (s == source_ && working_.count > 0) startSequence();  // unsaved overdubs stay in the take
        else callSequence(int(s));
        return;
    }
    if (working_.count > 0) startSequence();
}

void PerformanceUnit::callSequence(int i) {
    working_.copyFrom(saved_[size_t(i)]);
    source_ = i;
    dirty_ = false;
    bank_ = std::clamp<int64_t>(working_.bank, 0, SamplerSizes::bankCount - 1);
    muteMask_ = 0;
    fadeAllVoices();  // the oscillator sounds go on
    startSequence();
}

void PerformanceUnit::sequencerBlock(int n, double h) {
    const double L = working_.lengthBeats;
    if (!(L > 0) || !(h > 0) || !std::isfinite(L) || !std::isfinite(h)) return;
    const double c = seqBeat_;
    const double e = h * double(n);
    for (int i = 0; i < int(working_.count); ++i) {
        const double b = working_.beat(i);
        const int64_t p = working_.position(i);
        if (b >= L || (p >= 0 && p <= 63 && ((muteMask_ >> p) & 1))) continue;
        double f = b - c;
        bool fires;
        if (f >= 0) {
            fires = f < e && working_.pass(i) != seqPass_;  // a hit of this pass is not played twice
        } else {
            f += L;
            fires = f < e;
        }
        if (!fires || p < 0 || p > 15) continue;
        const int slot = int(std::clamp<int64_t>(working_.bank, 0, SamplerSizes::bankCount - 1) * 16 + p);
        Voice& v = voices_[size_t(p)];
        const double frames = f / h;
        const int64_t d = std::isfinite(frames) ? int64_t(std::min(frames, 1e12)) : 0;
        if (d > 0) {
            v.pending = slot;
            v.delay = d;
        } else {
            switchVoice(v, slot);
        }
    }
    const double g = std::ceil(c) - c;
    if (metronome_ && g < e) {
        const double frames = g / h;
        clickDelay_ = std::isfinite(frames) ? int64_t(std::min(frames, 1e12)) : 0;
        const double k = std::fmod(L + std::fmod(std::ceil(c), L), L);
        clickAccent_ = std::isfinite(k) && int64_t(k) % 4 == 0;
    }
    seqBeat_ = c + e;
    if (seqBeat_ >= L) {
        seqBeat_ = std::fmod(seqBeat_, L);
        ++seqPass_;
    }
}

void PerformanceUnit::renderClick(int n, float* left, float* right) {
    for (int i = 0; i < n; ++i) {
        if (i == clickDelay_) {
            click_.level = int(std::clamp<int64_t>(metronomeLevel_, 1, 3));
            click_.sound = std::clamp(metronomeSound, 0, 2);
            click_.trigger(clickAccent_);
            clickDelay_ = -1;
        }
        if (click_.active()) {
            const float x = click_.next();
            if (left && right) {
                left[i] += x;
                right[i] += x;
            }
        }
    }
    clickDelay_ = clickDelay_ >= n ? clickDelay_ - n : -1;
}

void PerformanceUnit::exportSequence(uint64_t request) {
    if (working_.count < 1) {
        exportedIndex_ = selected_;
        if (savedFlags_[size_t(selected_)]) exported_.copyFrom(saved_[size_t(selected_)]);
        else exported_.count = 0;
    } else {
        exported_.copyFrom(working_);
        exportedIndex_ = source_ == -1 || dirty_ ? selected_ : source_;
    }
    exportedBPM_ = bpmNow;
    exportedMute_ = muteMask_;
    // The request first, then the serial: a reader that sees its own request sees this copy.
    exportAnswered_.store(request, std::memory_order_seq_cst);
    exportSerial_.fetch_add(1, std::memory_order_seq_cst);
}

ExportedSequence PerformanceUnit::exported() const {
    ExportedSequence out;
    out.index = exportedIndex_;
    out.lengthBeats = exported_.lengthBeats;
    out.bank = exported_.bank;
    out.bpm = exportedBPM_;
    out.muteMask = exportedMute_;
    const int64_t count = std::clamp<int64_t>(exported_.count, 0, SequenceData::capacity);
    out.hits.reserve(size_t(count));
    for (int i = 0; i < int(count); ++i) out.hits.emplace_back(exported_.beat(i), exported_.position(i));
    return out;
}

}  // namespace sorvane
