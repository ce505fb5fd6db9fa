#include "model/app/model_seams.h"

#include <QPointer>
#include <QTimer>

#include <chrono>

#include "audio/engine/mix_engine.h"

namespace sorvane {

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wallSince2001() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

void SystemClock::after(double seconds, QObject* context, std::function<void()> work) {
    const double ms = std::clamp(seconds * 1000.0, 0.0, 86400000.0);
    QTimer::singleShot(int(ms), context, std::move(work));
}

PoolExecutor::PoolExecutor(int maxThreads) { pool_.setMaxThreadCount(std::max(maxThreads, 1)); }

PoolExecutor::~PoolExecutor() { pool_.waitForDone(); }

void PoolExecutor::post(std::function<void()> task) { pool_.start(std::move(task)); }

void PoolExecutor::postWithPriority(std::function<void()> task, int priority) {
    pool_.start(std::move(task), priority);
}

void releaseLater(std::shared_ptr<const void> value) {
    if (!value) return;
    static PoolExecutor releaser(1);
    releaser.post([value = std::move(value)]() mutable { value.reset(); });
}

void ReplacedValues::keep(std::shared_ptr<const void> value) {
    if (held_.empty()) {
        QMetaObject::invokeMethod(
            owner_,
            [this] {
                for (auto& v : held_) releaseLater(std::move(v));
                held_.clear();
            },
            Qt::QueuedConnection);
    }
    held_.push_back(std::move(value));
}

MixEnginePort::MixEnginePort(std::shared_ptr<MixEngine> engine) : engine_(std::move(engine)) {}
double MixEnginePort::sampleRate() const { return engine_->sampleRate(); }
int MixEnginePort::deckCount() const { return engine_->deckCount(); }
bool MixEnginePort::send(const EngineCommand& command) { return engine_->send(command); }
bool MixEnginePort::load(const Ref<TrackBuffer>& track, int deck) { return engine_->load(track, deck); }
bool MixEnginePort::unload(int deck) { return engine_->unload(deck); }
bool MixEnginePort::setBeatMap(const Ref<BeatMap>& map, int deck) { return engine_->setBeatMap(map, deck); }
DeckSnapshot MixEnginePort::snapshot(int deck) const { return engine_->snapshot(deck); }
float MixEnginePort::masterPeak() const { return engine_->masterPeak(); }
SmartFaderSettings MixEnginePort::smartFaderSettings() const { return engine_->smartFaderSettings(); }
void MixEnginePort::collectGarbage() { engine_->collectGarbage(); }

SamplerSend EnginePort::samplerLoad(const Ref<TrackBuffer>& track, int slot, const SamplerSlotInfo& info) {
    if (auto e = mixEngine()) return e->samplerLoad(track, slot, info);
    return SamplerSend::ignored;
}

SamplerSend EnginePort::samplerUnload(int slot) {
    if (auto e = mixEngine()) return e->samplerUnload(slot);
    return SamplerSend::ignored;
}

SamplerSlotInfo EnginePort::samplerSlot(int slot) const {
    auto e = mixEngine();
    return e ? e->samplerSlot(slot) : SamplerSlotInfo();
}

SamplerState EnginePort::samplerState() const {
    auto e = mixEngine();
    return e ? e->samplerState() : SamplerState();
}

FxState EnginePort::fxState(int unit) const {
    const auto engine = mixEngine();
    return engine && (unit == 1 || unit == 2) ? engine->fxState(unit) : FxState{};
}

DeckPerformanceState EnginePort::performanceState(int deck) const {
    const auto engine = mixEngine();
    return engine ? engine->performanceState(deck) : DeckPerformanceState{};
}

SlideFxState EnginePort::slideFxState(int unit) const {
    const auto engine = mixEngine();
    return engine && (unit == 1 || unit == 2) ? engine->slideFxState(unit) : SlideFxState{};
}

TrackDecoder fileDecoder() {
    return [](const std::filesystem::path& url, double rate) { return TrackBuffer::load(url, rate); };
}

}  // namespace sorvane
