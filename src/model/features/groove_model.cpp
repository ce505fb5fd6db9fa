#include "model/features/groove_model.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

#include "audio/deck/stem_set.h"
#include "audio/engine/mix_engine.h"
#include "audio/sampler/groove_factory.h"
#include "model/app/ui_text.h"
#include "platform/log.h"
#include "platform/strings.h"

namespace sorvane {

namespace {
int grooveKey(int deck, int slot) { return deck * 16 + slot; }
}  // namespace

GrooveModel::GrooveModel(std::filesystem::path folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {
    GrooveSettingsRecord::Loaded loaded;
    // An unusable file is moved aside here, before any save could overwrite it.
    record_ = GrooveSettingsRecord::load(folder_, &loaded);
    using S = GrooveSettingsRecord::Loaded::Status;
    if (loaded.status == S::keptAside) {
        problem_ = ui("groove.file.keptAside", {loaded.detail});
        log::error("groove", "unusable settings kept as " + loaded.detail);
    } else if (loaded.status == S::unreadable) {
        problem_ = ui("groove.file.unreadable", {loaded.detail});
        log::error("groove", "unusable settings could not be moved aside: " + loaded.detail);
        // The user's file stays where it is: nothing is written over it in this run.
        writable_ = false;
    }
    settings_.enabled = record_.enabled;
    settings_.shown = record_.shown;
    settings_.loadLock = record_.loadLock;
    settings_.captureSource = record_.captureSource;
    settings_.captureLength = record_.captureLength;
    settings_.captureFolder = record_.captureFolder;
    settings_.decks = record_.decks;
}

GrooveModel::~GrooveModel() {
    stop_->store(true);
    if (desk_) {
        desk_->setListener(nullptr);
        desk_->setCapture(nullptr, nullptr);
    }
    pool_.waitForDone();
}

void GrooveModel::setShown(bool shown) {
    settings_.shown = shown;
    save();
    emit changed();
}

void GrooveModel::attach(std::shared_ptr<GrooveDesk> desk) {
    desk_ = std::move(desk);
    if (!desk_) return;
    desk_->setEnabled(settings_.enabled);
    desk_->setLength(settings_.captureLength);
    desk_->setPreferences(settings_.loadLock, settings_.captureSource == "original" ? GrooveDesk::Source::original
                                                                                     : GrooveDesk::Source::drums);
}

std::optional<QString> GrooveModel::takeProblem() { return std::exchange(problem_, std::nullopt); }

bool GrooveModel::save() {
    if (!writable_) return false;
    GrooveSettingsRecord r = record_;
    r.enabled = settings_.enabled;
    r.shown = settings_.shown;
    r.loadLock = settings_.loadLock;
    r.captureSource = settings_.captureSource;
    r.captureLength = settings_.captureLength;
    r.captureFolder = settings_.captureFolder;
    r.decks = settings_.decks;
    if (auto saved = r.save(folder_); !saved) {
        problem_ = ui("groove.file.saveFailed", {saved.error().message});
        log::error("groove", "settings not saved: " + saved.error().message);
        emit problemRaised();
        return false;
    }
    record_ = std::move(r);
    return true;
}

}  // namespace sorvane

namespace sorvane {

namespace {
GrooveDesk::Refusal grooveDeskRefusal(DrumCapture::Refusal r) {
    switch (r) {
    case DrumCapture::Refusal::noTrack: return GrooveDesk::Refusal::noTrack;
    case DrumCapture::Refusal::noGrid: return GrooveDesk::Refusal::noGrid;
    case DrumCapture::Refusal::noStems: return GrooveDesk::Refusal::noStems;
    case DrumCapture::Refusal::stemsNotReady: return GrooveDesk::Refusal::stemsNotReady;
    case DrumCapture::Refusal::tooShort: return GrooveDesk::Refusal::tooShort;
    }
    return GrooveDesk::Refusal::noTrack;
}
DrumCapture::Refusal grooveCaptureRefusal(GrooveDesk::Refusal r) {
    switch (r) {
    case GrooveDesk::Refusal::noTrack: return DrumCapture::Refusal::noTrack;
    case GrooveDesk::Refusal::noGrid: return DrumCapture::Refusal::noGrid;
    case GrooveDesk::Refusal::noStems: return DrumCapture::Refusal::noStems;
    case GrooveDesk::Refusal::stemsNotReady: return DrumCapture::Refusal::stemsNotReady;
    case GrooveDesk::Refusal::tooShort: return DrumCapture::Refusal::tooShort;
    }
    return DrumCapture::Refusal::noTrack;
}

// Captures made on the desk's thread wait here for the main side.
struct GrooveCaptureBox {
    std::mutex lock;
    std::map<int, Ref<DrumLoop>> loops;  // deck × 16 + slot
};
}  // namespace

std::string GrooveModel::reason(DrumLoop::Refusal r) {
    switch (r) {
    case DrumLoop::Refusal::noGrid: return L("groove.reason.noGrid");
    case DrumLoop::Refusal::tooShort: return L("groove.reason.tooShort");
    default: return L("groove.reason.bad");
    }
}

std::string GrooveModel::reason(DrumCapture::Refusal r) {
    switch (r) {
    case DrumCapture::Refusal::noTrack: return L("groove.reason.noTrack");
    case DrumCapture::Refusal::noGrid: return L("groove.reason.noGrid");
    case DrumCapture::Refusal::noStems: return L("groove.reason.noStems");
    case DrumCapture::Refusal::stemsNotReady: return L("groove.reason.stemsNotReady");
    case DrumCapture::Refusal::tooShort: return L("groove.reason.tooShort");
    }
    return L("groove.reason.unreadable");
}

std::filesystem::path GrooveModel::captureFolder() const {
    if (settings_.captureFolder) return *settings_.captureFolder;
    return folder_ / "Captures";
}

void GrooveModel::setNotice(std::string text) {
    notice_ = std::move(text);
    emit changed();
}

void GrooveModel::clearNotice() {
    if (!notice_) return;
    notice_.reset();
    emit changed();
}

uint64_t GrooveModel::nextGeneration(int deck, int slot) {
    generations_[size_t(deck - 1)][size_t(slot)] = ++lastGeneration_;
    return lastGeneration_;
}

bool GrooveModel::current(int deck, int slot, uint64_t generation) const {
    return generations_[size_t(deck - 1)][size_t(slot)] == generation;
}

void GrooveModel::applyPreferences() {
    if (!desk_) return;
    desk_->setPreferences(settings_.loadLock, settings_.captureSource == "original" ? GrooveDesk::Source::original
                                                                                    : GrooveDesk::Source::drums);
}

void GrooveModel::setCaptureSource(const std::string& source) {
    settings_.captureSource = source == "original" ? "original" : "drums";
    applyPreferences();
    save();
    emit changed();
}

void GrooveModel::send(int deck, const GrooveControl& control) {
    if (engine_) engine_->sendGroove(deck, control);
}

void GrooveModel::waitForWork() {
    // An answer may start more work (a capture's file is written after the capture is taken).
    for (int round = 0; round < 4; ++round) {
        pool_.waitForDone();
        QCoreApplication::sendPostedEvents(this);
    }
}

void GrooveModel::attachEngine(std::shared_ptr<MixEngine> engine, StemsFor stems, BeatTimes beatTimes,
                               Decoder decode) {
    engine_ = std::move(engine);
    stems_ = std::move(stems);
    beatTimes_ = std::move(beatTimes);
    decode_ = std::move(decode);
    // Decoding stored slots at start runs two at a time, never all 32 at once.
    pool_.setMaxThreadCount(2);
    if (!engine_) return;
    if (desk_) {
        auto box = std::make_shared<GrooveCaptureBox>();
        std::weak_ptr<MixEngine> weakEngine = engine_;
        StemsFor stemsFor = stems_;
        desk_->setCapture(
            [weakEngine, stemsFor, box](const GrooveDesk::CaptureRequest& r) {
                using Answer = std::optional<std::optional<GrooveDesk::Refusal>>;
                auto engine = weakEngine.lock();
                if (!engine) return Answer(std::in_place, std::nullopt);
                const Ref<StemSet> stems = stemsFor ? stemsFor(r.fromDeck) : nullptr;
                auto loop = engine->captureDrumLoop(
                    r.fromDeck, r.beats,
                    r.source == GrooveDesk::Source::original ? DrumCapture::Source::original : DrumCapture::Source::drums,
                    stems.get());
                if (!loop) return Answer(std::in_place, grooveDeskRefusal(loop.error()));
                if (!engine->loadDrumLoop(*loop, r.deck, r.slot, r.loadLock)) return Answer(std::in_place, std::nullopt);
                std::lock_guard g(box->lock);
                box->loops[grooveKey(r.deck, r.slot)] = *loop;
                return Answer();
            },
            [weakEngine](int deck, int slot) {
                auto engine = weakEngine.lock();
                return engine && slot >= 0 && slot < slotCount && engine->grooveState(deck).slotStates[size_t(slot)].on();
            });
        QPointer<GrooveModel> self(this);
        desk_->setListener([self, box](const GrooveDesk::Event& e) {
            Ref<DrumLoop> loop;
            if (e.kind == GrooveDesk::Event::Kind::captured) {
                std::lock_guard g(box->lock);
                if (auto it = box->loops.find(grooveKey(e.deck, e.slot)); it != box->loops.end()) {
                    loop = std::move(it->second);
                    box->loops.erase(it);
                }
            }
            if (!self) return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, e, loop] {
                    if (!self) return;
                    if (loop) {
                        std::lock_guard g(self->capturedLock_);
                        self->captured_[grooveKey(e.deck, e.slot)] = {loop, 0};
                    }
                    self->handle(e);
                },
                Qt::QueuedConnection);
        });
    }
    for (int d = 1; d <= deckCount && d <= engine_->deckCount(); ++d) {
        const DeckRecord& r = settings_.decks[size_t(d - 1)];
        engine_->sendGroove(d, GrooveControl::mode(r.multi));
        engine_->sendGroove(d, GrooveControl::bank(r.bank));
        engine_->sendGroove(d, GrooveControl::deckGain(r.deckGain));
        for (int s = 0; s < slotCount; ++s)
            if (const auto& record = r.slotRecords[size_t(s)]) reload(*record, d, s);
    }
}

void GrooveModel::handle(const GrooveDesk::Event& e) {
    using K = GrooveDesk::Event::Kind;
    if (e.kind == K::refusedLock) {
        setNotice(L("groove.refused.lock"));
        return;
    }
    if (e.kind == K::refusedCapture) {
        setNotice(L("groove.refused.capture",
                    {e.refusal ? reason(grooveCaptureRefusal(*e.refusal)) : L("groove.reason.unreadable")}));
        return;
    }
    Ref<DrumLoop> loop;
    {
        std::lock_guard g(capturedLock_);
        if (auto it = captured_.find(grooveKey(e.deck, e.slot)); it != captured_.end()) {
            loop = std::move(it->second.loop);
            captured_.erase(it);
        }
    }
    if (!loop || e.deck < 1 || e.deck > deckCount || e.slot < 0 || e.slot >= slotCount) return;
    // The capture is the slot's newest request: a file still decoding for it is dropped.
    const uint64_t generation = nextGeneration(e.deck, e.slot);
    loops_[loop->id()] = loop;
    loadingIDs_.insert(loop->id());
    notice_.reset();
    SlotRecord record;
    record.title = loop->title();
    const auto frames = loop->beatFrames();
    for (size_t k = 0; k + 1 < frames.size(); ++k) record.beats.push_back(frames[k] / loop->sampleRate());
    record.gain = states_[size_t(e.deck - 1)].slotStates[size_t(e.slot)].gain;
    const auto folder = captureFolder();
    const auto source = e.source == GrooveDesk::Source::original ? DrumCapture::Source::original : DrumCapture::Source::drums;
    QPointer<GrooveModel> self(this);
    const int deck = e.deck, slot = e.slot;
    emit changed();
    pool_.start([self, loop, record, folder, source, deck, slot, generation] {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::optional<std::filesystem::path> written = DrumCapture::freeURL(folder, loop->title(), source);
        if (written && !DrumCapture::write(*loop, *written)) {
            std::filesystem::remove(*written, ec);  // the claimed name, left empty
            written.reset();
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, loop, record, written, deck, slot, generation] {
                if (!self) return;
                self->loadingIDs_.erase(loop->id());
                if (!written) self->setNotice(L("groove.capture.notSaved"));
                if (!self->current(deck, slot, generation)) return;
                SlotRecord r = record;
                if (written) r.path = written->string();
                self->settings_.decks[size_t(deck - 1)].slotRecords[size_t(slot)] = r;
                self->save();
                emit self->changed();
            },
            Qt::QueuedConnection);
    });
}

void GrooveModel::load(const std::filesystem::path& file, int deck, int slot) {
    if (!engine_ || deck < 1 || deck > deckCount || slot < 0 || slot >= slotCount) return;
    if (settings_.loadLock && engine_->grooveState(deck).slotStates[size_t(slot)].on()) {
        setNotice(L("groove.refused.lock"));
        return;
    }
    const uint64_t generation = nextGeneration(deck, slot);
    loading_.insert(grooveKey(deck, slot));
    emit changed();
    QPointer<GrooveModel> self(this);
    const double rate = engine_->sampleRate();
    const float gain = states_[size_t(deck - 1)].slotStates[size_t(slot)].gain;
    pool_.start([self, file, deck, slot, generation, rate, gain, decode = decode_, beatTimes = beatTimes_] {
        Result<Ref<DrumLoop>, DrumLoop::Refusal> made = fail(DrumLoop::Refusal::noGrid);
        std::optional<std::string> unreadable;
        std::vector<double> beats;
        const Ref<TrackBuffer> track = decode ? decode(file, rate) : nullptr;
        if (!track) {
            unreadable = L("groove.reason.unreadable");
        } else {
            auto times = beatTimes ? beatTimes(file, track->duration()) : std::nullopt;
            if (times) {
                beats = *times;
                made = DrumLoop::make(*track, beats);
            }
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, file, deck, slot, generation, gain, made = std::move(made), unreadable, beats] {
                if (!self || !self->current(deck, slot, generation)) return;  // a newer request owns the slot
                self->loading_.erase(grooveKey(deck, slot));
                if (unreadable || !made) {
                    self->setNotice(L("groove.refused.load", {file.stem().string(), unreadable ? *unreadable : reason(made.error())}));
                    return;
                }
                SlotRecord record;
                record.path = file.string();
                record.title = made.value()->title();
                record.beats = beats;
                record.gain = gain;
                self->put(made.value(), record, deck, slot);
            },
            Qt::QueuedConnection);
    });
}

void GrooveModel::reload(const SlotRecord& record, int deck, int slot) {
    const uint64_t generation = nextGeneration(deck, slot);
    QPointer<GrooveModel> self(this);
    const double rate = engine_->sampleRate();
    pool_.start([self, record, deck, slot, generation, rate, decode = decode_] {
        Ref<DrumLoop> loop;
        if (record.factory) {
            if (const auto f = GrooveFactory::loop(*record.factory)) {
                const auto audio = GrooveFactory::render(*f, rate);
                const auto table = GrooveFactory::beatTable(*f, rate, int64_t(audio.left.size()));
                loop = DrumLoop::build(f->title, std::nullopt, rate, audio.left, audio.right, table);
            }
        } else if (record.path) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(*record.path, ec) && decode)
                if (const Ref<TrackBuffer> track = decode(*record.path, rate))
                    if (auto made = DrumLoop::make(*track, record.beats)) loop = *made;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, record, deck, slot, generation, loop] {
                if (!self || !self->current(deck, slot, generation)) return;
                if (loop) {
                    self->put(loop, record, deck, slot);
                    return;
                }
                self->settings_.decks[size_t(deck - 1)].slotRecords[size_t(slot)].reset();
                self->save();
                self->setNotice(L("groove.missing", {record.title}));
            },
            Qt::QueuedConnection);
    });
}

void GrooveModel::put(const Ref<DrumLoop>& loop, const SlotRecord& record, int deck, int slot) {
    if (!engine_) return;
    if (!engine_->loadDrumLoop(loop, deck, slot, false)) {
        setNotice(L("groove.refused.busy"));
        return;
    }
    engine_->sendGroove(deck, GrooveControl::slotGain(slot, record.gain));
    loops_[loop->id()] = loop;
    loadingIDs_.insert(loop->id());
    settings_.decks[size_t(deck - 1)].slotRecords[size_t(slot)] = record;
    save();
    emit changed();
}

void GrooveModel::tick() {
    if (!engine_ || !desk_) return;
    std::array<GrooveState, deckCount> now = states_;
    for (int d = 1; d <= deckCount && d <= engine_->deckCount(); ++d) {
        GrooveState s = engine_->grooveState(d);
        // Moving values stay out, so the list changes only when something happens.
        for (GrooveSlotState& slot : s.slotStates) slot.phase = 0, slot.peak = 0;
        now[size_t(d - 1)] = s;
    }
    bool changedAny = false;
    if (now != states_) {
        noteDeckChanges(now);
        states_ = now;
        changedAny = true;
    }
    const GrooveDesk::State desk = desk_->state();
    if (desk.armedDeck != armedDeck_ || desk.length != captureLengthShown_) {
        armedDeck_ = desk.armedDeck;
        captureLengthShown_ = desk.length;
        changedAny = true;
    }
    if (desk.length != settings_.captureLength) {
        settings_.captureLength = desk.length;
        save();
    }
    if (changedAny) emit changed();
}

void GrooveModel::noteDeckChanges(const std::array<GrooveState, deckCount>& now) {
    bool stored = false;
    for (size_t u = 0; u < size_t(deckCount); ++u) {
        DeckRecord r = settings_.decks[u];
        for (size_t j = 0; j < size_t(slotCount); ++j) {
            if (!r.slotRecords[j]) continue;
            if (now[u].slotStates[j].loopID == 0 && states_[u].slotStates[j].loopID != 0) r.slotRecords[j].reset();  // ejected
            else r.slotRecords[j]->gain = now[u].slotStates[j].gain;
        }
        r.bank = now[u].bank;
        r.multi = now[u].multi;
        r.deckGain = now[u].deckGain;
        if (!(r == settings_.decks[u])) {
            settings_.decks[u] = r;
            stored = true;
        }
    }
    if (stored) save();
    std::set<uint64_t> held;
    for (const GrooveState& s : now)
        for (const GrooveSlotState& slot : s.slotStates)
            if (slot.loopID) held.insert(slot.loopID);
    for (uint64_t id : held) loadingIDs_.erase(id);
    std::erase_if(loops_, [&](const auto& e) { return !held.count(e.first) && !loadingIDs_.count(e.first); });
}

}  // namespace sorvane
