// The engine's sampler: the slot registers the main side reads, loading and unloading slots, and
// the sampler's place in the block: its bus with the bus colour effect, then the beat effect
// units and slide channels aimed at the sampler, into the master (or its own output pair).
#include <algorithm>
#include <cmath>

#include "audio/engine/mix_engine.h"

namespace sorvane {

namespace {
bool validSlot(int slot) { return slot >= 0 && slot < MixEngine::samplerSlots; }
}  // namespace

void MixEngine::samplerLoad(const Ref<TrackBuffer>& track, int slot, std::optional<SamplerSlotInfo> given) {
    if (!validSlot(slot) || !track) return;
    SamplerSlotInfo info = given.value_or(SamplerSlotInfo());
    info.loaded = true;
    if (info.title.empty()) info.title = track->title();
    if (!info.url) info.url = track->url();
    info.duration = track->sampleRate() > 0 ? double(track->frames()) / track->sampleRate() : 0;
    {
        std::lock_guard<std::mutex> guard(samplerInfoLock_);
        samplerInfos_[size_t(slot)] = info;
        samplerTracks_[size_t(slot)] = track;
    }
    track->retain();  // the render side's reference
    if (!push(samplerLoadCommand(slot, track.get()))) track->release();
    sendSamplerSlotSettings(slot, info);
}

void MixEngine::sendSamplerSlotSettings(int slot, const SamplerSlotInfo& info) {
    using K = SamplerControlKind;
    push(samplerSlotCommand(K::slotMode, slot, info.mode == SamplerPlayMode::loop));
    push(samplerSlotCommand(K::slotGate, slot, info.gate));
    push(samplerSlotCommand(K::slotGain, slot, false, info.gainDB));
    push(samplerSlotCommand(K::slotSync, slot, info.sync));
    push(samplerSlotCommand(K::slotKeyLock, slot, info.keyLock));
    push(samplerSlotCommand(K::slotBPM, slot, false, info.bpm));
    push(samplerSlotCommand(K::slotStart, slot, false, info.startSeconds));
}

void MixEngine::samplerUnload(int slot) {
    if (!validSlot(slot)) return;
    Ref<TrackBuffer> old;  // released after the lock, never under it
    {
        std::lock_guard<std::mutex> guard(samplerInfoLock_);
        samplerInfos_[size_t(slot)] = SamplerSlotInfo();
        old = std::move(samplerTracks_[size_t(slot)]);
    }
    push(samplerSlotCommand(SamplerControlKind::unload, slot));
}

SamplerSlotInfo MixEngine::samplerSlot(int slot) const {
    if (!validSlot(slot)) return SamplerSlotInfo();
    std::lock_guard<std::mutex> guard(samplerInfoLock_);
    return samplerInfos_[size_t(slot)];
}

Ref<TrackBuffer> MixEngine::samplerTrack(int slot) const {
    if (!validSlot(slot)) return nullptr;
    std::lock_guard<std::mutex> guard(samplerInfoLock_);
    return samplerTracks_[size_t(slot)];
}

void MixEngine::renderSampler(int n, float* outL, float* outR, float* cueL, float* cueR) {
    double masterBPM = 0, masterPhase = 0;
    if (!sampler_.syncMaster)
        if (const auto m = currentMaster()) {
            const DeckVoice& v = *decks_[size_t(*m)];
            masterBPM = v.gridBPM * v.tempoRate();
            masterPhase = v.beatPosition(v.position);
        }
    const bool colorOn = colorRouting_.singleOn && !smart_.on;
    sampler_.render(
        n, outL, outR, cueL, cueR, masterBPM, masterPhase,
        [&](float* l, float* r, int frames) {
            samplerColor_->process(l, r, frames, colorRouting_.singleType, colorOn, colorRouting_.param,
                                   sampler_.bpmNow);
        },
        [&](float* l, float* r, int frames) {
            processUnitsFor(FxTargets::sampler, l, r, frames);
            if (!performanceFx_) return;
            for (auto& unit : slide_)
                if (unit->isActive(2)) unit->process(2, l, r, frames, sampler_.bpmNow);
        });
}

}  // namespace sorvane
