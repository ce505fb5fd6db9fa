// The controller: finding and connecting it, the watchdog that follows the audio device and the
// controller, the application actions the router hands over, and the unit settings.
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <set>

#include "midi/controller_session.h"
#include "midi/midi_hub.h"
#include "midi/midi_out_paced_sender.h"
#include "control/router/midi_learn.h"
#include "control/router/model_traits.h"
#include "control/router/profile_library.h"
#include "model/app/app_model.h"
#include "model/app/app17_model.h"
#include "model/app/app_model_controller.h"
#include "model/app/ui_text.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

// Runs `work` on the main thread while the model exists. The application object is the context,
// so a model going away on the main thread meanwhile is seen by the guard, never touched.
void onMainThread(QPointer<AppModel> model, std::function<void(AppModel&)> work) {
    if (!QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, work = std::move(work)] {
            if (model) work(*model);
        },
        Qt::QueuedConnection);
}

// Unreachable probes in a row before MIDI counts as gone, and the pace of the probes after that.
constexpr int kMidiFailuresForLoss = 3;
constexpr double kMidiReprobeSeconds = 30;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction pieces

void AppModel::ControllerSet::stop() {
    if (midiOut) midiOut->stop();
    if (session) session->stop();
}

MIDIHub* AppModel::hub() const { return controller_ ? controller_->hub.get() : nullptr; }
ControllerSession* AppModel::session() const { return controller_ ? controller_->session.get() : nullptr; }

// The mixer panel's switch is the recording-and-panels model's; the deck area follows it.
bool AppModel::mixerShown() const { return vovi7_.mixerShown(); }

void AppModel::setMixerShown(bool shown) {
    vovi7_.setMixerShown(shown);
    emit changed();
}

void AppModel::setControllerConnected(bool connected) {
    if (connected == controllerConnected_) return;
    controllerConnected_ = connected;
    // The controller's name takes part in the mono split rules and the microphone's lock.
    refreshMonoSplit();
    applyMicLowLatency();
}

// ---------------------------------------------------------------------------------------------
// Finding and connecting

std::filesystem::path AppModel::profileDirectory() const {
    if (seams_.profileDirectory) return *seams_.profileDirectory;
    // Shipped with the application, found from where it is installed, never the working folder.
    return ProfileLibrary::defaultBundledDirectory();
}

ProfileLibrary AppModel::profileLibrary() const {
    return ProfileLibrary(profileDirectory(),
                          seams_.cratelineMappings ? *seams_.cratelineMappings : ProfileLibrary::defaultCratelineDirectory());
}

std::optional<AppModel::FoundController> AppModel::findController(MidiBackend& midi, const ProfileLibrary& profiles) {
    for (const auto& e : MIDIHub::endpoints(midi)) {
        if (!e.isSource) continue;
        if (auto p = profiles.profile(e.name)) return FoundController{e.name, *p};
    }
    return std::nullopt;
}

std::shared_ptr<ControlRouter> AppModel::makeRouter(const ControllerProfile& profile) {
    RouterEngine engine;
    std::weak_ptr<EnginePort> port = engine_;
    engine.send = [port](const EngineCommand& c) {
        auto e = port.lock();
        return e && e->send(c);
    };
    engine.snapshot = [port](int deck) {
        auto e = port.lock();
        return e ? e->snapshot(deck) : DeckSnapshot{};
    };
    QPointer<AppModel> self(this);
    // The router calls this on the MIDI thread after releasing its lock; the model sees the
    // action only on the main thread.
    auto router = std::make_shared<ControlRouter>(profile, std::move(engine), [self](ControlRouter::AppAction a) {
        onMainThread(self, [a = std::move(a)](AppModel& m) { m.handle(a); });
    });
    // The screen, the keyboard and every router share one set of desks.
    router->setGridDesk(gridDesk());
    router->setSearchRange(searchRange_);
    router->setGroove(grooveDesk());
    // Tap tempo counts on the model's steady clock.
    router->setClock([clock = clock_] { return clock->now(); });
    return router;
}

namespace {
DeskEngine deskEngine(const std::shared_ptr<EnginePort>& engine) {
    DeskEngine d;
    std::weak_ptr<EnginePort> port = engine;
    d.send = [port](const EngineCommand& c) {
        auto e = port.lock();
        return e && e->send(c);
    };
    d.snapshot = [port](int deck) {
        auto e = port.lock();
        return e ? e->snapshot(deck) : DeckSnapshot{};
    };
    d.setBeatMap = [port](const Ref<BeatMap>& map, int deck) {
        auto e = port.lock();
        return e && e->setBeatMap(map, deck);
    };
    d.deckCount = engine ? engine->deckCount() : kDeckCount;
    return d;
}
}  // namespace

void AppModel::repeatHeldFunctions() {
    const DeskEngine engine = deskEngine(engine_);
    const double now = clock_->now();
    heldSearch_.tick(now, engine);
    for (const auto& [name, deck] : heldFunctions_) AppFunctions::repeatHeld(name, deck, engine, heldSearch_, now);
}

const std::shared_ptr<GridEditDesk>& AppModel::gridDesk() {
    if (!gridDesk_) gridDesk_ = std::make_shared<GridEditDesk>(deskEngine(engine_));
    return gridDesk_;
}

const std::shared_ptr<GrooveDesk>& AppModel::grooveDesk() {
    if (!grooveDesk_) grooveDesk_ = std::make_shared<GrooveDesk>(engine_ ? engine_->deckCount() : kDeckCount);
    return grooveDesk_;
}

AppModel::PreparedHub AppModel::prepareHub(MidiBackend& midi, ControllerInputSwitch* input,
                                           const ProfileLibrary& profiles, const std::string& name,
                                           QPointer<AppModel> self) {
    PreparedHub p;
    p.claims = sameUnit(profiles.bundledProfiles(), name);
    p.box = std::make_shared<SessionBox>();
    auto made = MIDIHub::make(
        midi, [input](const MIDIEvent& e) { input->handle(e); },
        [box = p.box, name, self](const std::string& source, const std::vector<uint8_t>& bytes) {
            if (source != name) return;
            auto session = box->get();
            if (!session || !session->receive(bytes)) return;
            onMainThread(self, [bytes](AppModel& m) { m.controllerReplied(bytes); });
        });
    if (!made) {
        p.failure = made.error();
        return p;
    }
    p.hub = std::shared_ptr<MIDIHub>(std::move(made.value()));
    if (auto r = p.hub->connectAllSources(); !r) {
        p.failure = r.error();
        p.hub.reset();
    }
    return p;
}

void AppModel::connectController(const std::optional<FoundController>& found) {
    if (!found) {
        connectPrepared(found, {});
        return;
    }
    connectPrepared(found, prepareHub(*midi_, midiSwitch_.get(), profileLibrary(), found->name, this));
}

void AppModel::connectPrepared(const std::optional<FoundController>& found, PreparedHub prepared) {
    if (!found) {
        controllerStatus_ = ui("status.controller.none");
        emit changed();
        return;
    }
    // The first controller of a run hides the mixer panel once.
    if (!autoHidMixer_) {
        autoHidMixer_ = true;
        setMixerShown(false);
    }
    const std::string name = found->name;
    // A saved MIDI-learn mapping drives the router; the status line, the usage report and the jog
    // resolution keep the found profile's values.
    const std::optional<MidiLearnMapping> learnt = MidiLearnStore::saved(found->profile);
    auto router = makeRouter(learnt ? learnt->profile() : found->profile);
    midiSwitch_->setRouter(router);
    midiSwitch_->setController(name, prepared.claims);
    if (prepared.failure || !prepared.hub) {
        controllerStatus_ = ui("status.controller.failed",
                                 {prepared.failure ? prepared.failure->description() : std::string()});
        emit changed();
        return;
    }
    std::shared_ptr<MIDIHub> hub = prepared.hub;
    auto box = prepared.box;

    auto set = std::make_unique<ControllerSet>();
    set->hub = hub;
    std::weak_ptr<MIDIHub> weakHub = hub;
    QPointer<AppModel> self(this);
    auto send = [weakHub, name, self](const std::vector<uint8_t>& bytes) {
        auto h = weakHub.lock();
        if (!h || h->send(bytes, name)) return;
        // A light that could not go is not counted as shown: the next pass sends it again.
        if (bytes.size() == 3)
            onMainThread(self, [bytes](AppModel& m) {
                if (m.router_) m.router_->lightNotSent(bytes);
            });
    };
    if (found->profile.handshake) {
        set->session = std::make_shared<ControllerSession>(*found->profile.handshake, send);
        box->set(set->session);
        set->session->start();
    } else if (controller_) {
        set->session = controller_->session;
    }
    set->midiOut = std::make_unique<MidiOutPacedSender>(MidiOutPacer::intervalMs(found->profile), send);
    set->midiOut->start();
    if (controller_) controller_->stop();
    controller_ = std::move(set);
    midiOutPriority_ = MidiOutPacer::priorities(router->profile());
    router_ = router;
    applyLocks();
    endpoint_ = name;
    // A model whose resolution nobody states turns at 2048 ticks.
    const int64_t ticks = found->profile.jogTicksPerRevolution.value_or(2048);
    if (ticks > 0 && ticks <= (1 << 24))
        for (int d = 1; d <= kDeckCount; ++d)
            engine_->send(EngineCommand::deckDouble(CommandKind::jogResolution, d, double(ticks)));
    setControllerConnected(true);
    controllerStatus_ = ui("status.controller.connected", {found->profile.name});
    usage_->controllerConnected(found->profile.name);
    emit changed();
}

void AppModel::controllerReplied(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 12 || bytes[9] != 0x70) return;
    const size_t end = bytes.size() - 1;  // without the SysEx end byte
    std::string version;
    for (size_t i = end - 4; i < end; ++i)
        if (bytes[i] >= 0x20 && bytes[i] <= 0x7E) version += char(bytes[i]);
    if (!router_) return;
    controllerStatus_ = ui("status.controller.firmware", {router_->profile().name, version});
    emit changed();
}

void AppModel::applyControllerProfile(const ControllerProfile& profile) {
    if (!router_) return;
    auto router = makeRouter(profile);
    router_ = router;
    midiSwitch_->setRouter(router);
    applyLocks();
}

// ---------------------------------------------------------------------------------------------
// LED feedback (refresh tick)

void AppModel::pushLights() {
    if (!router_ || !controller_ || !controller_->hub || !endpoint_ || !controllerConnected_) return;
    const bool blinkPhase = (tick_ / 15) % 2 == 0;
    for (auto& m : router_->feedback(blinkPhase)) {
        if (controller_->midiOut) controller_->midiOut->enqueue(m, MidiOutPacer::priority(m, midiOutPriority_));
        else if (!controller_->hub->send(m, *endpoint_)) router_->lightNotSent(m);
    }
}

void AppModel::sendRZXMasterBpm() {
    if (!router_ || !controller_ || !controller_->hub || !endpoint_) return;
    if (ModelTraits::key(router_->profile().name) != "KDCRZX") return;
    std::optional<double> master;
    for (int d = 1; d <= kDeckCount; ++d) {
        const DeckSnapshot s = engine_->snapshot(d);
        if (s.isMaster) {
            master = s.bpm;
            break;
        }
    }
    if (auto message = rzxBpm_.tick(master)) (void)controller_->hub->send(*message, *endpoint_);
}

// ---------------------------------------------------------------------------------------------
// Watchdog

void AppModel::watchdog() {
    if (shutDown_ || watchRunning_) return;
    WatchPlan plan;
    plan.checkController = !midiServerLost_ && endpoint_ && controller_ && controller_->hub;
    plan.search = !midiServerLost_ && !plan.checkController && !router_ && !lookingForController_;
    plan.reprobe = midiServerLost_ && clock_->now() >= nextMidiProbe_;
    if (plan.search) lookingForController_ = true;
    watchRunning_ = true;

    // Device calls may block: they run off the main thread, and the answers come back to it.
    AudioBackend* backend = backend_;
    MidiBackend* midi = midi_;
    std::shared_ptr<MIDIHub> hub = plan.checkController ? controller_->hub : nullptr;
    const std::string endpoint = endpoint_.value_or("");
    const ProfileLibrary profiles = profileLibrary();
    QPointer<AppModel> self(this);
    ControllerInputSwitch* input = midiSwitch_.get();
    probePool_->post([self, plan, backend, midi, hub, endpoint, profiles, input] {
        WatchFacts f;
        f.plan = plan;
        f.devices = DeviceOutput::outputDevices(*backend);
        f.defaultDevice = DeviceOutput::defaultOutputDevice(*backend);
        if (plan.checkController) {
            f.sourcePresent = MIDIHub::sourcePresent(*midi, endpoint);
            if (f.sourcePresent) {
                if (auto added = hub->connectAllSources()) f.newlyConnected = added.value();
            } else {
                f.serverReachable = MIDIHub::serverReachable(*midi);
            }
        }
        if (plan.search) {
            f.found = findController(*midi, profiles);
            f.serverReachable = f.found || MIDIHub::serverReachable(*midi);
            if (f.found) f.prepared = prepareHub(*midi, input, profiles, f.found->name, self);
        }
        if (plan.reprobe) f.serverReachable = MIDIHub::serverReachable(*midi);
        onMainThread(self, [f = std::move(f)](AppModel& m) { m.watchdogFollowUp(f); });
    });
}

void AppModel::watchdogFollowUp(const WatchFacts& f) {
    watchRunning_ = false;
    if (shutDown_) return;

    // Step 1: the device list, replaced only when the identifiers change.
    auto ids = [](const std::vector<AudioDeviceInfo>& list) {
        std::vector<uint32_t> out;
        for (const auto& d : list) out.push_back(d.id);
        return out;
    };
    if (ids(f.devices) != ids(audioDevices_)) {
        audioDevices_ = f.devices;
        emit changed();
    }

    // Step 2: the output device.
    // The user's choice by name; without one, the connected controller's own audio device.
    // A device picked that failed to open is not saved, but it is the one tried again.
    const std::optional<AudioDeviceInfo> preferred =
        AudioDeviceWatch::preferred(f.devices, outputRetry_ ? std::optional(outputRetry_->device)
                                                            : defaults_.stringValue("audioOutput"),
                                    endpoint_, router_ ? &router_->profile() : nullptr);
    const AudioDeviceWatch::Decision decision =
        AudioDeviceWatch::decide(f.devices, outputDeviceID_, preferred, [&] { return f.defaultDevice; });
    if (decision.device) {
        // A device that failed waits out its retry delay.
        const bool waiting = outputRetry_ && outputRetry_->device == decision.device->name &&
                             clock_->now() < outputRetry_->nextAttempt;
        const std::string before = currentOutput_ ? currentOutput_->name : std::string();
        const bool retried = outputRetry_ && outputRetry_->device == decision.device->name;
        if (!waiting && startAudio(*decision.device)) {
            // Once it plays, the device tried again is the user's choice.
            if (retried) defaults_.set("audioOutput", decision.device->name);
            if (decision.fallback) setNotice(ui("notice.audio.fallback", {before, decision.device->name}));
            else setNotice(std::nullopt);
        }
    }

    // Step 3: the controller.
    controllerStep(f);
}

void AppModel::controllerStep(const WatchFacts& f) {
    auto unreachable = [this] {
        if (++midiProbeFailures_ >= kMidiFailuresForLoss) midiServerWentAway();
    };
    auto reachable = [this] {
        midiProbeFailures_ = 0;
        midiEverReachable_ = true;
    };
    if (f.plan.reprobe) {
        if (!f.serverReachable) {
            nextMidiProbe_ = clock_->now() + kMidiReprobeSeconds;
            return;
        }
        // The MIDI server is back: controller work resumes from the next run.
        midiServerLost_ = false;
        reachable();
        controllerStatus_ = router_ ? ui("status.controller.lost") : ui("status.controller.none");
        emit changed();
        return;
    }
    if (midiServerLost_) return;

    if (f.plan.checkController) {
        const auto ignored = midiSwitch_->takeIgnored();
        if (!ignored.newSources.empty()) {
            std::string names;
            for (const auto& n : ignored.newSources) names += (names.empty() ? "" : ", ") + n;
            setNotice(ui("notice.controller.otherSource", {names, router_ ? router_->profile().name : *endpoint_}));
        }
        if (f.sourcePresent) {
            reachable();
            if (std::find(f.newlyConnected.begin(), f.newlyConnected.end(), *endpoint_) != f.newlyConnected.end()) {
                // The controller came back: every light again, no stuck shift, a fresh session.
                if (router_) {
                    router_->forgetLights();
                    router_->releaseShift();
                }
                // Its handshake goes out from the probe thread, not from here.
                if (auto s = controller_->session) probePool_->post([s] {
                        s->stop();
                        s->start();
                    });
            }
            if (!controllerConnected_) {
                setControllerConnected(true);
                controllerStatus_ =
                    ui("status.controller.connected", {router_ ? router_->profile().name : *endpoint_});
                emit changed();
            }
        } else if (f.serverReachable) {
            reachable();
            if (controllerConnected_) {
                setControllerConnected(false);
                controllerStatus_ = ui("status.controller.lost");
                if (router_ && router_->takeFailSafe()) {
                    setNotice(ui("notice.controller.failSafe"));
                    controllerStatus_ = ui("status.controller.failSafe");
                }
                emit changed();
            }
        } else {
            unreachable();
        }
        return;
    }

    if (f.plan.search) {
        lookingForController_ = false;
        if (!f.serverReachable) {
            unreachable();
            return;
        }
        reachable();
        if (!router_ && !endpoint_ && f.found) connectPrepared(f.found, f.prepared);
    }
}

void AppModel::midiServerWentAway() {
    midiServerLost_ = true;
    setControllerConnected(false);
    controllerStatus_ = ui("status.controller.midiServerLost");
    // A machine that never had MIDI this run (a container, a build server) is told nothing.
    if (midiEverReachable_) setNotice(ui("notice.midiServerLost"));
    nextMidiProbe_ = clock_->now() + kMidiReprobeSeconds;
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Application actions

void AppModel::handle(const ControlRouter::AppAction& a) {
    using K = ControlRouter::AppAction::Kind;
    switch (a.kind) {
    case K::browse: browse(a.steps); return;
    case K::load:
        if (a.deck) loadPressed(*a.deck);
        return;
    case K::instantDoubles:
        if (a.deck) instantDoubles(*a.deck);
        return;
    case K::zoom: zoom(a.steps); return;
    case K::unitReported: unitReported(a); return;
    case K::appCommand:
        if (a.down) usage_->count("cmd." + a.name, 1);
        appCommand(a);
        return;
    case K::gridEdit:
        if (a.gridOutcome) gridEdited(*a.gridOutcome);
        return;
    case K::unhandled:
    case K::jogTouchEnded:
    case K::unknownMessage: return;
    }
}

void AppModel::loadPressed(int deck) {
    if (!validDeck(deck)) return;
    // A second press within the double-click window makes the deck a double of its shown partner.
    const int count = std::min(engine_->deckCount(), kDeckCount);
    auto snapshot = [this](int d) { return engine_->snapshot(d); };
    auto hasTrack = [this](int d) { return validDeck(d) && decks()[size_t(d - 1)].track.has_value(); };
    DeckLoading::DeckTest holdsSelected;
    if (selection_)
        holdsSelected = [this](int d) {
            const auto& t = decks()[size_t(d - 1)].track;
            return validDeck(d) && t && selection_ && t->url == *selection_;
        };
    const auto decision =
        deckLoading_.loadPressed(deck, clock_->now(), count, snapshot, loadSettings(), hasTrack, holdsSelected);
    switch (decision.kind) {
    case DeckLoading::LoadKind::ignored: return;
    case DeckLoading::LoadKind::refused: setNotice(ui("load.refused", {int64_t(decision.deck)})); return;
    case DeckLoading::LoadKind::instantDoubles: instantDoubles(decision.deck, decision.from); return;
    case DeckLoading::LoadKind::load: break;
    }
    if (!selection_) return;
    if (const auto places = trackPlaces(*selection_); !places.empty()) load(tracks()[places.front()], deck);
}

void AppModel::unitReported(const ControlRouter::AppAction& a) {
    if (!a.deck) {
        if (a.name == "master mono stereo" || a.name == "master peak limiter") {
            if (a.value != 0 && a.value != 127) return;
            MixerSettings s = mixerSettings_;
            if (a.name == "master mono stereo") s.mono = a.value == 0;
            else s.limiter = a.value == 127;
            if (!(s == mixerSettings_)) setMixerSettings(s);
            return;
        }
        const auto& rows = ControllerUnitSettings::reportRows();
        if (std::find(rows.begin(), rows.end(), a.name) != rows.end()) {
            unitReportedSetting(a.name, a.value);
            return;
        }
    }
    if (a.name == "deck select") {
        if (a.deck && *a.deck >= 3 && layout().shownDecks().size() < size_t(*a.deck))
            setNotice(ui("layout.deckHidden", {int64_t(*a.deck)}));
        return;
    }
    if (a.value == 0) return;
    if (a.name != "Mic.On" && a.name != "Mic.Off") return;
    const bool on = a.name == "Mic.On";
    if (missing_.micOn() != on) {
        missing_.setMicOn(on);
        emit changed();
    }
}

void AppModel::appCommand(const ControlRouter::AppAction& a) {
    // The mixer and transport functions first, then the application command desk.
    if (AppFunctions::names().count(a.name) || AppFunctions::keyboardTempoAmount(a.name)) {
        const auto o = AppFunctions::perform(a.name, a.deck, a.down, a.floatValue, deskEngine(engine_), headphoneMix_,
                                             headphoneLevel_, heldSearch_, clock_->now());
        if (AppFunctions::held().count(a.name) && a.deck) {
            if (a.down) heldFunctions_.insert({a.name, *a.deck});
            else heldFunctions_.erase({a.name, *a.deck});
        }
        if (o.change) remember(*o.change);
        return;
    }
    if (runAppDesk(a.name, a.deck, a.down)) return;
    if (!a.down || !a.deck) {
        app17_->perform(a.name, a.deck, a.down, a.floatValue);
        return;
    }
    if (a.name == "InstDoubles.Shown") {
        const std::vector<int> shown = layout().shownDecks();
        if (auto from = DeckLoading::shownSource(*a.deck, std::set<int>(shown.begin(), shown.end())))
            instantDoubles(*a.deck, *from);
        return;
    }
    if (a.name.ends_with("PartInstDoubles")) {
        if (auto part = StemDesk::part(a.name)) partInstantDoubles(*part, *a.deck);
        return;
    }
    if (a.name.starts_with("Dvs")) {
        featureCommand(a);
        return;
    }
    if (a.name == "DeckMove") {
        if (!std::isfinite(a.floatValue) || std::fabs(a.floatValue) > 1e6) return;
        const int source = int(std::trunc(a.floatValue));
        const int target = *a.deck > 0 && *a.deck % 2 == 1 ? 3 : 4;
        if (source < 1 || source > kDeckCount || target > kDeckCount) return;
        if (!decks()[size_t(source - 1)].track) return;
        // The track moves: a double on the target, then the source is emptied.
        const std::filesystem::path path = decks()[size_t(source - 1)].track->url;
        QPointer<AppModel> self(this);
        const std::string padMode = decks()[size_t(source - 1)].padMode;
        loadListed(*decks()[size_t(source - 1)].track, target, false, deckLists_[size_t(source - 1)],
             [source, target, self, path](EnginePort& engine) {
                 engine.send(EngineCommand::copyDeck(source, target));
                 onMainThread(self, [source, path](AppModel& m) {
                     const auto& t = m.decks()[size_t(source - 1)].track;
                     if (t && t->url == path) m.unload(source);
                 });
             });
        changeDeck(target, [&](DeckDisplay& d) { d.padMode = padMode; });
        return;
    }
    app17_->perform(a.name, a.deck, a.down, a.floatValue);
}

void AppModel::setSelection(std::optional<std::filesystem::path> selection) {
    selection_ = std::move(selection);
    emit changed();
}

void AppModel::browse(int steps) {
    if (browserFocus_ == BrowserFocus::tree) {
        emit treeMove(steps);
        return;
    }
    const auto shared = onScreenOrder();
    const std::vector<std::filesystem::path>& order = *shared;
    if (order.empty() || steps == 0) return;
    const long n = long(order.size());
    long at = -1;
    if (selection_)
        for (long i = 0; i < n; ++i)
            if (order[size_t(i)] == *selection_) {
                at = i;
                break;
            }
    // Without a selection the first step lands on the first (or, upwards, the last) row.
    long next = at < 0 ? (steps > 0 ? long(steps) - 1 : n + long(steps)) : at + long(steps);
    next = std::clamp(next, 0L, n - 1);
    setSelection(order[size_t(next)]);
}

void AppModel::zoom(int steps) {
    if (modeState_->mode() == AppMode::exportMode) {
        setExportWaveRatio(int(std::clamp<long>(long(exportWaveRatio_) - steps, 1, 20)));
        return;
    }
    const long highest = long(DeckDisplayMath::zoomSeconds.size()) - 1;
    std::array<int, kDeckCount> z = deckZoom_;
    for (auto& e : z) e = int(std::clamp<long>(long(e) - steps, 0, highest));
    setDeckZoom(z);
}

void AppModel::applyLocks() {
    if (router_) {
        router_->setLocks({needleLock_, memoryCueCallLock_});
        router_->setJogRotationSpeed(jogRotationSpeed_);
        router_->setTakeoverEqPartIso(takeoverEqPartIso_);
        router_->setDeckJogIndicator(jogDisplay_ == JogDisplay::hotCueCountdown ? 2 : 1);
        router_->setMixerInternalMode(!outputRouting_.external);
    }
    applyUnitSettings();
}

bool AppModel::deckHasTrack(int deck) const { return validDeck(deck) && decks()[size_t(deck - 1)].track.has_value(); }

// ---------------------------------------------------------------------------------------------
// Unit settings

ControllerUnitSettings AppModel::loadControllerUnit(const Defaults& defaults) {
    ControllerUnitSettings s;
    const auto dict = defaults.dictionaryValue("controllerUnitSettings");
    if (!dict) return s;
    auto readInt = [&](const char* key, int& field) {
        if (const int64_t* v = dictionaryEntry<int64_t>(*dict, key); v && *v >= INT32_MIN && *v <= INT32_MAX)
            field = int(*v);
    };
    auto readBool = [&](const char* key, bool& field) {
        if (const bool* v = dictionaryEntry<bool>(*dict, key)) field = *v;
    };
    // "backSpin" is the key of earlier versions.
    if (dict->count("backSpinLength")) readInt("backSpinLength", s.backSpinLength);
    else readInt("backSpin", s.backSpinLength);
    readBool("faderStart", s.faderStart);
    readInt("cutLag", s.cutLag);
    if (dict->count("levelMeterChannel")) readBool("levelMeterChannel", s.levelMeterChannel);
    else readBool("levelMeterMaster", s.levelMeterChannel);
    readBool("micLowLatency", s.micLowLatency);
    readBool("slipModeFlashing", s.slipModeFlashing);
    int blink = 0;
    readInt("slipBlinkMode", blink);
    if (blink == 1 || blink == 2) s.slipBlinkMode = blink;
    readInt("autoBeatLoop", s.autoBeatLoop);
    for (const auto& [key, field] : ControllerUnitSettings::round11IntKeys()) readInt(key, s.*field);
    for (const auto& [key, field] : ControllerUnitSettings::round11BoolKeys()) readBool(key, s.*field);
    return s.sanitized();
}

void AppModel::saveControllerUnit() {
    const ControllerUnitSettings& s = controllerUnit_;
    DefaultsDictionary d{{"backSpinLength", s.backSpinLength},           {"faderStart", s.faderStart},
                         {"cutLag", s.cutLag},                     {"levelMeterChannel", s.levelMeterChannel},
                         {"micLowLatency", s.micLowLatency},       {"slipModeFlashing", s.slipModeFlashing},
                         {"slipBlinkMode", s.slipBlinkMode},       {"autoBeatLoop", s.autoBeatLoop}};
    for (const auto& [key, field] : ControllerUnitSettings::round11IntKeys()) d[key] = s.*field;
    for (const auto& [key, field] : ControllerUnitSettings::round11BoolKeys()) d[key] = s.*field;
    defaults_.set("controllerUnitSettings", d);
}

void AppModel::setControllerUnit(const ControllerUnitSettings& settings) {
    controllerUnit_ = settings;
    saveControllerUnit();
    applyUnitSettings();
    emit changed();
}

void AppModel::unitReportedSetting(const std::string& row, int value) {
    ControllerUnitSettings copy = controllerUnit_;
    if (!ControllerUnitSettings::applyUnitReport(row, value, copy) || copy == controllerUnit_) return;
    if (row == "CrossFaderCurveSetting") {
        MixerSettings m = mixerSettings_;
        m.crossfaderCurve = float(copy.crossfaderCurveStep) * 0.03125f;
        if (!(m == mixerSettings_)) setMixerSettings(m);
        return;
    }
    // The TALKOVER rows belong to the microphone model, which applies the unit settings again.
    if (row == "TalkoverModeSetting") {
        missing_.setTalkoverMode(copy.talkoverMode == 1 ? TalkoverMode::advanced : TalkoverMode::normal);
        return;
    }
    if (row == "TalkoverLevelSetting") {
        if (copy.talkoverLevel >= 1 && copy.talkoverLevel <= 4)
            missing_.setTalkoverLevelDB(ControllerUnitSettings::talkoverLevelsDB[copy.talkoverLevel - 1]);
        return;
    }
    setControllerUnit(copy);
}

void AppModel::applyMicLowLatency() {
    missing_.setMicLowLatency(controllerUnit_.micLowLatency, controllerConnected_,
                              router_ ? router_->profile().name : std::string());
}

void AppModel::applyUnitSettings() {
    if (!engine_) return;
    sendUnitEngineCommands();
    applyMicLowLatency();
    if (router_) {
        router_->setUnitSettings(controllerUnit_.filled(mixerSettings_, smartFaderFader_, missing_.talkoverPair()));
        router_->setMasterOutput(mixerSettings_.mono, mixerSettings_.limiter);
    }
}

void AppModel::sendUnitEngineCommands() {
    const std::string key = ModelTraits::key(router_ ? router_->profile().name : std::string());
    const bool single = key == "KDCRB" || key == "KDCRR";
    for (const auto& c : controllerUnit_.engineCommands(single, key == "KDCRR")) engine_->send(c);
}

}  // namespace sorvane

namespace sorvane {

void AppModel::attachGroove() {
    const auto stop = groove_->stopFlag();
    QPointer<AppModel> self(this);
    // Off the main thread: waits for the file's analysis (answered on the main thread), giving
    // up when the groove model goes.
    auto beatTimes = [self, stop](const std::filesystem::path& file, double duration) -> std::optional<std::vector<double>> {
        auto answer = std::make_shared<std::promise<std::optional<TrackAnalysis>>>();
        auto future = answer->get_future();
        auto once = std::make_shared<std::once_flag>();
        QMetaObject::invokeMethod(
            qApp,
            [self, file, answer, once] {
                if (!self) {
                    std::call_once(*once, [&] { answer->set_value(std::nullopt); });
                    return;
                }
                self->analysisForUse(file, AnalysisPolicy::Purpose::grooveSlot, std::nullopt,
                                     [answer, once](std::optional<TrackAnalysis> a) {
                                         std::call_once(*once, [&] { answer->set_value(std::move(a)); });
                                     });
            },
            Qt::QueuedConnection);
        while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (stop->load()) return std::nullopt;
        const std::optional<TrackAnalysis> analysis = future.get();
        if (!analysis || !analysis->bpm || !(*analysis->bpm > 0)) return std::nullopt;
        const double period = 60.0 / *analysis->bpm;
        std::vector<double> times;
        for (double t = analysis->firstBeat.value_or(0); t < duration && times.size() < 100000; t += period)
            if (t >= 0) times.push_back(t);
        return times;
    };
    TrackDecoder decode = decode_;
    groove_->attachEngine(engine_ ? engine_->mixEngine() : nullptr, nullptr, std::move(beatTimes),
                          [decode](const std::filesystem::path& file, double rate) -> Ref<TrackBuffer> {
                              if (!decode) return nullptr;
                              auto t = decode(file, rate);
                              return t ? *t : nullptr;
                          });
}

}  // namespace sorvane
