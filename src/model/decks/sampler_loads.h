#pragma once
// Loads files into sampler slots: each load decodes on the load executor and hands its buffer to
// the engine only while it is still the slot's latest choice. Every load or unload of a slot
// takes a new ticket for it, so a decode that finishes after a newer choice (another file, or
// the slot emptied) drops its audio instead of overwriting that choice. Loads into different
// slots run side by side and fill their slots in whatever order their decoding ends.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "audio/sampler/sampler_types.h"
#include "model/app/model_seams.h"
#include "model/decks/load_failure.h"

namespace sorvane {

class SamplerSlotLoads {
public:
    using ToMain = std::function<void(std::function<void()>)>;

    // `toMain` carries a step back to the main thread.
    SamplerSlotLoads(EnginePort& engine, Executor& pool, TrackDecoder decode, ToMain toMain);

    // Main thread. Slots outside 0 ... 63 are ignored.
    void load(const std::filesystem::path& file, int slot, SamplerSlotInfo info);
    void unload(int slot);
    uint64_t ticket(int slot) const;

    // Main thread: a slot the engine now holds (loaded or emptied), and a load of a current
    // choice that could not be decoded (with the slot's title).
    std::function<void(int slot)> onKept;
    std::function<void(int slot, const std::string& title, const LoadFailure& why)> onFailed;

private:
    void finish(int slot, uint64_t ticket, const SamplerSlotInfo& info, const std::filesystem::path& file,
                Result<Ref<TrackBuffer>, TrackLoadError> decoded);

    EnginePort& engine_;
    Executor& pool_;
    TrackDecoder decode_;
    ToMain toMain_;
    mutable std::mutex lock_;  // held while a current load is handed to the engine
    std::array<uint64_t, SamplerSizes::slotCount> tickets_{};
};

}  // namespace sorvane
