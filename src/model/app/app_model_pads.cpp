// The pad performer's side in the application: its engine, the requests its pads make (sampler
// loads, captures, the way back from a sample scratch) and the application functions of user pads.
#include <QCoreApplication>
#include <QPointer>

#include <chrono>

#include "audio/deck/deck_settings.h"
#include "audio/engine/mix_engine.h"
#include "model/app/app_model.h"
#include "model/app/sampler_keys.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace {

// The performer calls its handlers under its own lock: the work waits for the main thread.
void padWorkOnMain(QPointer<AppModel> model, std::function<void(AppModel&)> work) {
    if (!QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, work = std::move(work)] {
            if (model) work(*model);
        },
        Qt::QueuedConnection);
}

}  // namespace

void AppModel::installPadPerformer() {
    PadPerformer& pads = wave4_->pads();
    const std::weak_ptr<EnginePort> port(engine_);
    PadEngine e;
    e.send = [port](const EngineCommand& c) {
        auto p = port.lock();
        return p && p->send(c);
    };
    e.snapshot = [port](int deck) {
        auto p = port.lock();
        return p ? p->snapshot(deck) : DeckSnapshot{};
    };
    e.samplerState = [port] {
        auto p = port.lock();
        return p ? p->samplerState() : SamplerState{};
    };
    e.samplerSlot = [port](int slot) {
        auto p = port.lock();
        return p ? p->samplerSlot(slot) : SamplerSlotInfo{};
    };
    e.performanceState = [port](int deck) {
        auto p = port.lock();
        return p ? p->performanceState(deck) : DeckPerformanceState{};
    };
    e.sampleScratch = [port](int deck, int slot) {
        auto p = port.lock();
        auto engine = p ? p->mixEngine() : nullptr;
        return engine && engine->sampleScratch(deck, slot);
    };
    e.now = [clock = clock_] { return clock->now(); };
    e.deckCount = kDeckCount;
    pads.setEngine(std::move(e));

    QPointer<AppModel> self(this);
    pads.setRequestHandler([self](const PadPerformer::Request& r) {
        padWorkOnMain(self, [r](AppModel& m) { m.padRequest(r); });
    });
    pads.setAppFunctionHandler([self](const std::string& name, int deck, bool down) {
        padWorkOnMain(self, [name, deck, down](AppModel& m) {
            ControlRouter::AppAction a;
            a.kind = ControlRouter::AppAction::Kind::appCommand;
            a.name = name;
            a.deck = deck;
            a.down = down;
            a.floatValue = down ? 1 : 0;
            m.appCommand(a);
        });
    });
    pads.setLoopCaptureIfEmptySlot(SamplerKeys::loopCaptureIfEmpty(defaults_));
}

void AppModel::padRequest(const PadPerformer::Request& r) {
    using K = PadPerformer::Request::Kind;
    auto engine = engine_ ? engine_->mixEngine() : nullptr;
    switch (r.kind) {
    case K::loadSampler: {
        if (!selection_) return;
        for (const auto& t : tracks())
            if (t.url == *selection_) {
                samplerLoad(t, r.slot);
                return;
            }
        return;
    }
    case K::capture:
        if (engine && validDeck(r.deck)) captureDone(engine->capture(r.deck));
        return;
    case K::loopCaptureIntoSlot:
        if (engine && validDeck(r.deck)) captureDone(engine->capture(r.deck, std::nullopt, r.slot, false));
        return;
    case K::slicerCapture: {
        if (!engine || !validDeck(r.deck)) return;
        if (!engine->performanceState(r.deck).slicerOn) {
            captureDone(engine->capture(r.deck));
            return;
        }
        // The chosen bank's first half, else its second; a loaded half is never overwritten.
        const int bank = SamplerCaptureSettings::bank(defaults_);
        auto result = engine->capture(r.deck, std::nullopt, SamplerCaptureSettings::slicerTarget(bank, false), false);
        if (!result && result.error() == CaptureError::slotLoaded)
            result = engine->capture(r.deck, std::nullopt, SamplerCaptureSettings::slicerTarget(bank, true), false);
        captureDone(result);
        return;
    }
    case K::sampleScratch: {
        if (!validDeck(r.deck)) return;
        // A second scratch keeps the way back to the deck's own track, not to the first sample.
        if (scratchReturn_.count(r.deck)) return;
        const auto& own = decks()[size_t(r.deck - 1)].track;
        if (own) scratchReturn_[r.deck] = {*own, r.position};
        return;
    }
    case K::sampleScratchUnload: {
        auto it = scratchReturn_.find(r.deck);
        if (it == scratchReturn_.end()) return;
        const ScratchReturn back = it->second;
        scratchReturn_.erase(it);
        const int deck = r.deck;
        load(back.track, deck, false, std::nullopt, [deck, position = back.position](EnginePort& port) {
            port.send(EngineCommand::deckDouble(CommandKind::seek, deck, position));
        });
        return;
    }
    }
}

void AppModel::captureDone(const Result<std::vector<int>, CaptureError>& result) {
    if (!result) {
        switch (result.error()) {
        case CaptureError::notLoopOrSlicer: setNotice(ui("pads.capture.noLoop")); break;
        case CaptureError::noEmptySlots: setNotice(ui("pads.capture.noSlot")); break;
        case CaptureError::noTrack: setNotice(ui("pads.capture.noTrack")); break;
        case CaptureError::slotLoaded: setNotice(ui("pads.capture.slotLoaded")); break;
        }
        return;
    }
    auto engine = engine_ ? engine_->mixEngine() : nullptr;
    if (!engine) return;
    const auto folder = SamplerCaptureSettings::folder(defaults_).value_or(SamplerKeys::defaultCaptureFolder());
    const auto saves = engine->saveCaptures(*result, folder, std::chrono::system_clock::now());
    for (const auto& [slot, path] : saves.saved) keepSlot(slot);
    if (!saves.failed.empty()) {
        setNotice(ui("pads.capture.saveFailed", {saves.failed.front().second}));
        return;
    }
    setNotice(ui("pads.capture.done", {int64_t(result->front() + 1)}), NoticeTone::info);
}

}  // namespace sorvane
