// The engine's sampler: the slot registers the main side reads, loading, editing and unloading
// slots as reserved batches, the sequence events and the sequence export, and the sampler's
// place in the block: its bus with the bus colour effect, then the beat effect units and slide
// channels aimed at the sampler, into the master (or its own output pair).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "audio/engine/mix_engine.h"

namespace sorvane {

namespace {
bool validSlot(int slot) { return slot >= 0 && slot < MixEngine::samplerSlots; }

// The seven settings of a slot, in the order the render side expects them after a load.
std::array<EngineCommand, 7> samplerSlotSettings(int slot, const SamplerSlotInfo& info) {
    using K = SamplerControlKind;
    return {samplerSlotCommand(K::slotMode, slot, info.mode == SamplerPlayMode::loop),
            samplerSlotCommand(K::slotGate, slot, info.gate),
            samplerSlotCommand(K::slotGain, slot, false, info.gainDB),
            samplerSlotCommand(K::slotSync, slot, info.sync),
            samplerSlotCommand(K::slotKeyLock, slot, info.keyLock),
            samplerSlotCommand(K::slotBPM, slot, false, info.bpm),
            samplerSlotCommand(K::slotStart, slot, false, info.startSeconds)};
}

SamplerSlotInfo samplerWithinLimits(SamplerSlotInfo info) {
    info.gainDB = std::isfinite(info.gainDB) ? std::clamp(info.gainDB, -24.0f, 12.0f) : 0.0f;
    if (!(std::isfinite(info.bpm) && info.bpm >= 20 && info.bpm <= 400)) info.bpm = 0;
    const double end = std::isfinite(info.duration) && info.duration > 0 ? info.duration : 0.0;
    info.startSeconds = std::isfinite(info.startSeconds) ? std::clamp(info.startSeconds, 0.0, end) : 0.0;
    return info;
}
}  // namespace

bool MixEngine::pushAll(const EngineCommand* commands, int count) {
    if (commandTap)
        for (int i = 0; i < count; ++i) commandTap(commands[i]);
    std::lock_guard<UnfairLock> guard(producerLock_);
    if (commands_.room() < count) return false;
    for (int i = 0; i < count; ++i) (void)commands_.push(commands[i]);
    return true;
}

bool MixEngine::samplerHasRoom() const {
    // Every load or unload still in the ring may give up a few references on the render side;
    // together with those already waiting they must fit the render side's overflow room, so the
    // render thread never has to keep (or free) one itself.
    const uint64_t sent = samplerLoadsSent_.load(std::memory_order_acquire);
    const uint64_t applied = sampler_.loadsApplied();
    const uint64_t waiting = sent > applied ? sent - applied : 0;
    const uint64_t need = (waiting + 1) * PerformanceUnit::retirementsPerLoad + 2 * PerformanceUnit::voiceCount;
    return need + uint64_t(sampler_.overflowUsed()) <= uint64_t(PerformanceUnit::overflowCapacity);
}

SamplerSend MixEngine::samplerLoad(const Ref<TrackBuffer>& track, int slot, std::optional<SamplerSlotInfo> given) {
    if (!validSlot(slot) || !track) return SamplerSend::ignored;
    if (!samplerHasRoom()) return SamplerSend::busy;
    SamplerSlotInfo info = given.value_or(SamplerSlotInfo());
    info.loaded = true;
    if (info.title.empty()) info.title = track->title();
    if (!info.url) info.url = track->url();
    info.duration = track->sampleRate() > 0 ? double(track->frames()) / track->sampleRate() : 0;

    std::array<EngineCommand, 8> batch;
    batch[0] = samplerLoadCommand(slot, track.get());
    batch[0].p.nested.flag = true;  // counted by the render side for the throttle
    const auto settings = samplerSlotSettings(slot, info);
    std::copy(settings.begin(), settings.end(), batch.begin() + 1);

    SamplerSlotInfo oldInfo;
    Ref<TrackBuffer> oldTrack;  // released after the lock, never under it
    {
        std::lock_guard<std::mutex> guard(samplerInfoLock_);
        oldInfo = samplerInfos_[size_t(slot)];
        oldTrack = samplerTracks_[size_t(slot)];
        samplerInfos_[size_t(slot)] = info;
        samplerTracks_[size_t(slot)] = track;
    }
    track->retain();  // the render side's reference
    samplerLoadsSent_.fetch_add(1, std::memory_order_acq_rel);
    if (pushAll(batch.data(), int(batch.size()))) return SamplerSend::sent;
    samplerLoadsSent_.fetch_sub(1, std::memory_order_acq_rel);
    track->release();
    {
        // Back to what the render side still plays, unless another load has replaced it since.
        std::lock_guard<std::mutex> guard(samplerInfoLock_);
        if (samplerTracks_[size_t(slot)].get() == track.get()) {
            samplerInfos_[size_t(slot)] = oldInfo;
            samplerTracks_[size_t(slot)] = oldTrack;
        }
    }
    return SamplerSend::busy;
}

SamplerSend MixEngine::samplerUnload(int slot) {
    if (!validSlot(slot)) return SamplerSend::ignored;
    if (!samplerHasRoom()) return SamplerSend::busy;
    SamplerSlotInfo oldInfo;
    Ref<TrackBuffer> old;  // released after the lock, never under it
    {
        std::lock_guard<std::mutex> guard(samplerInfoLock_);
        oldInfo = samplerInfos_[size_t(slot)];
        old = std::move(samplerTracks_[size_t(slot)]);
        samplerInfos_[size_t(slot)] = SamplerSlotInfo();
    }
    samplerLoadsSent_.fetch_add(1, std::memory_order_acq_rel);
    const EngineCommand c = samplerSlotCommand(SamplerControlKind::unload, slot, true);
    if (pushAll(&c, 1)) return SamplerSend::sent;
    samplerLoadsSent_.fetch_sub(1, std::memory_order_acq_rel);
    {
        std::lock_guard<std::mutex> guard(samplerInfoLock_);
        if (!samplerTracks_[size_t(slot)] && !samplerInfos_[size_t(slot)].loaded) {
            samplerInfos_[size_t(slot)] = oldInfo;
            samplerTracks_[size_t(slot)] = old;
        }
    }
    return SamplerSend::busy;
}

SamplerSend MixEngine::samplerEdit(int slot, const std::function<void(SamplerSlotInfo&)>& change) {
    if (!validSlot(slot)) return SamplerSend::ignored;
    SamplerSlotInfo before, info;
    {
        std::lock_guard<std::mutex> guard(samplerInfoLock_);
        before = samplerInfos_[size_t(slot)];
        if (!before.loaded) return SamplerSend::ignored;
        info = before;
        if (change) change(info);
        info = samplerWithinLimits(std::move(info));
        info.loaded = true;
        samplerInfos_[size_t(slot)] = info;
    }
    const auto settings = samplerSlotSettings(slot, info);
    if (pushAll(settings.data(), int(settings.size()))) return SamplerSend::sent;
    std::lock_guard<std::mutex> guard(samplerInfoLock_);
    if (samplerInfos_[size_t(slot)] == info) samplerInfos_[size_t(slot)] = before;
    return SamplerSend::busy;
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

std::optional<int> MixEngine::firstEmptySamplerSlot(int bank) const {
    const int b = std::clamp(bank, 0, samplerBanks - 1);
    std::lock_guard<std::mutex> guard(samplerInfoLock_);
    for (int k = 0; k < samplerBanks; ++k)
        for (int p = 0; p < 16; ++p) {
            const int slot = ((b + k) % samplerBanks) * 16 + p;
            if (!samplerInfos_[size_t(slot)].loaded) return slot;
        }
    return std::nullopt;
}

std::optional<int> MixEngine::firstEmptySamplerHalfBank(int bank) const {
    const int b = std::clamp(bank, 0, samplerBanks - 1);
    std::lock_guard<std::mutex> guard(samplerInfoLock_);
    for (int k = 0; k < 8; ++k) {
        const int first = (b * 16 + k * 8) % samplerSlots;
        bool empty = true;
        for (int i = 0; i < 8 && empty; ++i) empty = !samplerInfos_[size_t(first + i)].loaded;
        if (empty) return first;
    }
    return std::nullopt;
}

void MixEngine::noteLoaded(const Ref<TrackBuffer>& track, int deck) {
    if (deck < 1 || deck > deckCount_) return;
    Ref<TrackBuffer> old;  // released after the lock
    std::lock_guard<std::mutex> guard(samplerInfoLock_);
    old = std::move(deckTracks_[size_t(deck - 1)]);
    deckTracks_[size_t(deck - 1)] = track;
}

Ref<TrackBuffer> MixEngine::loadedTrack(int deck) const {
    if (deck < 1 || deck > deckCount_) return nullptr;
    std::lock_guard<std::mutex> guard(samplerInfoLock_);
    return deckTracks_[size_t(deck - 1)];
}

std::vector<SamplerEvent> MixEngine::drainSamplerEvents() {
    std::vector<SamplerEvent> out;
    while (auto e = sampler_.popEvent()) out.push_back(*e);
    return out;
}

std::optional<SequencePattern> MixEngine::exportSequence(double timeoutSeconds) {
    std::lock_guard<std::mutex> guard(sequenceExportLock_);
    // Each export asks under a request number of its own and reads the copy only once the render
    // side has answered that request: a late answer to an earlier, timed-out export is never
    // taken for this one, and nothing writes the copy again until the next export asks.
    const uint64_t request = ++exportRequests_;
    send(samplerExportCommand(request));
    const double wait = std::isfinite(timeoutSeconds) ? std::clamp(timeoutSeconds, 0.0, 3600.0) : 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    while (sampler_.exportAnswered() != request) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const ExportedSequence e = sampler_.exported();
    SequencePattern p;
    p.index = e.index;
    p.lengthBeats = e.lengthBeats;
    p.bank = e.bank;
    p.bpm = e.bpm;
    p.muteMask = e.muteMask;
    p.hits.reserve(e.hits.size());
    for (const auto& [beat, position] : e.hits) p.hits.push_back({beat, position});
    return p;
}

Ref<TrackBuffer> MixEngine::patternTrack(const SequencePattern& pattern, const std::filesystem::path& url) const {
    std::array<Ref<TrackBuffer>, SamplerSizes::slotCount> tracks;
    std::array<SamplerSlotInfo, SamplerSizes::slotCount> infos;
    {
        std::lock_guard<std::mutex> guard(samplerInfoLock_);
        tracks = samplerTracks_;
        infos = samplerInfos_;
    }
    const auto audio = pattern.render(sampleRate_, 64, [&](int64_t m) -> std::optional<PatternSlot> {
        if (m < 0 || m >= int64_t(tracks.size()) || !tracks[size_t(m)]) return std::nullopt;
        const SamplerSlotInfo& info = infos[size_t(m)];
        return PatternSlot{tracks[size_t(m)], info.gainDB,
                           info.mode == SamplerPlayMode::loop ? 0.0 : info.startSeconds};
    });
    if (!audio) return nullptr;
    return TrackBuffer::copy(pattern.title(), url, sampleRate_, audio->left.data(), audio->right.data(),
                             int64_t(audio->left.size()));
}

Status<EncodeError> MixEngine::writeWAV(const TrackBuffer& track, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::remove(to, ec);  // a failure to remove shows when the file is written
    if (to.has_parent_path()) {
        std::filesystem::create_directories(to.parent_path(), ec);
        if (ec) return fail(EncodeError{EncodeError::Kind::create, to.string(), ec.message()});
    }
    EncodeSettings settings;
    settings.format = AudioFileFormat::wav;
    settings.sampleRate = track.sampleRate();
    settings.channels = 2;
    settings.bits = 32;  // IEEE float
    auto writer = AudioFileWriter::open(to, settings);
    if (!writer) return fail(writer.error());
    constexpr int64_t chunk = 8192;
    for (int64_t at = 0; at < track.frames(); at += chunk) {
        const int64_t n = std::min(chunk, track.frames() - at);
        const float* planes[2] = {track.left() + at, track.right() + at};
        auto written = (*writer)->write(planes, n);
        if (!written) return fail(written.error());
    }
    return (*writer)->finish();
}

void MixEngine::renderSampler(int n, float* outL, float* outR, float* cueL, float* cueR, float* clickL, float* clickR) {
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
        },
        clickL, clickR);
}

}  // namespace sorvane
