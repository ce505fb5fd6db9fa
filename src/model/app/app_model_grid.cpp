// Grid and phrase editing of the loaded tracks: the decks' grid-edit entries, the grid edits and
// their commit to the engine, the decks, the track list and the track-edit store, undo and redo,
// the analysis lock and reanalysis, phrase edits, automatic gain and the metronome levels.
#include <QPointer>

#include <cmath>

#include "analysis/analysis_parts.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// The name notices give a track: its tag title, else its file name without the extension.
std::string gridTrackName(const LibraryTrack& track) {
    if (track.tagTitle) return *track.tagTitle;
    return track.url.stem().string();
}

void clearAnalysisLock(TrackEdits& e) {
    e.analysisLocked.reset();
    e.lockedGrid.reset();
    e.lockedKey.reset();
    e.lockedVocal.reset();
    e.lockedVocalLevels.reset();
}

void lockedFromAnalysis(TrackEdits& e, const std::optional<TrackAnalysis>& a) {
    e.lockedKey = a ? a->key : std::nullopt;
    e.lockedVocal = a ? a->vocal : std::nullopt;
    e.lockedVocalLevels = a ? a->vocalLevels : std::nullopt;
}

// Halves away from zero at one decimal, then within ±24 dB.
double steppedGain(double current, double step) {
    double g = std::round((current + step) * 10) / 10;
    if (!std::isfinite(g)) return 0;
    if (g <= -24) g = -24;
    if (g > 24) g = 24;
    return g;
}

}  // namespace

bool AppModel::holdsTrack(int deck, const fs::path& url) const {
    const GridEditModel::Deck* e = gridEdit_.deck(deck);
    if (!e || !validDeck(deck) || !e->url || *e->url != url) return false;
    const auto& track = decks()[size_t(deck - 1)].track;
    return track && track->url == url;
}

void AppModel::setDeckEdits(int deck, const TrackEdits& edits) {
    const GridEditModel::Deck* own = gridEdit_.deck(deck);
    if (!own) return;
    const std::optional<fs::path> url = own->url;
    for (int d = 1; d <= int(gridEdit_.decks().size()); ++d) {
        // One track on two decks has one record: what either deck changes, both hold.
        if (d != deck && !(url && holdsTrack(d, *url))) continue;
        GridEditModel::Deck e = gridEdit_.decks()[size_t(d - 1)];
        e.edits = edits;
        gridEdit_.setDeck(d - 1, e);
        if (d != deck) syncGridDesk(d);
    }
}

void AppModel::gridEditDidLoad(int deck, const fs::path& url, const TrackEdits& edits) {
    const GridEditModel::Deck* entry = gridEdit_.deck(deck);
    if (!entry || !validDeck(deck)) return;
    GridEditModel::Deck d = *entry;
    d.record = GridEditRecord{};
    d.url = url;
    d.edits = edits;
    // The store's copy was read before this load reached the main thread; a deck already playing
    // the track holds the newer working copy.
    for (int other = 1; other <= kDeckCount; ++other)
        if (other != deck && holdsTrack(other, url)) {
            d.edits = gridEdit_.decks()[size_t(other - 1)].edits;
            break;
        }
    d.cutMode = false;
    d.range = GridEditRange::wholeTrack;
    d.originalSource.reset();
    d.selectedBar.reset();
    gridEdit_.setDeck(deck - 1, d);
    gridDesk()->reset(deck);
    syncGridDesk(deck);
    // While no deck's metronome sounds every deck is silent already; otherwise the loaded deck
    // gets its level again (the followed deck) or silence.
    if (gridEdit_.metronomeFollow.following) {
        std::vector<int> levels;
        for (const auto& e : gridEdit_.decks()) levels.push_back(e.metronome);
        engine_->send(EngineCommand::metronomeLevel(deck, gridEdit_.metronomeFollow.engineLevel(deck, levels)));
    }
}

void AppModel::syncGridDesk(int deck) {
    const GridEditModel::Deck* e = gridEdit_.deck(deck);
    if (!e || !validDeck(deck)) return;
    const DeckDisplay& d = decks()[size_t(deck - 1)];
    GridEditDesk::Settings s;
    s.range = e->range;
    s.locked = e->edits.isLocked();
    s.mapBPM = d.beatMap && d.track && d.track->analysis ? d.track->analysis->bpm : std::nullopt;
    gridDesk()->set(s, deck);
}

std::optional<GridState> AppModel::currentGrid(int deck) const {
    if (!validDeck(deck)) return std::nullopt;
    const DeckSnapshot s = engine_->snapshot(deck);
    if (!s.loaded || !(s.gridBPM > 0)) return std::nullopt;
    const DeckDisplay& d = decks()[size_t(deck - 1)];
    if (d.beatMap) {
        const double tempo = d.track && d.track->analysis && d.track->analysis->bpm ? *d.track->analysis->bpm : s.gridBPM;
        auto& cached = dynamicGridCache_[size_t(deck - 1)];
        if (cached && cached->id == d.beatMap->id() && cached->grid.bpm == tempo) return cached->grid;
        GridState g = GridEditDesk::gridOf(*d.beatMap, tempo);
        cached = DynamicGrid{d.beatMap->id(), g};
        return g;
    }
    return GridState(s.gridBPM, s.gridFirstBeat, s.gridFirstDownbeat);
}

bool AppModel::isLocked(int deck) const {
    const GridEditModel::Deck* e = gridEdit_.deck(deck);
    return e && e->edits.isLocked();
}

void AppModel::editGrid(int deck, const GridEditOperation& op) {
    if (!validDeck(deck) || !gridEdit_.deck(deck) || !decks()[size_t(deck - 1)].track) return;
    syncGridDesk(deck);
    if (auto o = gridDesk()->edit(op, deck)) gridEdited(*o);
}

void AppModel::tapGrid(int deck) {
    if (!validDeck(deck) || !gridEdit_.deck(deck) || !decks()[size_t(deck - 1)].track) return;
    syncGridDesk(deck);
    if (auto o = gridDesk()->tap(deck, clock_->now(), true)) gridEdited(*o);
}

void AppModel::gridEdited(const GridEditDesk::Outcome& o) {
    using K = GridEditDesk::Outcome::Kind;
    const int deck = o.deck;
    const GridEditModel::Deck* entry = gridEdit_.deck(deck);
    if (!entry || !validDeck(deck)) return;
    // A controller's edit that arrives after the deck took another track belongs to the old one.
    if (o.resets != gridDesk()->resets(deck) || o.loadSerial != engine_->snapshot(deck).loadSerial) return;
    switch (o.kind) {
    case K::locked: setNotice(ui("gridEdit.locked")); return;
    case K::noGrid: setNotice(ui("gridEdit.noGrid")); return;
    case K::paused: setNotice(ui("gridEdit.tapPaused")); return;
    case K::bpmOutOfRange: setNotice(ui("gridEdit.bpmRange")); return;
    case K::unchanged:
        if (entry->range != o.range) {
            GridEditModel::Deck d = *entry;
            d.range = o.range;
            gridEdit_.setDeck(deck - 1, d);
        }
        return;
    case K::edited: break;
    }
    const DeckDisplay& display = decks()[size_t(deck - 1)];
    if (!o.edit || !display.track) return;
    const GridEditDesk::Edit& e = *o.edit;
    if (e.appliedFromHere()) setNotice(ui("gridEdit.dynamicFromHere"));
    GridEditModel::Deck d = *entry;
    d.range = e.panelRange;
    if (d.record.edited(e.before, d.edits.grid.has_value())) d.originalSource = display.track->gridSource;
    gridEdit_.setDeck(deck - 1, d);
    commitGrid(deck, e.after, e.mapID ? BeatMap::alive(e.mapID) : nullptr, true);
}

void AppModel::commitGrid(int deck, const GridState& grid, const Ref<BeatMap>& sentMap, bool sent) {
    const GridEditModel::Deck* entry = gridEdit_.deck(deck);
    if (!entry) return;
    const Ref<BeatMap> map = sent ? sentMap : gridDesk()->send(grid, deck);
    const GridState constant(grid.bpm, grid.firstBeat, grid.firstDownbeat);
    const GridState& settleGrid = map ? grid : constant;
    const bool hadEdit = entry->edits.grid.has_value();
    const GridEditRecord::Settled settled = entry->record.settle(settleGrid, hadEdit, entry->originalSource.has_value());
    const GridState published = map ? grid : constant.normalized();
    const LibraryTrack::GridSource fallback = map ? LibraryTrack::GridSource::crateline : LibraryTrack::GridSource::edited;
    const LibraryTrack::GridSource source =
        settled.isOriginal ? entry->originalSource.value_or(fallback) : LibraryTrack::GridSource::edited;
    auto publish = [&](LibraryTrack& t) {
        if (t.analysis) {
            t.analysis->bpm = published.bpm;
            t.analysis->firstBeat = published.firstBeat;
            t.analysis->firstDownbeat = published.firstDownbeat;
        }
        t.gridSource = source;
    };
    changeDeck(deck, [&](DeckDisplay& d) {
        d.beatMap = map;
        if (d.track) publish(*d.track);
    });
    if (const auto& track = decks()[size_t(deck - 1)].track)
        if (const auto places = trackPlaces(track->url); !places.empty()) {
            LibraryTrack t = tracks()[places.front()];
            publish(t);
            changeTracks({{places.front(), std::move(t)}});
        }
    TrackEdits edits = gridEdit_.deck(deck)->edits;
    edits.grid = settled.edit;
    setDeckEdits(deck, edits);
    saveEdits(deck);
    syncGridDesk(deck);
}

void AppModel::setGridRange(int deck, GridEditRange range) {
    const GridEditModel::Deck* entry = gridEdit_.deck(deck);
    if (!entry || entry->range == range) return;
    GridEditModel::Deck d = *entry;
    d.range = range;
    gridEdit_.setDeck(deck - 1, d);
    syncGridDesk(deck);
}

void AppModel::undoGrid(int deck) {
    const GridEditModel::Deck* entry = gridEdit_.deck(deck);
    if (!entry || isLocked(deck)) return;
    const std::optional<GridState> current = currentGrid(deck);
    if (!current) return;
    GridEditModel::Deck d = *entry;
    const std::optional<GridState> back = d.record.history.undo(*current);
    if (!back) return;
    gridEdit_.setDeck(deck - 1, d);
    commitGrid(deck, *back, nullptr, false);
}

void AppModel::redoGrid(int deck) {
    const GridEditModel::Deck* entry = gridEdit_.deck(deck);
    if (!entry || isLocked(deck)) return;
    const std::optional<GridState> current = currentGrid(deck);
    if (!current) return;
    GridEditModel::Deck d = *entry;
    const std::optional<GridState> forward = d.record.history.redo(*current);
    if (!forward) return;
    gridEdit_.setDeck(deck - 1, d);
    commitGrid(deck, *forward, nullptr, false);
}

void AppModel::saveEdits(int deck) {
    const GridEditModel::Deck* entry = gridEdit_.deck(deck);
    if (!entry || !entry->url || !validDeck(deck)) return;
    // Edits of a track that has left the deck are not written over another track's.
    const auto& track = decks()[size_t(deck - 1)].track;
    if (!track || track->url != *entry->url) return;
    if (!TrackEditStore(dirs_.edits).save(entry->edits, *entry->url))
        setNotice(ui("gridEdit.saveFailed", {entry->url->filename().string()}));
}

// ---- Analysis lock and reanalysis ----

void AppModel::toggleAnalysisLock(int deck) {
    const GridEditModel::Deck* entry = gridEdit_.deck(deck);
    if (!entry || !validDeck(deck) || !decks()[size_t(deck - 1)].track) return;
    TrackEdits edits = entry->edits;
    if (edits.isLocked()) {
        clearAnalysisLock(edits);
    } else {
        edits.analysisLocked = true;
        edits.lockedGrid = currentGrid(deck);
        lockedFromAnalysis(edits, decks()[size_t(deck - 1)].track->analysis);
    }
    setDeckEdits(deck, edits);
    saveEdits(deck);
    syncGridDesk(deck);
}

void AppModel::setAnalysisLock(const LibraryTrack& track, bool on) {
    for (int deck = 1; deck <= kDeckCount; ++deck) {
        const auto& shown = decks()[size_t(deck - 1)].track;
        if (!shown || shown->url != track.url) continue;
        if (on != isLocked(deck)) toggleAnalysisLock(deck);
        return;
    }
    const TrackEditStore store(dirs_.edits);
    TrackEdits edits = store.load(track.url);
    if (on) {
        edits.analysisLocked = true;
        std::optional<GridState> grid = TrackLoadPlan::editedGrid(edits);
        if (!grid && track.analysis && track.analysis->bpm && track.analysis->firstBeat)
            grid = GridState(*track.analysis->bpm, *track.analysis->firstBeat,
                             track.analysis->firstDownbeat.value_or(*track.analysis->firstBeat));
        edits.lockedGrid = grid;
        lockedFromAnalysis(edits, track.analysis);
    } else {
        clearAnalysisLock(edits);
    }
    if (!store.save(edits, track.url)) setNotice(ui("gridEdit.saveFailed", {track.url.filename().string()}));
}

bool AppModel::isAnalysisLocked(const LibraryTrack& track) const {
    for (int deck = 1; deck <= kDeckCount; ++deck) {
        const auto& shown = decks()[size_t(deck - 1)].track;
        if (shown && shown->url == track.url) return isLocked(deck);
    }
    return TrackEditStore(dirs_.edits).load(track.url).isLocked();
}

void AppModel::reanalyze(const LibraryTrack& track) {
    if (isAnalysisLocked(track)) {
        setNotice(ui("analysis.lockedSkipped", {gridTrackName(track)}));
        return;
    }
    setNotice(ui("analysis.running", {gridTrackName(track)}), NoticeTone::info);
    QPointer<AppModel> self(this);
    analysis(track.url, AnalysisLane::now, true, displayChoices_.analyseVocal(), nullptr, AnalysisJob::Kind::again,
             [self, track](AnalysisOutcome outcome) {
                 if (self) self->reanalysed(track, outcome);
             });
}

void AppModel::reanalysed(const LibraryTrack& track, const AnalysisOutcome& outcome) {
    const std::string name = gridTrackName(track);
    if (!outcome.analysis) {
        setNotice(ui("load.failed", {name}));
        return;
    }
    const TrackAnalysis& fresh = *outcome.analysis;
    // A new tempo discards the grid and phrase edits. They go here, on the main thread and through
    // the deck's working copy when the track is loaded, so no save of the decks is overtaken.
    std::optional<int> holder;
    for (int deck = 1; deck <= kDeckCount && !holder; ++deck)
        if (holdsTrack(deck, track.url)) holder = deck;
    const TrackEditStore store(dirs_.edits);
    TrackEdits edits = holder ? gridEdit_.deck(*holder)->edits : store.load(track.url);
    if (outcome.foundTempo && AnalysisParts::current().bpmGrid && (edits.grid || edits.phrases)) {
        edits.grid.reset();
        edits.phrases.reset();
        if (holder) {
            setDeckEdits(*holder, edits);
            saveEdits(*holder);
        } else {
            (void)store.save(edits, track.url);
        }
    }
    if (const auto places = trackPlaces(track.url); !places.empty()) {
        LibraryTrack t = tracks()[places.front()];
        t.analysis = fresh;
        t.gridSource = LibraryTrack::GridSource::sorvane;
        changeTracks({{places.front(), std::move(t)}});
    }
    for (int deck = 1; deck <= kDeckCount; ++deck) {
        const auto& shown = decks()[size_t(deck - 1)].track;
        if (!shown || shown->url != track.url) continue;
        changeDeck(deck, [&](DeckDisplay& d) { d.track->analysis = fresh; });
        if (!holdsTrack(deck, track.url)) {
            // A load of this track whose edits have not reached the deck yet.
            GridEditModel::Deck e = gridEdit_.decks()[size_t(deck - 1)];
            e.url = track.url;
            e.edits = edits;
            gridEdit_.setDeck(deck - 1, e);
        }
        const std::optional<GridState> edited = TrackLoadPlan::editedGrid(edits);
        std::optional<GridState> grid = edited;
        if (!grid && fresh.bpm && fresh.firstBeat)
            grid = GridState(*fresh.bpm, *fresh.firstBeat, fresh.firstDownbeat.value_or(*fresh.firstBeat));
        if (grid) {
            engine_->send(EngineCommand::setGrid(deck, grid->bpm, grid->firstBeat, grid->firstDownbeat));
            changeDeck(deck, [&](DeckDisplay& d) {
                d.track->gridSource = edited ? LibraryTrack::GridSource::edited : LibraryTrack::GridSource::sorvane;
            });
        }
        applyDeckKey(deck, false);
        syncGridDesk(deck);
    }
    setNotice(ui(outcome.foundTempo ? "analysis.done" : "analysis.failedKept", {name}), NoticeTone::info);
}

// ---- Phrases ----

std::vector<Phrase> AppModel::phrases(int deck) const {
    const GridEditModel::Deck* e = gridEdit_.deck(deck);
    if (!e || !validDeck(deck)) return {};
    if (e->edits.phrases) return *e->edits.phrases;
    const auto& t = decks()[size_t(deck - 1)].track;
    if (t && t->analysis && t->analysis->phrases) return *t->analysis->phrases;
    return {};
}

void AppModel::editPhrases(int deck, const PhraseChange& change) {
    const GridEditModel::Deck* e = gridEdit_.deck(deck);
    if (!e || !validDeck(deck) || !decks()[size_t(deck - 1)].track || !change) return;
    if (isLocked(deck)) {
        setNotice(ui("gridEdit.locked"));
        return;
    }
    const std::vector<Phrase> current = phrases(deck);
    std::vector<Phrase> next = change(current);
    // A drag reports every pointer move: only a move onto another bar changes and saves.
    if (next == current) return;
    TrackEdits edits = e->edits;
    edits.phrases = std::move(next);
    setDeckEdits(deck, edits);
    saveEdits(deck);
}

const std::map<Phrase::Kind, CueColor>& AppModel::phraseCueColors() {
    static const std::map<Phrase::Kind, CueColor> colors = {
        {Phrase::Kind::intro, CueColor{40, 226, 20}},  {Phrase::Kind::verse, CueColor{80, 170, 255}},
        {Phrase::Kind::up, CueColor{255, 200, 40}},    {Phrase::Kind::chorus, CueColor{230, 40, 40}},
        {Phrase::Kind::down, CueColor{48, 90, 255}},   {Phrase::Kind::bridge, CueColor{180, 90, 255}},
        {Phrase::Kind::outro, CueColor{255, 140, 0}},
    };
    return colors;
}

// ---- Automatic gain and metronome ----

std::optional<double> AppModel::autoGainDB(int deck) const {
    const GridEditModel::Deck* e = gridEdit_.deck(deck);
    if (!e || !validDeck(deck)) return std::nullopt;
    const auto& t = decks()[size_t(deck - 1)].track;
    if (!t || !t->analysis) return std::nullopt;
    if (e->edits.autoGainDB) return e->edits.autoGainDB;
    return t->analysis->autoGainDB();
}

void AppModel::nudgeAutoGain(int deck, double step) {
    const std::optional<double> current = autoGainDB(deck);
    if (!current) return;
    const double gain = steppedGain(*current, step);
    TrackEdits edits = gridEdit_.deck(deck)->edits;
    edits.autoGainDB = gain;
    setDeckEdits(deck, edits);
    saveEdits(deck);
    if (gridEdit_.autoGainEnabled()) engine_->send(EngineCommand::autoGain(deck, float(gain)));
}

void AppModel::resetAutoGain(int deck) {
    const GridEditModel::Deck* e = gridEdit_.deck(deck);
    if (!e || !validDeck(deck)) return;
    TrackEdits edits = e->edits;
    edits.autoGainDB.reset();
    setDeckEdits(deck, edits);
    saveEdits(deck);
    if (gridEdit_.autoGainEnabled()) engine_->send(EngineCommand::autoGain(deck, float(autoGainDB(deck).value_or(0))));
}

void AppModel::setAutoGainEnabled(bool on) {
    const bool was = gridEdit_.autoGainEnabled();
    gridEdit_.setAutoGainEnabled(on);
    if (was == on) return;
    // The level heard follows the switch at once, not only from the next load.
    for (int deck = 1; deck <= kDeckCount; ++deck)
        if (decks()[size_t(deck - 1)].track)
            engine_->send(EngineCommand::autoGain(deck, on ? float(autoGainDB(deck).value_or(0)) : 0.0f));
}

void AppModel::sendMetronomeLevels() {
    std::vector<int> levels;
    for (const auto& e : gridEdit_.decks()) levels.push_back(e.metronome);
    for (int deck = 1; deck <= int(levels.size()); ++deck)
        engine_->send(EngineCommand::metronomeLevel(deck, gridEdit_.metronomeFollow.engineLevel(deck, levels)));
}

void AppModel::setMetronome(int deck, int level) {
    if (!gridEdit_.deck(deck)) return;
    std::vector<int> levels;
    for (const auto& e : gridEdit_.decks()) levels.push_back(e.metronome);
    gridEdit_.metronomeFollow.set(deck, level, levels);
    for (size_t i = 0; i < levels.size(); ++i)
        if (gridEdit_.decks()[i].metronome != levels[i]) {
            GridEditModel::Deck e = gridEdit_.decks()[i];
            e.metronome = levels[i];
            gridEdit_.setDeck(int(i), e);
        }
    sendMetronomeLevels();
}

void AppModel::cycleMetronome(int deck) {
    const GridEditModel::Deck* e = gridEdit_.deck(deck);
    if (!e) return;
    const int next = (e->metronome + 1) % 4;
    setMetronome(deck, next);
    // A level chosen here becomes the default level, which moves every sounding deck to it.
    if (next >= 1 && next <= 3 && prefs16_->metronomeLevel() != next - 1) prefs16_->setMetronomeLevel(next - 1);
}

void AppModel::metronomeLevelChanged(int level) {
    if (level < 1 || level > 3) return;
    for (size_t i = 0; i < gridEdit_.decks().size(); ++i)
        if (gridEdit_.decks()[i].metronome > 0 && gridEdit_.decks()[i].metronome != level) {
            GridEditModel::Deck e = gridEdit_.decks()[i];
            e.metronome = level;
            gridEdit_.setDeck(int(i), e);
        }
    sendMetronomeLevels();
}

}  // namespace sorvane
