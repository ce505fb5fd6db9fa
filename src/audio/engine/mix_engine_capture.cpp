// Captures into the sampler and sample scratch: the deck's loop or slicer sections cut into new
// slot buffers, saved later as files the slots then point at, and a slot's sample put on a deck.
#include <algorithm>
#include <cmath>

#include "audio/deck/deck_perf.h"
#include "audio/engine/mix_engine.h"

namespace sorvane {

Result<std::vector<int>, CaptureError> MixEngine::capture(int deck, std::optional<int> section) {
    return captureInto(deck, section, std::nullopt, false);
}

Result<std::vector<int>, CaptureError> MixEngine::capture(int deck, std::optional<int> section, int into,
                                                          bool overwrite) {
    return captureInto(deck, section, into, overwrite);
}

Result<std::vector<int>, CaptureError> MixEngine::captureInto(int deck, std::optional<int> section,
                                                              std::optional<int> into, bool overwrite) {
    using Slots = std::vector<int>;
    const Ref<TrackBuffer> track = loadedTrack(deck);
    if (!track) return fail(CaptureError::noTrack);
    if (into && (*into < 0 || *into >= samplerSlots)) return fail(CaptureError::noEmptySlots);
    const DeckSnapshot snap = snapshot(deck);
    const DeckPerformanceState perf = performanceState(deck);
    const int bank = int(samplerState().bank);
    const bool mapped = snap.beatMapID != 0;
    auto loaded = [&](int slot) { return samplerSlot(slot).loaded; };

    if (perf.slicerOn && perf.slicerStart >= 0 && snap.gridBPM > 0) {
        auto span = [&](int i) {
            if (perf.slicerEdges.size() == 9) return std::make_pair(perf.slicerEdges[size_t(i)], perf.slicerEdges[size_t(i + 1)]);
            const double w = perf.slicerBeats * 60 / snap.gridBPM / 8;
            return std::make_pair(perf.slicerStart + i * w, perf.slicerStart + (i + 1) * w);
        };
        auto tempo = [&](double a, double b) {
            return mapped && b - a > 0 ? perf.slicerBeats / 8 * 60 / (b - a) : snap.gridBPM;
        };
        auto sectionInfo = [&](double a, double b) {
            SamplerSlotInfo info;
            info.bpm = tempo(a, b);
            return info;
        };
        if (!section) {
            int base;
            if (into) {
                base = *into / 8 * 8;
                if (!overwrite)
                    for (int i = 0; i < 8; ++i)
                        if (loaded(base + i)) return fail(CaptureError::slotLoaded);
            } else {
                const auto half = firstEmptySamplerHalfBank(bank);
                if (!half) return fail(CaptureError::noEmptySlots);
                base = *half;
            }
            Slots filled;
            for (int i = 0; i < 8; ++i) {
                const auto [a, b] = span(i);
                auto piece = Capture::extract(*track, a, b, track->title() + " " + std::to_string(i + 1));
                if (!piece) continue;
                if (samplerLoad(piece, base + i, sectionInfo(a, b)) == SamplerSend::sent) filled.push_back(base + i);
            }
            if (filled.empty()) return fail(CaptureError::noTrack);
            return filled;
        }
        if (*section < 0 || *section > 7) return fail(CaptureError::notLoopOrSlicer);
        int slot;
        if (into) {
            slot = *into;
            if (!overwrite && loaded(slot)) return fail(CaptureError::slotLoaded);
        } else {
            const auto empty = firstEmptySamplerSlot(bank);
            if (!empty) return fail(CaptureError::noEmptySlots);
            slot = *empty;
        }
        const auto [a, b] = span(*section);
        auto piece = Capture::extract(*track, a, b, track->title() + " " + std::to_string(*section + 1));
        if (!piece || samplerLoad(piece, slot, sectionInfo(a, b)) != SamplerSend::sent)
            return fail(CaptureError::noTrack);
        return Slots{slot};
    }

    if (section || !snap.loopActive || !(snap.loopStart < snap.loopEnd)) return fail(CaptureError::notLoopOrSlicer);
    int slot;
    if (into) {
        slot = *into;
        if (!overwrite && loaded(slot)) return fail(CaptureError::slotLoaded);
    } else {
        const auto empty = firstEmptySamplerSlot(bank);
        if (!empty) return fail(CaptureError::noEmptySlots);
        slot = *empty;
    }
    auto piece = Capture::extract(*track, snap.loopStart, snap.loopEnd, track->title());
    if (!piece) return fail(CaptureError::noTrack);
    SamplerSlotInfo info;
    info.mode = SamplerPlayMode::loop;
    info.bpm = mapped && snap.loopBeats > 0 ? snap.loopBeats * 60 / (snap.loopEnd - snap.loopStart) : snap.gridBPM;
    if (samplerLoad(piece, slot, info) != SamplerSend::sent) return fail(CaptureError::noTrack);
    return Slots{slot};
}

bool MixEngine::samplerRepoint(int slot, const std::filesystem::path& url, const TrackBuffer* buffer) {
    if (slot < 0 || slot >= samplerSlots || !buffer) return false;
    std::lock_guard<std::mutex> guard(samplerInfoLock_);
    if (samplerTracks_[size_t(slot)].get() != buffer || !samplerInfos_[size_t(slot)].loaded) return false;
    samplerInfos_[size_t(slot)].url = url;
    return true;
}

MixEngine::CaptureSaves MixEngine::saveCaptures(const std::vector<int>& slots, const std::filesystem::path& folder,
                                                std::chrono::system_clock::time_point at) {
    CaptureSaves out;
    for (const int slot : slots) {
        if (slot < 0 || slot >= samplerSlots) continue;
        Ref<TrackBuffer> track;
        SamplerSlotInfo info;
        {
            std::lock_guard<std::mutex> guard(samplerInfoLock_);
            track = samplerTracks_[size_t(slot)];
            info = samplerInfos_[size_t(slot)];
        }
        if (!track) continue;  // emptied meanwhile: nothing to save
        const std::string name = info.title.empty() ? track->title() : info.title;
        auto file = Capture::save(*track, name, folder, at);
        if (!file) {
            out.failed.emplace_back(slot, file.error().path + ": " + file.error().message);
            continue;
        }
        if (samplerRepoint(slot, *file, track.get())) {
            out.saved.emplace_back(slot, *file);
        } else {
            std::error_code ec;
            std::filesystem::remove(*file, ec);  // the slot changed meanwhile
        }
    }
    return out;
}

bool MixEngine::sampleScratch(int deck, int slot) {
    if (deck < 1 || deck > deckCount_ || slot < 0 || slot >= samplerSlots) return false;
    const Ref<TrackBuffer> track = samplerTrack(slot);
    if (!track) return false;
    const SamplerSlotInfo info = samplerSlot(slot);
    if (!load(track, deck)) return false;
    if (info.bpm > 0) send(EngineCommand::setGrid(deck, info.bpm, 0, 0));
    if (info.gate) return true;
    if (info.mode == SamplerPlayMode::loop && track->sampleRate() > 0)
        send(EngineCommand::perfRange(deck, uint8_t(DeckPerfKind::setLoop), 0,
                                      double(track->frames()) / track->sampleRate()));
    send(EngineCommand::deckOnly(CommandKind::playPause, deck));
    return true;
}

}  // namespace sorvane
