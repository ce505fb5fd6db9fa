#include "model/decks/sampler_loads.h"

namespace sorvane {

namespace {
bool validSlot(int slot) { return slot >= 0 && slot < SamplerSizes::slotCount; }
}  // namespace

SamplerSlotLoads::SamplerSlotLoads(EnginePort& engine, Executor& pool, TrackDecoder decode, ToMain toMain)
    : engine_(engine), pool_(pool), decode_(std::move(decode)), toMain_(std::move(toMain)) {
    if (!decode_) decode_ = fileDecoder();
}

uint64_t SamplerSlotLoads::ticket(int slot) const {
    if (!validSlot(slot)) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    return tickets_[size_t(slot)];
}

void SamplerSlotLoads::load(const std::filesystem::path& file, int slot, SamplerSlotInfo info) {
    if (!validSlot(slot)) return;
    uint64_t t;
    {
        std::lock_guard<std::mutex> guard(lock_);
        t = ++tickets_[size_t(slot)];
    }
    const double rate = engine_.sampleRate();
    pool_.post([this, file, slot, t, info = std::move(info), rate, decode = decode_] {
        finish(slot, t, info, file, decode(file, rate));
    });
}

void SamplerSlotLoads::unload(int slot) {
    if (!validSlot(slot)) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++tickets_[size_t(slot)];
        engine_.samplerUnload(slot);
    }
    if (onKept) onKept(slot);
}

void SamplerSlotLoads::finish(int slot, uint64_t t, const SamplerSlotInfo& info, const std::filesystem::path& file,
                              Result<Ref<TrackBuffer>, TrackLoadError> decoded) {
    bool busy = false;
    {
        // Held while the load goes to the engine, so a newer choice cannot slip in between the
        // check and the load and then be overwritten by it.
        std::lock_guard<std::mutex> guard(lock_);
        if (t != tickets_[size_t(slot)]) return;  // a newer choice won: the audio is dropped here
        if (decoded) busy = engine_.samplerLoad(decoded.value(), slot, info) == SamplerSend::busy;
    }
    if (busy) {
        // The engine took nothing and its registers kept the slot as it was: say so.
        toMain_([this, slot, title = info.title] {
            LoadFailure why;
            why.why = LoadFailure::Why::busy;
            if (onFailed) onFailed(slot, title, why);
        });
    } else if (decoded) {
        toMain_([this, slot] {
            if (onKept) onKept(slot);
        });
    } else {
        auto why = std::make_shared<const LoadFailure>(LoadFailure::of(file, decoded.error()));
        toMain_([this, slot, title = info.title, why] {
            if (onFailed) onFailed(slot, title, *why);
        });
    }
}

}  // namespace sorvane
