// What the outside DJ software stores about the user's tracks, on the decks: the library's own
// key texts as database keys, its vocal levels while a vocal display is on, and its beat grids.
#include <QMetaObject>
#include <QPointer>

#include "analysis/decoder_offset.h"
#include "library/interchange/crateline_grids.h"
#include "library/interchange/crateline_vocal.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"

namespace sorvane {

void AppModel::displayChoicesChanged() {
    // Every view redraws with the new choices.
    emit changed();
    setDecks(decks());
    applyDatabaseKeys();
    loadCratelineVocalForDecks();
}

void AppModel::applyDatabaseKeys() {
    const bool fromDatabase = displayChoices_.keyFromDatabase();
    if (appliedKeyFromDatabase_ == fromDatabase) return;
    appliedKeyFromDatabase_ = fromDatabase;
    const KeyDisplay display = displayChoices_.keyDisplay();
    std::vector<LibraryTrack> list = tracks();
    bool any = false;
    for (auto& t : list) {
        auto key = display.databaseKey(t.cratelineKeyText);
        if (key == t.databaseKey) continue;
        t.databaseKey = std::move(key);
        any = true;
    }
    if (any) setTracks(std::move(list));  // also syncs the decks' tags
    for (int d = 1; d <= kDeckCount; ++d) applyDeckKey(d, false);
    relatedChanged();
}

void AppModel::loadCratelineVocalForDecks() {
    if (!displayChoices_.showVocalEnlarged() && !gridEdit_.showVocalOnWaveform() && !displayChoices_.analyseVocal())
        return;
    for (int d = 1; d <= kDeckCount; ++d) {
        const size_t i = size_t(d - 1);
        const auto& track = decks()[i].track;
        if (!track) continue;
        const std::filesystem::path url = track->url;
        if (cratelineVocalRead_[i] == url) continue;  // asked already, found or not
        const double duration = engine_->snapshot(d).duration;
        if (!(duration > 0)) continue;  // audio not loaded yet: a later call asks
        cratelineVocalRead_[i] = url;
        QPointer<AppModel> self(this);
        loadPool_->post([self, read = vocalReader(), url, duration, d] {
            // The levels start where the outside software's decoding of the file starts.
            auto levels = read(url, duration, DecoderOffset::cratelineToPlayback(url));
            if (!levels) return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, levels = std::move(*levels), url, d]() mutable {
                    if (!self) return;
                    const size_t i = size_t(d - 1);
                    // A late read never covers a newer track.
                    const auto& shown = self->decks()[i].track;
                    if (!shown || shown->url != url || self->cratelineVocalRead_[i] != url) return;
                    self->changeDeck(d, [&](DeckDisplay& r) { r.vocal = std::move(levels); });
                },
                Qt::QueuedConnection);
        });
    }
}

AppModel::VocalReader AppModel::vocalReader() const {
    if (seams_.cratelineVocal) return seams_.cratelineVocal;
    return [index = cratelineVocal_](const std::filesystem::path& url, double duration, double start) {
        return index->levels(url, duration, start);
    };
}

void AppModel::loadCratelineGrids() {
    QPointer<AppModel> self(this);
    loadPool_->post([self, vocal = cratelineVocal_] {
        auto grids = std::make_shared<const CratelineGrids>(CratelineGrids::defaultDirectory());
        // The vocal and phrase index is built here too, so no deck load waits for it.
        vocal->prepare();
        QMetaObject::invokeMethod(
            self.data(),
            [self, grids] {
                if (!self) return;
                self->crateline_ = grids;
                const int count = grids->count(), variable = grids->variableTempoCount();
                self->gridStatus_ = count < 1 ? QString() : ui("status.grids", {int64_t(count)});
                self->gridStatusDetail_ =
                    variable != 0 ? ui("status.grids.variable", {int64_t(count), int64_t(variable)}) : self->gridStatus_;
                emit self->changed();
                self->applyLateCratelineGrids(*grids);
                if (self->environment("SV_PERF_DEMO"))
                    self->print("perf: crateline grids read (" + std::to_string(count) + ")");
            },
            Qt::QueuedConnection);
    });
}

void AppModel::applyLateCratelineGrids(const CratelineGrids& grids) {
    for (int d = 1; d <= kDeckCount; ++d) {
        const size_t i = size_t(d - 1);
        const auto& shown = decks()[i].track;
        if (!shown || shown->gridSource != LibraryTrack::GridSource::sorvane || !shown->analysis) continue;
        const DeckSnapshot snapshot = engine_->snapshot(d);
        if (!snapshot.loaded || snapshot.playing) continue;
        auto outside = grids.grid(shown->url, snapshot.duration);
        if (!outside) continue;
        TrackLoadPlan::Sources s;
        s.duration = snapshot.duration;
        s.cratelineAnalysisGrid = std::move(outside);
        if (const auto& a = shown->analysis; a->bpm)
            s.sorvaneGrid = GridState(*a->bpm, a->firstBeat.value_or(0), a->firstDownbeat.value_or(0));
        s.cratelineShift = DecoderOffset::cratelineToPlayback(shown->url);
        const auto chosen = TrackLoadPlan::grid(s);
        if (!chosen || chosen->source != TrackLoadPlan::GridSource::cratelineAnalysis) continue;
        const GridState plan = chosen->grid;
        engine_->send(EngineCommand::setGrid(d, plan.bpm, plan.firstBeat, plan.firstDownbeat));
        Ref<BeatMap> map;
        if (auto list = TrackLoadPlan::dynamicGrid(s)) {
            map = BeatMap::make(list->beats, list->numbers);
            if (map) engine_->setBeatMap(map, d);
        }
        changeDeck(d, [&](DeckDisplay& r) { r.beatMap = map; });
        changeDeck(d, [&](DeckDisplay& r) {
            if (r.track) r.track->gridSource = LibraryTrack::GridSource::crateline;
        });
        changeDeck(d, [&](DeckDisplay& r) {
            if (!r.track || !r.track->analysis) return;
            r.track->analysis->bpm = plan.bpm;
            r.track->analysis->firstBeat = plan.firstBeat;
            r.track->analysis->firstDownbeat = plan.firstDownbeat;
        });
    }
}

}  // namespace sorvane
