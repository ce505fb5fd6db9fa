#pragma once
// What the application model reaches through seams, so tests can stand in for it: the clock, the
// executors of background work, the engine and the decoder.
#include <QObject>
#include <QThreadPool>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "audio/deck/track_buffer.h"
#include "audio/engine/engine_command.h"
#include "audio/engine/engine_settings.h"
#include "audio/deck/beat_map.h"
#include "audio/deck/deck_perf_state.h"
#include "audio/deck/deck_snapshot.h"
#include "audio/fx/fx_catalogue.h"
#include "audio/fx/slide_fx.h"
#include "audio/sampler/sampler_types.h"
#include "platform/result.h"

namespace sorvane {

class MixEngine;

// Time for the model: a monotonic clock and main-thread timers.
class ModelClock {
public:
    virtual ~ModelClock() = default;
    // Monotonic seconds.
    virtual double now() const = 0;
    // Seconds since 2001-01-01 UTC, for the stores' saving dates.
    virtual double wallSince2001() const = 0;
    // Runs `work` on the main thread after `seconds`, unless `context` is gone by then.
    virtual void after(double seconds, QObject* context, std::function<void()> work) = 0;
};

class SystemClock final : public ModelClock {
public:
    double now() const override;
    double wallSince2001() const override;
    void after(double seconds, QObject* context, std::function<void()> work) override;
};

// Runs background work.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> task) = 0;
    // Work of a higher priority starts before waiting work of a lower one; executors without an
    // order of their own run it as any other.
    virtual void postWithPriority(std::function<void()> task, int priority) {
        (void)priority;
        post(std::move(task));
    }
};

// A pool of its own (not the global one), so loads and analyses never wait behind each other.
class PoolExecutor final : public Executor {
public:
    explicit PoolExecutor(int maxThreads);
    ~PoolExecutor() override;  // waits for the running tasks
    void post(std::function<void()> task) override;
    void postWithPriority(std::function<void()> task, int priority) override;
    void waitForDone() { pool_.waitForDone(); }

private:
    QThreadPool pool_;
};

// Lets go of a large shared value on a thread of its own: the last reference to a replaced track
// list or library store of 100,000 tracks takes tens of milliseconds to free.
void releaseLater(std::shared_ptr<const void> value);

// Published values replaced during this turn of the event loop: a caller may still hold a
// reference into one, so they live until the next turn, then go to `releaseLater`.
class ReplacedValues {
public:
    explicit ReplacedValues(QObject* owner) : owner_(owner) {}
    void keep(std::shared_ptr<const void> value);

private:
    QObject* owner_;
    std::vector<std::shared_ptr<const void>> held_;
};

// The model's view of the mixing engine. Any thread may send; readers copy published state.
class EnginePort {
public:
    virtual ~EnginePort() = default;
    virtual double sampleRate() const = 0;
    virtual int deckCount() const = 0;
    virtual bool send(const EngineCommand& command) = 0;
    virtual bool load(const Ref<TrackBuffer>& track, int deck) = 0;
    virtual bool unload(int deck) = 0;
    virtual bool setBeatMap(const Ref<BeatMap>& map, int deck) = 0;
    virtual DeckSnapshot snapshot(int deck) const = 0;
    virtual float masterPeak() const = 0;
    virtual SmartFaderSettings smartFaderSettings() const = 0;
    // A beat effect unit's published state (unit 1 or 2); the real engine's, else the default.
    virtual FxState fxState(int unit) const;
    // A deck's published performance-pad state; the real engine's, else the default.
    virtual DeckPerformanceState performanceState(int deck) const;
    // A slide effect unit's published state (unit 1 or 2); the real engine's, else the default.
    virtual SlideFxState slideFxState(int unit) const;
    // The sampler's slots (0 ... 63; others are ignored): the real engine's registers and
    // commands; without a real engine nothing loads and every slot reads empty.
    virtual SamplerSend samplerLoad(const Ref<TrackBuffer>& track, int slot, const SamplerSlotInfo& info);
    virtual SamplerSend samplerUnload(int slot);
    virtual SamplerSlotInfo samplerSlot(int slot) const;
    virtual SamplerState samplerState() const;
    virtual void collectGarbage() = 0;
    // The real engine the audio output renders, when there is one.
    virtual std::shared_ptr<MixEngine> mixEngine() const = 0;
};

class MixEnginePort : public EnginePort {
public:
    explicit MixEnginePort(std::shared_ptr<MixEngine> engine);
    double sampleRate() const override;
    int deckCount() const override;
    bool send(const EngineCommand& command) override;
    bool load(const Ref<TrackBuffer>& track, int deck) override;
    bool unload(int deck) override;
    bool setBeatMap(const Ref<BeatMap>& map, int deck) override;
    DeckSnapshot snapshot(int deck) const override;
    float masterPeak() const override;
    SmartFaderSettings smartFaderSettings() const override;
    void collectGarbage() override;
    std::shared_ptr<MixEngine> mixEngine() const override { return engine_; }

private:
    std::shared_ptr<MixEngine> engine_;
};

// Decodes a whole file to stereo float at a rate.
using TrackDecoder = std::function<Result<Ref<TrackBuffer>, TrackLoadError>(const std::filesystem::path&, double)>;
TrackDecoder fileDecoder();

}  // namespace sorvane
