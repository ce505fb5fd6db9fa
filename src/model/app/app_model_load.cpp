// Loading tracks onto decks, and the analysis decks need.
//
// A load request takes the deck's ticket on the main thread and hands the work to the load
// executor. The pipeline decodes the file, hands the buffer to the engine, shows the track, gets
// the analysis, chooses the grid, sets the deck up and derives what the analysis lacks. Every
// engine command goes through the tickets' lock, every display stage and every store write checks
// the ticket: a newer load (or an unload) on the deck silences the older pipeline completely.
#include <QMetaObject>

#include "analysis/analysis_merge.h"
#include "analysis/analysis_options.h"
#include "analysis/analysis_parts.h"
#include "analysis/auto_gain.h"
#include "analysis/decoder_offset.h"
#include "analysis/intelligent_cues.h"
#include "analysis/key_tag_writer.h"
#include "analysis/track_analyzer.h"
#include "audio/deck/auto_cue.h"
#include "audio/engine/mix_engine.h"
#include "library/interchange/crateline_phrases.h"
#include "library/interchange/crateline_vocal.h"
#include "model/app/app_model.h"
#include "model/app/analysis_progress_state.h"
#include "model/app/ui_text.h"
#include "model/decks/load_failure.h"
#include "platform/log.h"
#include "platform/strings.h"

namespace sorvane {

struct AppModel::LoadJob {
    AppModel* model = nullptr;
    LoadFailure failure;  // why the decode failed, worked out on the pool
    LibraryTrack track;  // as asked; what the pipeline analyses
    LibraryTrack keyed;  // what the deck shows first
    int deck = 0;
    int64_t ticket = 0;
    bool play = false;
    AfterLoad afterLoad;
    std::function<void()> failed;  // told when the file cannot be decoded
    bool startAtCue = false;
    std::optional<int> autoCueLevel;  // the deck's automatic cue, when on
    bool analyseVocal = false;
    bool vocalNeed = false;  // a vocal display or vocal analysis is on
    bool djLoad = true;      // made by the DJ, not by the automix
    IntelligentCueSettings cueSettings;
    double savedAt = 0;  // the cue store's date for cues made by this load
    std::vector<CueStore::HotCue> createdHot;
    VocalReader cratelineVocal;
    std::shared_ptr<CratelineVocal> outsideIndex;  // the outside software's analysis files
    std::optional<VocalLevels> outsideVocal;  // the outside software's levels, when read
    std::shared_ptr<const CratelineGrids> crateline;  // its grid index, once read
    std::shared_ptr<const CratelineLibrary> cratelineXML;  // its XML library, once read
    bool autoGainEnabled = true;
    std::shared_ptr<LoadTickets> tickets;
    std::shared_ptr<EnginePort> engine;
    std::shared_ptr<std::array<std::filesystem::path, kDeckCount>> engineFiles;
    TrackDecoder decode;
    Dirs dirs;
    Executor* pool = nullptr;

    // Filled by the stages.
    Ref<TrackBuffer> buffer;
    double duration = 0;
    CueMarks marks;
    LibraryTrack working;
    TrackEdits edits;
    TrackLoadPlan::Sources sources;
    std::optional<MusicalKey> key;
    Ref<BeatMap> beatMap;

    bool current() const { return tickets->isCurrent(deck, ticket); }
    // Sends only while this load is the deck's latest; the check and the push share the lock.
    bool send(const EngineCommand& c) {
        return tickets->ifCurrent(deck, ticket, [&] { engine->send(c); });
    }
};

void AppModel::onMain(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

DeckLoading::Settings AppModel::loadSettings() const {
    DeckLoading::Settings s;
    s.loadLock = deckLoadLock_;
    s.autoInstantDoubles = autoInstantDoubles_;
    s.doubleClick = 0.3;
    const auto shown = layout_->shownDecks();
    s.shownDecks = std::set<int>(shown.begin(), shown.end());
    return s;
}

void AppModel::load(const LibraryTrack& track, int deck, bool play, std::optional<std::vector<std::filesystem::path>> from,
                    AfterLoad afterLoad) {
    loadListed(track, deck, play,
               from ? std::make_shared<const std::vector<std::filesystem::path>>(std::move(*from)) : nullptr,
               std::move(afterLoad));
}

void AppModel::loadForAutomix(const LibraryTrack& track, int deck, std::function<void(bool loaded)> done) {
    nextLoadFailed_ = [done] { done(false); };
    load(track, deck, false, std::nullopt, [done](EnginePort&) { done(true); });
    nextLoadFailed_ = nullptr;
}

void AppModel::loadListed(const LibraryTrack& track, int deck, bool play,
                          std::shared_ptr<const std::vector<std::filesystem::path>> from, AfterLoad afterLoad) {
    std::function<void()> failed = std::move(nextLoadFailed_);
    nextLoadFailed_ = nullptr;
    if (!validDeck(deck) || deck > engine_->deckCount()) {
        if (failed) failed();
        return;
    }
    auto snapshot = [this](int d) { return engine_->snapshot(d); };
    if (!DeckLoading::mayLoad(deck, engine_->deckCount(), snapshot, loadSettings())) {
        setNotice(ui("load.refused", {int64_t(deck)}));
        if (failed) failed();
        return;
    }
    // An accepted load ends a running pre-listen at once.
    browserPreview_->perform(browserPreview_->desk().deckLoaded());
    const size_t i = size_t(deck - 1);
    // Cue changes made on the old track reach the store before cue saving is disarmed.
    saveCuesIfChanged(deck);
    cueSaveArmed_[i].reset();
    // Continuous playing follows the list the track came from, else the one on screen.
    deckLists_[i] = from ? std::move(from) : onScreenOrder();

    auto job = std::make_shared<LoadJob>();
    job->model = this;
    job->track = track;
    job->keyed = track;
    job->keyed.databaseKey = displayChoices_.keyDisplay().databaseKey(track.cratelineKeyText);
    job->analyseVocal = displayChoices_.analyseVocal();
    job->vocalNeed = job->analyseVocal || displayChoices_.showVocalEnlarged() || gridEdit_.showVocalOnWaveform();
    job->djLoad = !vovi7_.automixOwnLoad;
    job->cueSettings = gridEdit_.cueSettings();
    job->autoGainEnabled = gridEdit_.autoGainEnabled();
    job->savedAt = clock_->wallSince2001();
    job->cratelineVocal = vocalReader();
    job->outsideIndex = cratelineVocal_;
    job->crateline = crateline_;
    job->cratelineXML = cratelineLibrary_;
    job->deck = deck;
    job->play = play;
    job->afterLoad = std::move(afterLoad);
    job->failed = std::move(failed);
    job->startAtCue = job->afterLoad ? false : loadStartAtCue_;
    job->autoCueLevel = job->afterLoad ? std::nullopt : prefs16_->autoCue(deck);
    job->tickets = loadTickets_;
    job->engine = engine_;
    job->engineFiles = engineFiles_;
    job->decode = decode_;
    job->dirs = dirs_;
    job->pool = loadPool_;
    job->ticket = loadTickets_->take(deck);
    loadPool_->post([this, job] { decodeStage(job); });
}

// Pool.
void AppModel::decodeStage(std::shared_ptr<LoadJob> job) {
    if (!job->current()) return;  // overtaken before it started: nothing to decode
    auto decoded = job->decode(job->track.url, job->engine->sampleRate());
    if (!decoded) {
        log::notice("library", "load failed: " + decoded.error().description());
        job->failure = LoadFailure::of(job->track.url, decoded.error());
        onMain([this, job] { decodeFailed(job); });
        return;
    }
    job->buffer = decoded.value();
    job->duration = job->buffer->duration();
    const bool handed = job->tickets->ifCurrent(job->deck, job->ticket, [&] {
        if (job->engine->load(job->buffer, job->deck)) (*job->engineFiles)[size_t(job->deck - 1)] = job->track.url;
    });
    if (!handed) return;
    TrackLoadPlan::Sources early;
    early.duration = job->duration;
    early.storedCues = CueStore(job->dirs.cues).load(job->track.url);
    // The outside library's entry for the file: its grid and cues, on our timeline.
    if (job->cratelineXML)
        if (const CratelineLibrary::Track* outside = job->cratelineXML->track(job->track.url)) {
            early.cratelineXMLGrid = outside->grid;
            early.cratelineCues = outside->cues;
            early.cratelineShift = DecoderOffset::cratelineToPlayback(job->track.url);
        }
    job->marks = TrackLoadPlan::marks(early);
    job->sources = early;
    onMain([this, job] { firstDisplay(job); });
}

// Main.
void AppModel::decodeFailed(std::shared_ptr<LoadJob> job) {
    setNotice(job->failure.notice(job->track.title()));
    if (job->failed) job->failed();
    const int deck = job->deck;
    const size_t i = size_t(deck - 1);
    // A failed load leaves one defined state: the engine and the display hold the same track. When
    // an overtaken load already reached the engine, the deck is emptied rather than left showing
    // another track than it plays.
    const std::filesystem::path shown = decks()[i].track ? decks()[i].track->url : std::filesystem::path();
    bool emptied = false;
    job->tickets->ifCurrent(deck, job->ticket, [&] {
        auto& held = (*job->engineFiles)[i];
        if (held != shown) {
            job->engine->unload(deck);
            held.clear();
            emptied = true;
        }
    });
    if (!job->current()) return;
    if (emptied && decks()[i].track) {
        changeDeck(deck, [](DeckDisplay& d) {
            DeckDisplay fresh;
            fresh.snapshot = d.snapshot;
            fresh.padMode = d.padMode;
            fresh.mixer = d.mixer;
            d = fresh;
        });
        sentKeys_[i].reset();
    }
    // The deck keeps its track, and its cues keep being saved.
    if (decks()[i].track) armCueSaving(deck, decks()[i].track->url);
}

// Main.
void AppModel::firstDisplay(std::shared_ptr<LoadJob> job) {
    if (!job->current()) return;
    changeDeck(job->deck, [&](DeckDisplay& d) {
        d.track = job->keyed;
        d.beatMap = nullptr;
        d.artwork.reset();
        d.hotCueColors = job->marks.hotColors;
        d.hotCueComments = job->marks.hotComments;
        d.memoryColors = job->marks.memoryColors;
        d.memoryComments = job->marks.memoryComments;
        d.vocal.reset();
    });
    cratelineVocalRead_[size_t(job->deck - 1)].reset();
    syncDeckTags();
    library_->trackLoaded(job->deck);
    setNotice(std::nullopt);
    job->pool->post([this, job] { analysisStage(job); });
}

// Pool.
void AppModel::analysisStage(std::shared_ptr<LoadJob> job) {
    job->working = job->keyed;
    if (job->working.analysis) {
        gridStage(job);
        return;
    }
    analysisForUse(job->track.url, AnalysisPolicy::Purpose::deckLoad, job->analyseVocal,
                   [this, job](std::optional<TrackAnalysis> analysis) {
                       job->working.analysis = std::move(analysis);
                       job->pool->post([this, job] { gridStage(job); });
                   });
}

// Pool.
void AppModel::gridStage(std::shared_ptr<LoadJob> job) {
    if (!job->current()) return;
    job->edits = TrackEditStore(job->dirs.edits).load(job->track.url);
    TrackLoadPlan::Sources& s = job->sources;
    s.duration = job->duration;
    s.edits = job->edits;
    if (const auto& a = job->working.analysis; a && a->bpm)
        s.sorvaneGrid = GridState(*a->bpm, a->firstBeat.value_or(0), a->firstDownbeat.value_or(0));
    if (job->crateline) {
        s.cratelineAnalysisGrid = job->crateline->grid(job->track.url, job->duration);
        if (s.cratelineAnalysisGrid) s.cratelineShift = DecoderOffset::cratelineToPlayback(job->track.url);
    }
    if (auto chosen = TrackLoadPlan::grid(s)) {
        if (chosen->source != TrackLoadPlan::GridSource::sorvane) {
            job->working.gridSource = chosen->source == TrackLoadPlan::GridSource::edited
                                          ? LibraryTrack::GridSource::edited
                                          : LibraryTrack::GridSource::crateline;
            if (auto& a = job->working.analysis) {
                a->bpm = chosen->grid.bpm;
                a->firstBeat = chosen->grid.firstBeat;
                a->firstDownbeat = chosen->grid.firstDownbeat;
            }
        } else {
            job->working.gridSource = LibraryTrack::GridSource::sorvane;
        }
    }
    if (job->working.databaseKey) job->key = job->working.databaseKey->key;
    else if (job->working.analysis && job->working.analysis->key) job->key = job->working.analysis->key;
    if (auto list = TrackLoadPlan::dynamicGrid(s)) job->beatMap = BeatMap::make(list->beats, list->numbers);
    onMain([this, job] {
        if (!job->current()) return;
        changeDeck(job->deck, [&](DeckDisplay& d) { d.beatMap = job->beatMap; });
        // A new track starts a new tap run, a new edit history and its own lock.
        gridEditDidLoad(job->deck, job->track.url, job->edits);
        job->pool->post([this, job] { engineStage(job); });
    });
}

// Pool: the deck's set-up commands, then what the analysis lacks.
void AppModel::engineStage(std::shared_ptr<LoadJob> job) {
    const int deck = job->deck;
    for (const auto& c : TrackLoadPlan::loadCommands(deck, job->sources, job->key, job->startAtCue)) job->send(c);
    if (job->beatMap)
        job->tickets->ifCurrent(deck, job->ticket, [&] { job->engine->setBeatMap(job->beatMap, deck); });
    // Automatic cue: where the music first reaches the deck's level, after any start-at-cue.
    if (job->autoCueLevel) {
        const TrackBuffer& b = *job->buffer;
        if (auto at = CratelineAutoCue::cueSeconds(b.left(), b.right(), b.frames(), b.sampleRate(), *job->autoCueLevel))
            job->send(EngineCommand::deckDouble(CommandKind::loadCue, deck, *at));
    }
    if (job->play) job->send(EngineCommand::deckBool(CommandKind::faderStart, deck, true));

    // Derivations on the buffer already in memory. Stores are written only while this load is
    // still the deck's latest, so an overtaken load leaves them alone.
    const TrackBuffer& b = *job->buffer;
    const size_t frames = size_t(std::max<int64_t>(b.frames(), 0));
    const AnalysisCache cache(job->dirs.cache);
    std::optional<GridState> playGrid;
    // With a vocal display on, the outside software's levels come first; only without them is
    // the track's own vocal measured.
    if (job->vocalNeed)
        job->outsideVocal =
            job->cratelineVocal(job->track.url, job->duration, DecoderOffset::cratelineToPlayback(job->track.url));
    const bool ownVocal = job->analyseVocal && !job->outsideVocal;
    if (auto& a = job->working.analysis) {
        if (auto list = TrackLoadPlan::dynamicGrid(job->sources)) {
            std::vector<int64_t> numbers(list->numbers.begin(), list->numbers.end());
            const auto chosen = TrackLoadPlan::grid(job->sources);
            playGrid = GridState(chosen->grid.bpm, chosen->grid.firstBeat, chosen->grid.firstDownbeat, list->beats, numbers);
        } else if (a->bpm && a->firstBeat) {
            playGrid = GridState(*a->bpm, *a->firstBeat, a->firstDownbeat.value_or(*a->firstBeat));
        }
        // With the outside grid, the outside software's own phrases, placed on the play grid.
        if (job->sources.cratelineAnalysisGrid && playGrid && job->outsideIndex) {
            if (auto info = CratelinePhrases::info(job->track.url, *job->outsideIndex)) {
                const auto outside = job->sources.cratelineAnalysisGrid->shifted(job->sources.cratelineShift);
                auto list = CratelinePhrases::phrases(
                    *info, [&](int64_t beat) { return CratelinePhrases::beatTime(beat, outside); }, *playGrid);
                if (!list.empty()) {
                    a->phrases = std::move(list);
                    a->phraseGrid = playGrid;
                }
            }
        }
        const bool locked = job->edits.isLocked();
        const bool phrasesCurrent = a->phrases && a->phraseGrid == playGrid;
        if (!locked && !phrasesCurrent && playGrid && playGrid->isValid()) {
            a->phrases = TrackAnalyzer::phrases(b.left(), b.right(), frames, b.sampleRate(), *playGrid);
            a->phraseGrid = playGrid;
            if (job->current()) (void)cache.store(*a, job->track.url);
        }
        if (!locked && ownVocal && !a->vocalLevels) {
            a->vocalLevels = TrackAnalyzer::vocalLevels(b.left(), b.right(), frames, b.sampleRate());
            if (auto cached = cache.load(job->track.url); cached && !cached->vocalLevels && job->current()) {
                cached->vocalLevels = a->vocalLevels;
                (void)cache.store(*cached, job->track.url);
            }
        }
        if (job->current()) AutoGain::measureIfMissing(*a, b.left(), b.right(), frames, b.sampleRate(), cache, job->track.url);
    }
    const double gain = AutoGain::onLoad(job->autoGainEnabled, job->edits.autoGainDB, job->working.analysis);
    job->send(EngineCommand::autoGain(deck, float(gain)));
    if (job->working.analysis && playGrid) intelligentCues(*job, *playGrid);

    if (job->afterLoad && job->current()) job->afterLoad(*job->engine);
    if (!job->current()) return;
    onMain([this, job] { finalDisplay(job); });
}

namespace {

// The hot cue colour of the phrase a cue marks.
std::optional<std::array<int, 3>> phraseCueColor(Phrase::Kind kind) {
    switch (kind) {
    case Phrase::Kind::intro: return std::array<int, 3>{40, 226, 20};
    case Phrase::Kind::verse: return std::array<int, 3>{80, 170, 255};
    case Phrase::Kind::up: return std::array<int, 3>{255, 200, 40};
    case Phrase::Kind::chorus: return std::array<int, 3>{230, 40, 40};
    case Phrase::Kind::down: return std::array<int, 3>{48, 90, 255};
    case Phrase::Kind::bridge: return std::array<int, 3>{180, 90, 255};
    case Phrase::Kind::outro: return std::array<int, 3>{255, 140, 0};
    }
    return std::nullopt;
}

}  // namespace

// Pool. On a track without cues, once per file: cues at the phrases, when the settings ask.
void AppModel::intelligentCues(LoadJob& job, const GridState& playGrid) {
    const IntelligentCueSettings& settings = job.cueSettings;
    if (!settings.setDuringAnalysis || job.edits.intelligentCueApplied.value_or(false) ||
        TrackLoadPlan::hasCues(job.sources))
        return;
    // Only the deck's latest load writes the stores.
    if (!job.current()) return;
    std::vector<Phrase> phrases;
    if (job.edits.phrases) phrases = *job.edits.phrases;
    else if (job.working.analysis->phrases) phrases = *job.working.analysis->phrases;
    const auto created = IntelligentCue::create(playGrid, job.duration, phrases, settings, {}, {}, std::nullopt);
    CueStore::TrackCues cues;
    for (const auto& pick : created.hotCues) {
        job.send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, job.deck, pick.slot, pick.point.seconds));
        CueStore::HotCue h;
        h.slot = pick.slot;
        h.seconds = pick.point.seconds;
        if (pick.point.phrase) {
            if (const auto rgb = phraseCueColor(*pick.point.phrase)) {
                h.red = (*rgb)[0];
                h.green = (*rgb)[1];
                h.blue = (*rgb)[2];
            }
            if (settings.addComment) h.comment = L(IntelligentCue::commentKey(*pick.point.phrase));
        }
        cues.hotCues.push_back(h);
    }
    for (const auto& point : created.memoryCues) {
        job.send(EngineCommand::deckDouble(CommandKind::placeMemoryCue, job.deck, point.seconds));
        cues.memoryCues.push_back(point.seconds);
    }
    if (!cues.hotCues.empty() || !cues.memoryCues.empty()) {
        cues.savedAt = job.savedAt;
        if (job.current()) (void)CueStore(job.dirs.cues).save(cues, job.track.url);
    }
    job.createdHot = cues.hotCues;
    // Decided once per file, also when nothing was created.
    job.edits.intelligentCueApplied = true;
    if (job.current()) (void)TrackEditStore(job.dirs.edits).save(job.edits, job.track.url);
}

// Main.
void AppModel::finalDisplay(std::shared_ptr<LoadJob> job) {
    if (!job->current()) return;
    const int deck = job->deck;
    if (job->djLoad && vovi7_.automix) vovi7_.automix->djLoaded(deck);
    LibraryTrack final = job->working;
    if (const auto places = trackPlaces(final.url); !places.empty()) {
        const size_t k = places.front();
        LibraryTrack t = tracks()[k];
        t.analysis = final.analysis;
        t.gridSource = final.gridSource;
        if (t.cratelineKeyText != final.cratelineKeyText) {
            t.cratelineKeyText = final.cratelineKeyText;
            t.databaseKey = displayChoices_.keyDisplay().databaseKey(final.cratelineKeyText);
        }
        final = t;
        changeTracks({{k, std::move(t)}});
    }
    changeDeck(deck, [&](DeckDisplay& d) {
        d.track = final;
        d.vocal = job->outsideVocal ? job->outsideVocal : final.analysis ? final.analysis->vocalLevels : std::nullopt;
        for (const auto& h : job->createdHot) {
            if (h.red && h.green && h.blue) d.hotCueColors[h.slot] = CueColor{*h.red, *h.green, *h.blue};
            if (h.comment) d.hotCueComments[h.slot] = *h.comment;
        }
    });
    sentKeys_[size_t(deck - 1)] = job->key;
    applyDeckKey(deck, false);
    // The load decided the track's intelligent cues (and stored that); the deck's working copy of
    // its edits says so too, so its next save keeps it.
    if (job->edits.intelligentCueApplied && holdsTrack(deck, job->track.url) &&
        !gridEdit_.deck(deck)->edits.intelligentCueApplied) {
        TrackEdits edits = gridEdit_.deck(deck)->edits;
        edits.intelligentCueApplied = job->edits.intelligentCueApplied;
        setDeckEdits(deck, edits);
    }
    // With a vocal display on, the deck shows the levels of its own analysis; the outside
    // software's are read only otherwise.
    if (job->vocalNeed) {
        cratelineVocalRead_[size_t(deck - 1)] = job->track.url;
    } else {
        cratelineVocalRead_[size_t(deck - 1)].reset();
        loadCratelineVocalForDecks();
    }
    const std::filesystem::path url = job->track.url;
    clock_->after(0.5, this, [this, deck, url] { armCueSaving(deck, url); });
}

void AppModel::unload(int deck) {
    auto snapshot = [this](int d) { return engine_->snapshot(d); };
    auto hasTrack = [this](int d) { return validDeck(d) && decks()[size_t(d - 1)].track.has_value(); };
    const auto decision =
        DeckLoading::unloadPressed(deck, std::min(engine_->deckCount(), kDeckCount), snapshot, loadSettings(), hasTrack);
    if (decision.kind == DeckLoading::UnloadKind::ignored) return;
    if (decision.kind == DeckLoading::UnloadKind::refused) {
        setNotice(ui("unload.refused", {int64_t(deck)}));
        return;
    }
    const size_t i = size_t(deck - 1);
    saveCuesIfChanged(deck);
    const int64_t ticket = loadTickets_->take(deck);
    loadTickets_->ifCurrent(deck, ticket, [&] {
        engine_->unload(deck);
        (*engineFiles_)[i].clear();
    });
    cueSaveArmed_[i].reset();
    lastSavedCues_[i].reset();
    sentKeys_[i].reset();
    deckLists_[i].reset();
    changeDeck(deck, [](DeckDisplay& d) {
        DeckDisplay fresh;
        fresh.snapshot = d.snapshot;
        fresh.padMode = d.padMode;
        fresh.mixer = d.mixer;
        d = fresh;
    });
    gridDesk()->reset(deck);
    // The deck's grid-edit entry lets the track go; the panel, metronome and step stay.
    if (const GridEditModel::Deck* e = gridEdit_.deck(deck)) {
        GridEditModel::Deck d = *e;
        d.record = GridEditRecord{};
        d.cutMode = false;
        d.url.reset();
        d.edits = TrackEdits{};
        d.selectedBar.reset();
        gridEdit_.setDeck(deck - 1, d);
    }
    setNotice(std::nullopt);
}

void AppModel::applyDeckKey(int deck, bool libraryText) {
    if (!validDeck(deck)) return;
    const size_t i = size_t(deck - 1);
    if (!decks()[i].track) return;
    if (libraryText) {
        const LibraryTrack entry = libraryTrack(decks()[i].track->url);
        if (entry.cratelineKeyText != decks()[i].track->cratelineKeyText)
            changeDeck(deck, [&](DeckDisplay& d) { d.track->cratelineKeyText = entry.cratelineKeyText; });
    }
    const LibraryTrack& t = *decks()[i].track;
    std::optional<MusicalKey> key;
    if (t.databaseKey) key = t.databaseKey->key;
    else if (t.analysis && t.analysis->key) key = t.analysis->key;
    if (key == sentKeys_[i] && key.has_value() == sentKeys_[i].has_value()) return;
    if (!engine_->snapshot(deck).loaded) return;
    sentKeys_[i] = key;
    engine_->send(EngineCommand::deckSlot(CommandKind::setKey, deck, key ? key->tonic : -1, key ? key->minor : false));
}

}  // namespace sorvane
