#include "model/app/app_model.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "analysis/intelligent_cues.h"
#include "audio/engine/mix_engine.h"
#include "audio/output/device_rules.h"
#include "audio/output/recording_info.h"
#include "control/decks/crateline_deck_settings.h"
#include "control/desks/audio_device_watch.h"
#include "library/interchange/crateline_grids.h"
#include "library/interchange/crateline_vocal.h"
#include "library/interchange/collection_import.h"
#include "library/store/library_store_file.h"
#include "model/app/app17_model.h"
#include "model/app/app_model_controller.h"
#include "model/app/ui_text.h"
#include "model/browser/smart_editor_sheet.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/processors.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

// As many threads as the most slots the queue ever grants (the performance mode's all cores);
// the queue itself keeps to the current mode's share.
int analysisWorkers() { return activeProcessorCount(); }

}  // namespace

AppModel::AppModel() : AppModel(Seams{}) {}

AppModel::AppModel(Seams seams)
    : seams_(std::move(seams)),
      defaults_(seams_.defaults ? *seams_.defaults : Defaults::standard()),
      vovi7_(defaults_) {
    vovi7_.attach(this);
    // Usage is not counted under the self-check or the performance demo.
    usage_ = std::make_unique<UsageReporter>(environment("SV_LAYOUT_CHECK") || environment("SV_PERF_DEMO"));
    // The video settings sit beside the lighting folder ("Video/Settings.json").
    const auto lightingFolder = seams_.lightingFolder ? *seams_.lightingFolder : paths::applicationSupport() / "Lighting";
    lighting_ = std::make_unique<VideoLightingHub>(lightingFolder,
                                                   lightingFolder.parent_path() / "Video" / "Settings.json");
    // The layout state comes first: loading reads the decks it shows.
    layout_ = new LayoutState(defaults_, this);
    wave4_ = new Wave4State(defaults_, this);
    prefs16_ = new Preferences16(defaults_, this);
    fxParity_ = new EffectsParityModel(defaults_, this);
    // Seams, else the real things.
    if (seams_.backend) {
        backend_ = seams_.backend;
    } else {
        ownBackend_ = makeAlsaBackend();
        backend_ = ownBackend_.get();
    }
    if (seams_.nullBackend) {
        null_ = seams_.nullBackend;
    } else {
        ownNull_ = std::make_unique<NullAudioBackend>(NullAudioBackend::Clock::realTime);
        null_ = ownNull_.get();
    }
    if (seams_.clock) {
        clock_ = seams_.clock;
    } else {
        ownClock_ = std::make_unique<SystemClock>();
        clock_ = ownClock_.get();
    }
    prompter_ = seams_.prompter ? seams_.prompter : ownPrompter_.get();
    if (seams_.loadPool) {
        loadPool_ = seams_.loadPool;
    } else {
        ownLoadPool_ = std::make_unique<PoolExecutor>(4);
        loadPool_ = ownLoadPool_.get();
    }
    if (seams_.analysisPool) {
        analysisPool_ = seams_.analysisPool;
    } else {
        ownAnalysisPool_ = std::make_unique<PoolExecutor>(analysisWorkers());
        analysisPool_ = ownAnalysisPool_.get();
    }
    if (seams_.midi) {
        midi_ = seams_.midi;
    } else {
        ownMidi_ = makeAlsaMidiBackend();
        midi_ = ownMidi_.get();
    }
    if (seams_.probePool) {
        probePool_ = seams_.probePool;
    } else {
        ownProbePool_ = std::make_unique<PoolExecutor>(1);
        probePool_ = ownProbePool_.get();
    }
    midiSwitch_ = std::make_unique<ControllerInputSwitch>();
    app17_ = std::make_unique<App17Model>(defaults_);
    decode_ = seams_.decode ? seams_.decode : fileDecoder();
    modeState_ = seams_.modeState ? seams_.modeState : &AppModeState::shared();
    routingMode_ = modeState_->mode();
    exportScreen_ = seams_.exportScreen ? seams_.exportScreen : &ExportScreenState::shared();

    // The stores and the library.
    dirs_.cues = CueStore::defaultDirectory();
    dirs_.cache = AnalysisCache::defaultDirectory();
    dirs_.edits = TrackEditStore::defaultDirectory();
    {
        LibraryController::Seams ls;
        ls.clock = clock_;
        ls.worker = loadPool_;
        ls.defaults = &defaults_;
        ls.cueDirectory = dirs_.cues;
        ls.editsDirectory = dirs_.edits;
        ls.analysisDirectory = dirs_.cache;
        library_ = std::make_unique<LibraryController>(LibraryStoreFile::defaultDirectory(), ls);
    }
    cratelineVocal_ = std::make_shared<CratelineVocal>(CratelineGrids::defaultDirectory());
    controllerStatus_ = ui("status.controller.none");
    audioStatus_ = ui("status.audio.none");

    // The saved settings and the library folder.
    readSettings();
    controllerUnit_ = loadControllerUnit(defaults_);
    if (auto folder = defaults_.stringValue("libraryFolder")) libraryFolder_ = *folder;
    else libraryFolder_ = paths::userMusic();

    // The controller is matched first: with no output chosen, its own audio interface is the
    // preferred output, and its jog resolution tunes the engine.
    const std::optional<FoundController> found = findController(*midi_, profileLibrary());

    // The output device and the engine at its rate.
    std::optional<AudioDeviceInfo> device = AudioDeviceWatch::preferred(
        DeviceOutput::outputDevices(*backend_), defaults_.stringValue("audioOutput"),
        found ? std::optional(found->name) : std::nullopt, found ? &found->profile : nullptr);
    if (!device) device = DeviceOutput::defaultOutputDevice(*backend_);
    EngineTuning tuning;
    if (found && found->profile.jogTicksPerRevolution && *found->profile.jogTicksPerRevolution > 0)
        tuning.jogTicksPerRevolution = double(*found->profile.jogTicksPerRevolution);
    const double rate = device && device->sampleRate > 0 ? device->sampleRate : 44100;
    engine_ = seams_.makeEngine ? seams_.makeEngine(rate, tuning)
                                : std::make_shared<MixEnginePort>(std::make_shared<MixEngine>(rate, kDeckCount, tuning, true));
    installPadPerformer();
    if (!device || !startAudio(*device)) runOnNullDevice();
    // Playback goes on without a device (the clock, waveforms and meters move): say once that
    // nothing is heard, and where a device is chosen.
    if (!audioRunning_) {
        startAudioNotice_ = notice_ ? *notice_ + QStringLiteral(" ") + ui("notice.audio.choose") : ui("notice.audio.none");
        setNotice(startAudioNotice_);
    }
    browserPreview_ = std::make_unique<BrowserPreview>(engine_->mixEngine(), *loadPool_, *clock_,
                                                       [this](const std::string& text) { setNotice(QString::fromStdString(text)); });

    sendStartSettings();
    sendUnitEngineCommands();
    restoreEffects();
    // The settings store's first pushes (metronome, preview) come after the saved deck settings.
    prefs16_->attach(*this);
    attachEffectsState();
    // The microphone's saved settings reach the engine before any controller lock acts on them.
    MissingFeaturesModel::Devices devices{backend_, nullptr, nullptr, engine_->sampleRate(), [this] {
        return MissingFeaturesModel::OutputFacts{currentOutput_, outputRouting_.external,
                                                 modeState_->mode() == AppMode::performance};
    }};
    if (auto mix = engine_->mixEngine()) {
        devices.micRing = mix->micRing();
        devices.pcMasterRing = mix->pcMasterRing();
    }
    missing_.attach(
        engine_.get(),
        [self = QPointer<AppModel>(this)] {
            if (self) self->applyUnitSettings();
        },
        std::move(devices));
    dvs_.attach();
    displayChoices_.onChange = [this] { displayChoicesChanged(); };
    gridEdit_.onShowVocalChange = [self = QPointer<AppModel>(this)] {
        if (self) self->loadCratelineVocalForDecks();
    };
    // The application mode: the routing follows every change, and a later change also swaps the
    // related lists' references.
    connect(modeState_, &AppModeState::modeChanged, this, &AppModel::modeChangedLater);
    followModeForRouting(modeState_->mode());
    restoreRelatedReference(modeState_->mode());
    exportScreen_->layoutChanged = [self = QPointer<AppModel>(this)] {
        if (!self) return;
        self->exportFlatEQ();
        self->relatedLayoutChanged();
        self->exportLayoutPlayers();
    };
    // The groove model takes the shared desk before any router can reach it.
    groove_ = std::make_unique<GrooveModel>(paths::storeFolder("Groove"));
    groove_->attach(grooveDesk());
    // The groove file's troubles are said once each: at start, and after a save that failed.
    if (auto problem = groove_->takeProblem()) setNotice(*problem);
    connect(groove_.get(), &GrooveModel::problemRaised, this, [this] {
        if (auto problem = groove_->takeProblem()) setNotice(*problem);
    });
    attachGroove();
    connectController(found);
    restoreMasterTempo();
    fxParity_->setUnit(found ? std::optional<std::string>(found->name) : std::nullopt);
    exportLayoutPlayers();
    loadCratelineGrids();

    // The library.
    library_->setModel(this);
    library_->onHistoryAdded = [this](const std::filesystem::path& file) { played_.historyAdded(file); };
    if (library_->readOnly()) setNotice(ui("library.store.unreadable"));
    library_->refreshMissing();
    library_->loadAppleMusic();
    if (auto xml = defaults_.stringValue("cratelineXML")) loadCratelineXML(*xml);
    scanLibrary();
    rescanRecordings();

    if (auto value = environment("SV_PERF_DEMO"))
        if (auto decks = perfDemoDecks(*value)) perfDemo(*decks);

    if (seams_.startTimers) {
        auto* refreshTimer = new QTimer(this);
        connect(refreshTimer, &QTimer::timeout, this, &AppModel::refresh);
        refreshTimer->start(1000 / 30);
        auto* watchdogTimer = new QTimer(this);
        connect(watchdogTimer, &QTimer::timeout, this, &AppModel::watchdog);
        watchdogTimer->start(1500);
    }
}

AppModel::~AppModel() {
    if (!shutDown_) shutdown();
    if (ownProbePool_) ownProbePool_->waitForDone();
    // Background work ends before the objects it reaches go.
    if (ownLoadPool_) ownLoadPool_->waitForDone();
    if (ownAnalysisPool_) ownAnalysisPool_->waitForDone();
    output_.reset();
    nullOutput_.reset();
}

// ---------------------------------------------------------------------------------------------
// Published state

void AppModel::setNotice(std::optional<QString> notice, NoticeTone tone) {
    // A read-only library says so for the whole run: clearing the notice line shows it again.
    if (!notice && library_ && library_->readOnly()) {
        notice = ui("library.store.unreadable");
        tone = NoticeTone::warning;
    }
    notice_ = std::move(notice);
    noticeTone_ = tone;
    emit noticeChanged();
}

std::filesystem::path AppModel::recordingsFolder() { return paths::music() / "Recordings"; }

void AppModel::rescanRecordings() {
    const uint64_t scan = ++recordingsScan_;
    QPointer<AppModel> self(this);
    probePool_->post([self, scan, folder = recordingsFolder()] {
        // Reading each recording's tags blocks on the disk: never on the main thread.
        auto entries = RecordingsTree::scan(folder, [](const std::filesystem::path& file) {
            RecordingInfo info = RecordingInfo::read(file);
            return RecordingsTree::Tags{std::move(info.title), std::move(info.artist), std::move(info.album)};
        });
        QMetaObject::invokeMethod(
            self.data(),
            [self, scan, entries = std::move(entries)]() mutable {
                if (!self || scan != self->recordingsScan_ || entries == self->missing_.recordings()) return;
                self->missing_.setRecordings(std::move(entries));
                emit self->recordingsChanged();
            },
            Qt::QueuedConnection);
    });
}

void AppModel::setTracks(std::vector<LibraryTrack> tracks) { publishTracks(SharedTrackList(std::move(tracks))); }

void AppModel::publishTracks(SharedTrackList tracks) {
    replacedTracks_.keep(std::move(tracks_));
    tracks_ = std::make_shared<const SharedTrackList>(std::move(tracks));
    ++tracksGeneration_;
    indexTrackPlaces();  // a whole list costs its length anyway; the edits after it then do not
    emit tracksChanged();
    syncDeckTags();
}

void AppModel::changeTracks(std::vector<std::pair<size_t, LibraryTrack>> changes) {
    if (!replaceTracks(std::move(changes))) return;
    emit tracksChanged();
    syncDeckTags();
}

bool AppModel::replaceTracks(std::vector<std::pair<size_t, LibraryTrack>> changes) {
    SharedTrackList next = *tracks_;  // shares every chunk until one is changed
    bool placesKept = true;
    bool any = false;
    for (auto& [k, track] : changes) {
        if (k >= next.size()) continue;
        placesKept = placesKept && track.url.native() == next[k].url.native();
        next.set(k, std::move(track));
        any = true;
    }
    if (!any) return false;
    replacedTracks_.keep(std::move(tracks_));
    tracks_ = std::make_shared<const SharedTrackList>(std::move(next));
    if (!placesKept) {
        ++tracksGeneration_;
        indexTrackPlaces();
    }
    return true;
}

void AppModel::announceAnalysedTracks() {
    constexpr auto pace = std::chrono::milliseconds(250);
    if (analysisAnnouncePending_) return;  // the announcement on its way covers this change too
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - analysisAnnounced_;
    if (since >= pace) {
        analysisAnnounced_ = now;
        emit tracksChanged();
        syncDeckTags();
        return;
    }
    analysisAnnouncePending_ = true;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(pace - since);
    QTimer::singleShot(wait, this, [this] {
        analysisAnnouncePending_ = false;
        analysisAnnounced_ = std::chrono::steady_clock::now();
        emit tracksChanged();
        syncDeckTags();
    });
}

void AppModel::indexTrackPlaces() const {
    const std::hash<std::string> hash;
    trackPlaces_.clear();
    trackPlaces_.reserve(tracks().size());
    for (size_t k = 0; k < tracks().size(); ++k) trackPlaces_.emplace_back(hash(tracks()[k].url.native()), k);
    std::sort(trackPlaces_.begin(), trackPlaces_.end());
    placesGeneration_ = tracksGeneration_;
}

std::vector<size_t> AppModel::trackPlaces(const std::filesystem::path& url) const {
    if (placesGeneration_ != tracksGeneration_) indexTrackPlaces();
    const size_t h = std::hash<std::string>{}(url.native());
    std::vector<size_t> out;
    auto it = std::lower_bound(trackPlaces_.begin(), trackPlaces_.end(), std::pair<size_t, size_t>(h, 0));
    for (; it != trackPlaces_.end() && it->first == h; ++it)
        if (it->second < tracks().size() && tracks()[it->second].url.native() == url.native()) out.push_back(it->second);
    return out;
}

double AppModel::tempo(int deck) const { return validDeck(deck) ? tempo_[size_t(deck - 1)] : 0; }

void AppModel::setDecks(const DeckDisplays& decks) {
    feed_.setDecks(decks);
    DeckDisplays steady;
    for (size_t i = 0; i < decks.size(); ++i) steady[i] = decks[i].steady();
    feed_.steady().setDecks(steady);
}

void AppModel::changeDeck(int deck, const std::function<void(DeckDisplay&)>& change) {
    if (!validDeck(deck)) return;
    DeckDisplays copy = decks();
    change(copy[size_t(deck - 1)]);
    setDecks(copy);
}

void AppModel::syncDeckTags() {
    for (size_t i = 0; i < kDeckCount; ++i) {
        const DeckDisplay& d = decks()[i];
        if (!d.track) continue;
        std::optional<size_t> found;
        if (auto cached = deckTrackIndex_[i]; cached && *cached < tracks().size() && tracks()[*cached].url == d.track->url)
            found = cached;
        if (!found) {
            const auto places = trackPlaces(d.track->url);
            if (places.empty()) continue;
            found = places.front();
            deckTrackIndex_[i] = found;
        }
        const LibraryTrack& e = tracks()[*found];
        if (e.tagTitle == d.track->tagTitle && e.artist == d.track->artist && e.album == d.track->album &&
            e.genre == d.track->genre)
            continue;
        changeDeck(int(i) + 1, [&](DeckDisplay& r) {
            r.track->tagTitle = e.tagTitle;
            r.track->artist = e.artist;
            r.track->album = e.album;
            r.track->genre = e.genre;
        });
    }
}

std::vector<std::filesystem::path> AppModel::onScreenList() const { return *onScreenOrder(); }

std::shared_ptr<const std::vector<std::filesystem::path>> AppModel::onScreenOrder() const {
    std::vector<std::filesystem::path> out;
    if (relatedShown_) {
        for (const auto& s : suggestions_) out.push_back(s.track.url);
        return std::make_shared<const std::vector<std::filesystem::path>>(std::move(out));
    }
    // The browser's order is empty until its first listing.
    if (const auto& order = browser_.browseOrderShared(); order && !order->empty()) return order;
    out.reserve(tracks().size());
    for (const auto& t : tracks()) out.push_back(t.url);
    return std::make_shared<const std::vector<std::filesystem::path>>(std::move(out));
}

LibraryTrack AppModel::libraryTrack(const std::filesystem::path& file) const {
    if (const auto places = trackPlaces(file); !places.empty()) return tracks()[places.front()];
    for (const auto& t : tracks())  // a file written differently from its track's
        if (t.url == file) return t;
    LibraryTrack t;
    t.url = file;
    return t;
}

// ---------------------------------------------------------------------------------------------
// Refresh tick

void AppModel::forgetRemovedMarks(DeckDisplay& d, const DeckSnapshot& before, const DeckSnapshot& after) const {
    for (size_t slot = 0; slot < before.hotCues.size(); ++slot) {
        if (before.hotCues[slot] >= 0 && after.hotCues[slot] < 0) {
            d.hotCueColors.erase(int(slot));
            d.hotCueComments.erase(int(slot));
        }
    }
    std::set<int64_t> kept;
    for (double t : after.memoryCues) kept.insert(memoryCueKey(t));
    for (double t : before.memoryCues) {
        const int64_t key = memoryCueKey(t);
        if (kept.count(key)) continue;
        d.memoryColors.erase(key);
        d.memoryComments.erase(key);
    }
}

void AppModel::refresh() {
    ++tick_;
    DeckDisplays copy = decks();
    bool tempoMoved = false;
    for (int d = 1; d <= kDeckCount; ++d) {
        DeckDisplay& entry = copy[size_t(d - 1)];
        const DeckSnapshot now = engine_->snapshot(d);
        if (entry.snapshot) {
            const DeckSnapshot& old = *entry.snapshot;
            const auto& armed = cueSaveArmed_[size_t(d - 1)];
            if (!(old == now) && old.loaded && now.loaded && armed && entry.track && *armed == entry.track->url)
                forgetRemovedMarks(entry, old, now);
            if (old.tempoRange != now.tempoRange) tempo_[size_t(d - 1)] = now.tempoPosition;
        }
        if (!entry.snapshot || !(*entry.snapshot == now)) entry.snapshot = now;
        if (router_) {
            // The controller's pad mode and page, knobs, faders and tempo slider reach the screen.
            ControlRouter::DeckControls c = router_->deckControls(d);
            ControlRouter::DeckControls& seen = routerSeen_[size_t(d - 1)];
            if (c.padMode != seen.padMode) entry.padMode = c.padMode;
            if (!(c.padView == seen.padView))
                entry.padView = PadView{c.padView.hotCue, c.padView.padFx1, c.padView.padFx2, c.padView.beatLoop,
                                        c.padView.beatJump};
            for (const auto& [name, value] : c.mixer)
                if (auto it = seen.mixer.find(name); it == seen.mixer.end() || it->second != value)
                    entry.mixer[name] = value;
            if (c.tempo && c.tempo != seen.tempo && double(*c.tempo) != tempo_[size_t(d - 1)]) {
                tempo_[size_t(d - 1)] = double(*c.tempo);
                tempoMoved = true;
            }
            seen = std::move(c);
        }
    }
    bool changedLive = false;
    for (size_t i = 0; i < kDeckCount; ++i)
        if (!copy[i].sameLive(decks()[i]) || !copy[i].sameMarks(decks()[i])) changedLive = true;
    if (changedLive) {
        bool steadyChanged = false;
        DeckDisplays steady;
        for (size_t i = 0; i < kDeckCount; ++i) {
            steady[i] = copy[i].steady();
            if (!steady[i].sameLive(feed_.steady().decks()[i])) steadyChanged = true;
        }
        feed_.setDecks(copy);
        if (steadyChanged) feed_.steady().setDecks(steady);
    }
    if (const float peak = engine_->masterPeak(); peak != feed_.masterPeak()) feed_.setMasterPeak(peak);
    if (tempoMoved) emit changed();
    // Quantize memory: a deck's switch changed on the deck is kept for the next run.
    {
        std::vector<std::optional<bool>> quantize;
        for (const auto& d : copy) quantize.push_back(d.snapshot ? std::optional<bool>(d.snapshot->quantize) : std::nullopt);
        deckQuantizeMemory_.observe(quantize, defaults_);
    }
    for (int d = 1; d <= kDeckCount; ++d) syncGridDesk(d);
    fxParity_->tick();
    groove_->tick();
    const std::array<FxState, 2> fx{engine_->fxState(1), engine_->fxState(2)};
    if (!(fx == fxFeed_.fx())) fxFeed_.setFx(fx);
    {
        std::vector<DeckPerformanceState> perf;
        perf.reserve(kDeckCount);
        for (int d = 1; d <= kDeckCount; ++d) perf.push_back(engine_->performanceState(d));
        wave4_->setPerf(std::move(perf));
    }
    // The slide units; a sampler switch changed on the controller is kept for the next run.
    const std::array<SlideFxState, 2> slide{engine_->slideFxState(1), engine_->slideFxState(2)};
    if (!(slide == fxFeed_.slide())) {
        const auto& old = fxFeed_.slide();
        if (slide[0].sampler != old[0].sampler || slide[1].sampler != old[1].sampler)
            defaults_.set("slideFxSampler", DefaultsArray{slide[0].sampler, slide[1].sampler});
        fxFeed_.setSlide(slide);
    }
    if (auto mix = engine_->mixEngine()) {
        const auto smart = mix->smartCFXState();
        if (!(smart == fxFeed_.smartCFX())) {
            fxFeed_.setSmartCFX(smart);
            if (!lastSavedSmartPreset_ || *lastSavedSmartPreset_ != smart.preset) saveEffects();
        }
    }
    vovi7_.automixStep();
    // Continuous play: a track that has just ended makes way for the next one of its list.
    for (int d = 1; d <= kDeckCount; ++d) {
        const auto& snap = copy[size_t(d - 1)].snapshot;
        const bool ended = snap && snap->loaded && snap->atEnd && !snap->playing;
        const bool justEnded = ended && !endedSeen_[size_t(d - 1)];
        endedSeen_[size_t(d - 1)] = ended;
        if (justEnded && continuousPlaying_ && !vovi7_.automixRunning()) playNext(d);
    }
    recordHistory(copy);
    observeLoads(copy);
    if (tick_ % 30 == 0) {
        sendRZXMasterBpm();
        saveEffectsIfChanged(fx);
    }
    noticeDeckRefusals(copy);
    repeatHeldFunctions();
    pushLights();
    if (tick_ % 15 == 0) {
        for (int d = 1; d <= kDeckCount; ++d) saveCuesIfChanged(d);
        updateSuggestions();
    }
    engine_->collectGarbage();
}

void AppModel::observeLoads(const DeckDisplays& decks) {
    const double now = clock_->now();
    for (int d = 1; d <= kDeckCount; ++d) {
        const DeckDisplay& e = decks[size_t(d - 1)];
        std::optional<std::filesystem::path> url;
        if (e.track) url = e.track->url;
        vovi7_.loadUndo.observe(d, url, e.snapshot ? e.snapshot->position : 0.0, e.snapshot && e.snapshot->playing, now);
    }
}

void AppModel::recordHistory(const DeckDisplays& decks) {
    library_->recordHistory(std::span<const DeckDisplay>(decks.data(), decks.size()), clock_->wallSince2001());
}

std::vector<int> AppModel::loadDecks() const {
    // The EXPORT screen loads its one or two players; elsewhere the layout's decks.
    if (modeState_->mode() == AppMode::exportMode) {
        const ExportLayout l = exportScreen_->layout();
        return l == ExportLayout::twoPlayer || l == ExportLayout::dualPlayer ? std::vector<int>{1, 2} : std::vector<int>{1};
    }
    return layout_->shownDecks();
}

int AppModel::freeDeck() const {
    const std::vector<int> load = loadDecks();
    auto playing = [this](int d) {
        const auto& s = decks()[size_t(d - 1)].snapshot;
        return s && s->playing;
    };
    auto empty = [this](int d) { return !decks()[size_t(d - 1)].track; };
    if (load.size() == 1) return load.front();
    if (load.size() <= 2) {
        if (playing(1) && !playing(2)) return 2;
        if (playing(2) && !playing(1)) return 1;
        return empty(1) ? 1 : 2;
    }
    for (int d : load)
        if (empty(d)) return d;
    for (int d : load)
        if (!playing(d)) return d;
    return 1;
}

void AppModel::playNext(int deck) {
    if (!validDeck(deck)) return;
    const size_t i = size_t(deck - 1);
    const auto& track = decks()[i].track;
    if (!track) return;
    const auto list = deckLists_[i];
    if (!list) return;
    auto it = std::find(list->begin(), list->end(), track->url);
    if (it == list->end() || std::next(it) == list->end()) return;
    loadListed(libraryTrack(*std::next(it)), deck, true, list, {});
}

void AppModel::instantDoubles(int to, std::optional<int> from) {
    if (!validDeck(to)) return;
    if (!from) {
        for (int d = 1; d <= kDeckCount; ++d)
            if (engine_->snapshot(d).isMaster) {
                from = d;
                break;
            }
        if (!from) return;
    }
    if (!validDeck(*from) || *from == to || !decks()[size_t(*from - 1)].track) return;
    if (deckLoadLock_) {
        const DeckSnapshot t = engine_->snapshot(to);
        if (t.playing && !t.atEnd && !t.jogTouched) {
            setNotice(ui("load.refused", {int64_t(to)}));
            return;
        }
    }
    const int source = *from;
    const std::string padMode = decks()[size_t(source - 1)].padMode;
    loadListed(*decks()[size_t(source - 1)].track, to, false, deckLists_[size_t(source - 1)],
               [source, to](EnginePort& engine) { engine.send(EngineCommand::copyDeck(source, to)); });
    changeDeck(to, [&](DeckDisplay& d) { d.padMode = padMode; });
}

void AppModel::noticeDeckRefusals(const DeckDisplays& decks) {
    for (size_t i = 0; i < kDeckCount; ++i) {
        if (!decks[i].snapshot) continue;
        const DeckSnapshot& s = *decks[i].snapshot;
        if (refusalSerials_[i] == s.refusalSerial) continue;
        // The first serial seen for a deck is where counting starts, not a new refusal.
        const bool first = !refusalSerials_[i];
        refusalSerials_[i] = s.refusalSerial;
        if (first) continue;
        const std::string key = refusalNoticeKey(s.refusal);
        if (!key.empty()) setNotice(ui(key, {int64_t(i + 1)}));
    }
}

QuitActivity AppModel::quitActivity() const {
    QuitActivity a;
    a.recording = vovi7_.recording();
    const int count = std::max(1, engine_->deckCount());
    for (int d = 1; d <= count; ++d)
        if (engine_->snapshot(d).playing) a.playing = true;
    // A sampler slot that sounds counts as much as a deck (a silent voice holds a negative slot).
    const SamplerState sampler = engine_->samplerState();
    for (int64_t slot : sampler.playingSlot)
        if (slot >= 0) a.playing = true;
    // The sampler's sequencer counts too: a take being recorded, a sequence playing.
    if (sampler.seqRecording) a.recording = true;
    if (sampler.seqPlaying) a.playing = true;
    return a;
}

bool AppModel::anyDeckPlaying() const {
    // The engine's own state, not the last tick's copy: a deck that just started counts at once.
    for (int d = 1; d <= kDeckCount; ++d)
        if (engine_->snapshot(d).playing) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Cues

CueStore::TrackCues AppModel::currentCues(int deck) const {
    CueStore::TrackCues cues;
    if (!validDeck(deck)) return cues;
    const DeckDisplay& d = decks()[size_t(deck - 1)];
    const DeckSnapshot s = engine_->snapshot(deck);
    for (size_t slot = 0; slot < s.hotCues.size(); ++slot) {
        if (!(s.hotCues[slot] >= 0)) continue;
        CueStore::HotCue h;
        h.slot = int(slot);
        h.seconds = s.hotCues[slot];
        if (s.hotLoopEnds[slot] > h.seconds) h.end = s.hotLoopEnds[slot];
        if (auto it = d.hotCueColors.find(int(slot)); it != d.hotCueColors.end()) {
            h.red = it->second.red;
            h.green = it->second.green;
            h.blue = it->second.blue;
        }
        if (auto it = d.hotCueComments.find(int(slot)); it != d.hotCueComments.end()) h.comment = it->second;
        cues.hotCues.push_back(h);
    }
    cues.memoryCues = s.memoryCues;
    if (!s.memoryLoopEnds.empty()) cues.memoryLoopEnds = s.memoryLoopEnds;
    std::vector<CueStore::MemoryMark> marks;
    for (double t : s.memoryCues) {
        const int64_t key = memoryCueKey(t);
        CueStore::MemoryMark m;
        m.seconds = t;
        bool any = false;
        if (auto it = d.memoryColors.find(key); it != d.memoryColors.end()) {
            m.red = it->second.red;
            m.green = it->second.green;
            m.blue = it->second.blue;
            any = true;
        }
        if (auto it = d.memoryComments.find(key); it != d.memoryComments.end()) {
            m.comment = it->second;
            any = true;
        }
        if (any) marks.push_back(m);
    }
    if (!marks.empty()) cues.memoryMarks = marks;
    cues.savedAt = clock_->wallSince2001();
    return cues;
}

bool AppModel::cueSaveArmed(int deck) const { return validDeck(deck) && cueSaveArmed_[size_t(deck - 1)].has_value(); }

void AppModel::saveCuesIfChanged(int deck) {
    if (!validDeck(deck)) return;
    const size_t i = size_t(deck - 1);
    const auto& armed = cueSaveArmed_[i];
    const DeckDisplay& d = decks()[i];
    if (!armed || !d.track || d.track->url != *armed) return;
    CueStore::TrackCues cues = currentCues(deck);
    if (const auto& last = lastSavedCues_[i]) {
        CueStore::TrackCues a = cues, b = *last;
        a.savedAt = b.savedAt = 0;
        if (a == b) return;
    }
    if (auto r = CueStore(dirs_.cues).save(cues, *armed); !r) {
        log::error("library", "cue save failed: " + dirs_.cues.string());
        // The deck stays armed and the last record kept: the next periodic save tries again.
        setNotice(ui("cues.saveFailed", {armed->filename().string()}));
        return;
    }
    lastSavedCues_[i] = cues;
}

void AppModel::armCueSaving(int deck, const std::filesystem::path& url) {
    if (!validDeck(deck)) return;
    const DeckDisplay& d = decks()[size_t(deck - 1)];
    if (!d.track || d.track->url != url) return;
    lastSavedCues_[size_t(deck - 1)] = currentCues(deck);
    cueSaveArmed_[size_t(deck - 1)] = url;
}

// ---------------------------------------------------------------------------------------------
// Quit

void AppModel::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // What is pending reaches the disk before the devices stop.
    for (int d = 1; d <= kDeckCount; ++d) saveCuesIfChanged(d);
    // The units as they are now, once the engine has shown the modes sent at start.
    if (launchFxModes_.empty()) lastSavedFX_ = {engine_->fxState(1), engine_->fxState(2)};
    saveEffects();
    library_->quittingTagList();
    library_->autoExportAtQuit();
    library_->flush();
    if (controller_) controller_->stop();
    missing_.shutdown();
    if (output_) output_->stop();
    if (nullOutput_) nullOutput_->stop();
    audioRunning_ = false;
    defaults_.flush();
}

}  // namespace sorvane
