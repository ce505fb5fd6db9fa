// The analysis queue on the main thread and the bodies of its jobs.
//
// Every analysis the application runs is a job of one queue in three lanes (deck, now,
// background). Jobs start while the slot limit allows, each body on the analysis executor at its
// lane's priority; the result comes back to the main thread, lands in the track list and reaches
// every caller that waits. Jobs of the now and background lanes carry a stop: a watcher checks
// every 0.25 s whether a playing deck or waiting deck jobs want their slot, and a stopped job goes
// back to the front of its lane instead of failing.
#include <QPointer>

#include <algorithm>

#include "analysis/analysis_merge.h"
#include "analysis/analysis_options.h"
#include "analysis/analysis_parts.h"
#include "analysis/key_tag_writer.h"
#include "analysis/track_analyzer.h"
#include "model/app/analysis_progress_state.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "platform/processors.h"

namespace sorvane {

namespace fs = std::filesystem;
using Kind = AppModel::AnalysisJob::Kind;

namespace {

// Stores a job's result. The cache entry is named before decoding, so a file changed during the
// analysis never gets this result; but a key written into the file's tag changes the file too,
// and the result then belongs under the file as it is after that write.
void storeResult(const AnalysisCache& cache, const std::optional<AnalysisCache::Entry>& named,
                 const TrackAnalysis& result, const fs::path& url, const std::optional<MusicalKey>& tagKey) {
    if (!named) return;
    if (tagKey && cache.entry(url) == named) {
        if (KeyTagWriter::write(*tagKey, url).kind == KeyTagWriter::Outcome::Kind::written) {
            (void)cache.store(result, url);
            return;
        }
    }
    (void)cache.store(result, *named);
}

struct Decoded {
    Ref<TrackBuffer> buffer;
    size_t frames = 0;
};

// The file at 44100 Hz, or none when it cannot be decoded or the stop was set meanwhile.
std::optional<Decoded> decodeForAnalysis(const fs::path& url, const AnalysisStop* stop, const TrackDecoder& decode) {
    if (stop && stop->isStopped()) return std::nullopt;
    auto decoded = decode(url, 44100);
    if (!decoded) return std::nullopt;
    if (stop && stop->isStopped()) return std::nullopt;
    Decoded d{decoded.value(), size_t(std::max<int64_t>(decoded.value()->frames(), 0))};
    return d;
}

}  // namespace

int AppModel::analysisSlots() const {
    const int cores = seams_.activeProcessors ? std::max(seams_.activeProcessors(), 1) : activeProcessorCount();
    return int(std::max<int64_t>(AnalysisOptions::current().process.concurrentTracks(cores), 1));
}

// ---------------------------------------------------------------------------------------------
// Asking

void AppModel::analysisForUse(const fs::path& url, AnalysisPolicy::Purpose purpose, std::optional<bool> vocal,
                              AnalysisDone done, std::shared_ptr<AnalysisStop> giveUp) {
    const AnalysisCache cache(dirs_.cache);
    const std::optional<TrackAnalysis> current = cache.load(url);
    const std::optional<TrackAnalysis> older = current ? std::nullopt : cache.loadAnyVersion(url);
    const auto plan = AnalysisPolicy::plan(current.has_value(), older.has_value(), purpose);
    switch (plan.step) {
    case AnalysisPolicy::Step::useStored:
        done(AnalysisMerge::applyingLock(TrackEditStore(dirs_.edits).load(url), *current));
        return;
    case AnalysisPolicy::Step::useOlder:
        onMain([this, url, vocal] { requestAnalysis(url, AnalysisLane::background, vocal); });
        done(AnalysisMerge::applyingLock(TrackEditStore(dirs_.edits).load(url), *older));
        return;
    case AnalysisPolicy::Step::analyse:
        onMain([this, url, vocal, lane = plan.lane, done = std::move(done), giveUp = std::move(giveUp)]() mutable {
            analysis(url, lane, false, vocal, std::move(giveUp), std::nullopt,
                     [done = std::move(done)](AnalysisOutcome o) { done(std::move(o.analysis)); });
        });
        return;
    }
}

void AppModel::analysis(const fs::path& url, AnalysisLane lane, bool again, std::optional<bool> vocal,
                        std::shared_ptr<AnalysisStop> giveUp, std::optional<AnalysisJob::Kind> kind,
                        OutcomeDone done) {
    // Built now: without a vocal choice the display choice decides, as it is at the request.
    const AnalysisJob job{url, kind ? *kind : again ? Kind::again : Kind::cachedOrNew,
                          vocal.value_or(displayChoices_.analyseVocal())};
    if (giveUp && giveUp->isStopped()) {
        if (done) done(AnalysisOutcome{});
        return;
    }
    queueAnalysis(job, lane, std::move(done), giveUp);
}

void AppModel::requestAnalysis(const fs::path& url, AnalysisLane lane, std::optional<bool> vocal) {
    const AnalysisJob job{url, Kind::cachedOrNew, vocal.value_or(displayChoices_.analyseVocal())};
    if (analysisQueue_.add(job, lane)) analysisQueueChanged();
}

void AppModel::analyzeMissing() {
    const bool vocal = displayChoices_.analyseVocal();
    bool took = false;
    for (const LibraryTrack& t : tracks()) {
        if (t.analysis && t.analysis->version > 4) continue;
        const AnalysisLane lane = t.analysis ? AnalysisLane::background : AnalysisLane::now;
        if (analysisQueue_.add(AnalysisJob{t.url, Kind::cachedOrNew, vocal}, lane)) took = true;
    }
    if (took) analysisQueueChanged();
}

void AppModel::queueAnalysis(const AnalysisJob& job, AnalysisLane lane, OutcomeDone done,
                             const std::shared_ptr<AnalysisStop>& token) {
    if (done) analysisWaiters_.push_back({job, Waiter{std::move(done), token}});
    analysisQueue_.add(job, lane);
    // A deck waits: running jobs of less urgent lanes make room at once.
    if (lane == AnalysisLane::deck) stopAnalysesThatShouldStop(false);
    analysisQueueChanged();
}

// ---------------------------------------------------------------------------------------------
// Running

void AppModel::stopAnalysesThatShouldStop(bool anyDeckPlaying) {
    const int limit = analysisSlots();
    for (const auto& [job, stop] : analysisStops_)
        if (analysisQueue_.shouldStop(job, anyDeckPlaying, limit)) stop->stop();
}

// Every 0.25 s while jobs that may give way run: a deck that starts playing, or more urgent jobs
// than free slots, stop them.
void AppModel::watchAnalyses() {
    if (analysisStops_.empty() || shutDown_) {
        analysisWatcher_ = false;
        return;
    }
    stopAnalysesThatShouldStop(anyDeckPlaying());
    clock_->after(0.25, this, [this] { watchAnalyses(); });
}

void AppModel::analysisQueueChanged() {
    while (auto next = analysisQueue_.next(anyDeckPlaying(), analysisSlots())) startAnalysis(next->first);
    const int count = analysisQueue_.waitingCount() + analysisQueue_.runningCount();
    if (count != analyzingCount_) {
        analyzingCount_ = count;
        emit changed();
    }
    // Jobs wait and none runs (the background lane waits for the decks to stop): look again soon.
    if (analysisQueue_.waitingCount() > 0 && analysisQueue_.runningCount() == 0 && !analysisRetry_ && !shutDown_) {
        analysisRetry_ = true;
        clock_->after(0.25, this, [this] {
            analysisRetry_ = false;
            analysisQueueChanged();
        });
    }
}

void AppModel::startAnalysis(const AnalysisJob& job) {
    const AnalysisLane lane = analysisQueue_.runningLane(job).value_or(AnalysisLane::now);
    const bool hasWaiters = std::any_of(analysisWaiters_.begin(), analysisWaiters_.end(),
                                        [&](const auto& w) { return w.first == job; });
    const auto priority = AnalysisPolicy::priority(lane, hasWaiters, anyDeckPlaying());
    std::shared_ptr<AnalysisStop> stop;
    if (lane != AnalysisLane::deck) {
        stop = std::make_shared<AnalysisStop>();
        analysisStops_.push_back({job, stop});
        if (!analysisWatcher_) {
            analysisWatcher_ = true;
            clock_->after(0.25, this, [this] { watchAnalyses(); });
        }
    }
    // The track list shows how far the decoding has got; the job always ends its mark.
    AnalysisProgressState::shared().began(job.url);
    auto sink = AnalysisProgressState::sink(job.url);
    QPointer<AppModel> self(this);
    analysisPool_->postWithPriority(
        [self, job, stop, sink, decode = decode_, dirs = dirs_] {
            AnalysisOutcome outcome;
            {
                AnalysisProgressSink::Binding bound(sink);
                switch (job.kind) {
                case Kind::cachedOrNew: outcome.analysis = analyze(job.url, job.vocal, stop.get(), decode, dirs); break;
                case Kind::again: outcome = analyzeAgain(job.url, stop.get(), decode, dirs); break;
                case Kind::keyOnly: outcome = analyzeKeyOnly(job.url, stop.get(), decode, dirs); break;
                case Kind::missing: outcome = analyzeMissingParts(job.url, job.vocal, stop.get(), decode, dirs); break;
                }
            }
            const bool stopped = stop && stop->isStopped();
            QMetaObject::invokeMethod(
                self.data(),
                [self, job, stopped, outcome = std::move(outcome)]() mutable {
                    AnalysisProgressState::shared().ended(job.url);
                    if (self) self->analysisFinished(job, std::move(outcome), stopped);
                },
                Qt::QueuedConnection);
        },
        int(priority));
}

void AppModel::analysisFinished(const AnalysisJob& job, AnalysisOutcome outcome, bool stopped) {
    analysisStops_.erase(std::remove_if(analysisStops_.begin(), analysisStops_.end(),
                                        [&](const auto& e) { return e.first == job; }),
                         analysisStops_.end());
    const auto abandoned = std::find(abandonedRunning_.begin(), abandonedRunning_.end(), job);
    const bool wasAbandoned = abandoned != abandonedRunning_.end();
    if (wasAbandoned) abandonedRunning_.erase(abandoned);
    if (stopped && !outcome.analysis) {
        const bool waited = std::any_of(analysisWaiters_.begin(), analysisWaiters_.end(),
                                        [&](const auto& w) { return w.first == job; });
        // Stopped to give way: back to the front of its lane, its callers keep waiting.
        if (wasAbandoned && !waited) analysisQueue_.finish(job);
        else analysisQueue_.requeueFront(job);
        analysisQueueChanged();
        return;
    }
    analysisQueue_.finish(job);
    // A new analysis asked for again reaches the list through its caller, not here.
    if (job.kind != Kind::again && outcome.analysis) {
        if (const auto places = trackPlaces(job.url); !places.empty()) {
            LibraryTrack t = tracks()[places.front()];
            t.analysis = outcome.analysis;
            if (replaceTracks({{places.front(), std::move(t)}})) announceAnalysedTracks();
        }
    }
    std::vector<OutcomeDone> resume;
    for (auto it = analysisWaiters_.begin(); it != analysisWaiters_.end();) {
        if (it->first == job) {
            resume.push_back(std::move(it->second.done));
            it = analysisWaiters_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& done : resume) done(outcome);
    analysisQueueChanged();
}

void AppModel::abandonAnalysis(const std::shared_ptr<AnalysisStop>& giveUp) {
    if (!giveUp) return;
    giveUp->stop();
    std::vector<AnalysisJob> jobs;
    std::vector<OutcomeDone> resume;
    for (auto it = analysisWaiters_.begin(); it != analysisWaiters_.end();) {
        const auto& token = it->second.token;
        const bool same = !token.owner_before(giveUp) && !giveUp.owner_before(token) && !token.expired();
        if (!same) {
            ++it;
            continue;
        }
        if (std::find(jobs.begin(), jobs.end(), it->first) == jobs.end()) jobs.push_back(it->first);
        resume.push_back(std::move(it->second.done));
        it = analysisWaiters_.erase(it);
    }
    for (const AnalysisJob& job : jobs) {
        // Other callers still waiting keep the job.
        if (std::any_of(analysisWaiters_.begin(), analysisWaiters_.end(), [&](const auto& w) { return w.first == job; }))
            continue;
        // A library track without an analysis, or with one of format version 4 or lower, still
        // needs what a cachedOrNew job makes.
        const bool libraryNeeds =
            job.kind == Kind::cachedOrNew && std::any_of(tracks().begin(), tracks().end(), [&](const LibraryTrack& t) {
                return t.url == job.url && (!t.analysis || t.analysis->version <= 4);
            });
        if (libraryNeeds) continue;
        if (analysisQueue_.isRunning(job)) {
            for (const auto& [j, stop] : analysisStops_)
                if (j == job) {
                    stop->stop();
                    abandonedRunning_.push_back(job);
                }
        } else {
            analysisQueue_.remove(job);
        }
    }
    for (auto& done : resume) done(AnalysisOutcome{});
    const int count = analysisQueue_.waitingCount() + analysisQueue_.runningCount();
    if (count != analyzingCount_) {
        analyzingCount_ = count;
        emit changed();
    }
}

// ---------------------------------------------------------------------------------------------
// Job bodies (any thread; they read the stores and never touch the model)

std::optional<TrackAnalysis> AppModel::analyze(const fs::path& url, bool vocal, const AnalysisStop* stop,
                                               const TrackDecoder& decode, const Dirs& dirs) {
    const TrackEdits edits = TrackEditStore(dirs.edits).load(url);
    const AnalysisCache cache(dirs.cache);
    if (auto cached = cache.load(url)) return AnalysisMerge::applyingLock(edits, *cached);
    const auto entry = cache.entry(url);
    const auto decoded = decodeForAnalysis(url, stop, decode);
    if (!decoded) return std::nullopt;
    const TrackBuffer& b = *decoded->buffer;
    std::optional<TrackAnalysis> fresh;
    if (edits.isLocked())
        fresh = TrackAnalyzer::analyzeWaveformOnly(b.left(), b.right(), decoded->frames, b.sampleRate());
    else
        fresh = TrackAnalyzer::analyze(b.left(), b.right(), decoded->frames, b.sampleRate(), vocal, stop,
                                       AnalysisOptions::current());
    if (!fresh) return std::nullopt;
    const std::optional<TrackAnalysis> previous = cache.loadAnyVersion(url);
    const TrackAnalysis restricted = AnalysisParts::current().restrict(*fresh, previous);
    const TrackAnalysis result = AnalysisMerge::applyingLock(edits, AnalysisMerge::merged(restricted, previous));
    const bool writeTag = !edits.isLocked() && AnalysisOptions::current().writeKeyToTag;
    storeResult(cache, entry, result, url, writeTag ? restricted.key : std::nullopt);
    return result;
}

AppModel::AnalysisOutcome AppModel::analyzeAgain(const fs::path& url, const AnalysisStop* stop,
                                                 const TrackDecoder& decode, const Dirs& dirs) {
    const AnalysisCache cache(dirs.cache);
    const auto entry = cache.entry(url);
    const auto decoded = decodeForAnalysis(url, stop, decode);
    if (!decoded) return {};
    const TrackBuffer& b = *decoded->buffer;
    const AnalysisOptions options = AnalysisOptions::current();
    const auto fresh = TrackAnalyzer::analyze(b.left(), b.right(), decoded->frames, b.sampleRate(), false, stop, options);
    if (!fresh) return {};
    const std::optional<TrackAnalysis> previous = cache.loadAnyVersion(url);
    const TrackAnalysis restricted = AnalysisParts::current().restrict(*fresh, previous);
    // What the new analysis lacks (vocal data among it: vocals are not detected here) comes from
    // the stored one. The user's grid and phrase edits are left to the model's main thread.
    const TrackAnalysis result = AnalysisMerge::merged(restricted, previous);
    storeResult(cache, entry, result, url, options.writeKeyToTag ? restricted.key : std::nullopt);
    return {result, restricted.bpm.has_value()};
}

AppModel::AnalysisOutcome AppModel::analyzeKeyOnly(const fs::path& url, const AnalysisStop* stop,
                                                   const TrackDecoder& decode, const Dirs& dirs) {
    const AnalysisCache cache(dirs.cache);
    const auto entry = cache.entry(url);
    std::optional<TrackAnalysis> stored = entry ? cache.loadAnyVersion(*entry) : std::nullopt;
    // Never analysed: a whole analysis, without vocal levels.
    if (!stored) return {analyze(url, false, stop, decode, dirs), false};
    const auto decoded = decodeForAnalysis(url, stop, decode);
    if (!decoded) return {};
    const TrackBuffer& b = *decoded->buffer;
    const auto found = TrackAnalyzer::detectKey(b.left(), b.right(), decoded->frames, b.sampleRate());
    if (stop && stop->isStopped()) return {};
    if (found) {
        stored->key = found->first;
        stored->keyConfidence = found->second;
        storeResult(cache, entry, *stored, url,
                    AnalysisOptions::current().writeKeyToTag ? std::optional(found->first) : std::nullopt);
    }
    // The cache holds the detected key; a locked key still wins in what the decks show.
    return {AnalysisMerge::applyingLock(TrackEditStore(dirs.edits).load(url), *stored), false};
}

AppModel::AnalysisOutcome AppModel::analyzeMissingParts(const fs::path& url, bool vocal, const AnalysisStop* stop,
                                                        const TrackDecoder& decode, const Dirs& dirs) {
    const AnalysisCache cache(dirs.cache);
    const auto entry = cache.entry(url);
    const std::optional<TrackAnalysis> stored = entry ? cache.loadAnyVersion(*entry) : std::nullopt;
    const auto decoded = decodeForAnalysis(url, stop, decode);
    if (!decoded) return {};
    const TrackBuffer& b = *decoded->buffer;
    // Only the precision and the tempo range count: no key tag, the normal processing mode.
    AnalysisOptions options;
    options.highPrecision = AnalysisOptions::current().highPrecision;
    options.bpmRange = AnalysisOptions::current().bpmRange;
    const auto fresh = TrackAnalyzer::analyze(b.left(), b.right(), decoded->frames, b.sampleRate(), vocal, stop, options);
    if (!fresh) return {};
    const TrackAnalysis restricted = AnalysisParts::current().restrict(*fresh, stored);
    const TrackAnalysis result = AnalysisMissingData::filled(stored, restricted);
    storeResult(cache, entry, result, url, std::nullopt);
    return {AnalysisMerge::applyingLock(TrackEditStore(dirs.edits).load(url), result), false};
}

// ---------------------------------------------------------------------------------------------
// Batch commands of the track list

void AppModel::analyzeKeys(const std::vector<LibraryTrack>& tracks) {
    if (tracks.empty()) return;
    QPointer<AppModel> self(this);
    auto go = [self, tracks] {
        if (!self) return;
        const TrackEditStore edits(self->dirs_.edits);
        std::vector<fs::path> taken;
        for (const LibraryTrack& t : tracks) {
            if (edits.load(t.url).isLocked()) continue;
            std::error_code ec;
            if (!fs::exists(t.url, ec)) continue;
            taken.push_back(t.url);
        }
        if (taken.empty()) {
            self->setNotice(ui("analysis.key.none"));
            return;
        }
        self->setNotice(ui("analysis.key.running", {int64_t(taken.size())}), NoticeTone::info);
        const bool vocal = self->displayChoices_.analyseVocal();
        for (const fs::path& url : taken)
            self->analysis(url, AnalysisLane::now, false, vocal, nullptr, Kind::keyOnly, [self, url](AnalysisOutcome o) {
                if (self && o.analysis) self->analysisOnDecks(url, *o.analysis);
            });
    };
    if (tracks.size() == 1) {
        go();
        return;
    }
    Prompt p;
    p.title = ui("analysis.key.confirm.title").toStdString();
    p.message = ui("analysis.key.confirm.message").toStdString();
    p.buttons = {ui("common.ok").toStdString(), ui("common.cancel").toStdString()};
    p.cancelButton = 1;
    prompter_->ask(p, [go](PromptAnswer a) {
        if (a.button == 0) go();
    });
}

void AppModel::analyzeMissingData(const std::vector<LibraryTrack>& tracks) {
    const AnalysisParts parts = AnalysisParts::current();
    const bool vocal = displayChoices_.analyseVocal();
    std::vector<fs::path> kept;
    for (const LibraryTrack& t : tracks)
        if (AnalysisMissingData::needsAnalysis(t.analysis, parts, vocal)) kept.push_back(t.url);
    if (kept.empty()) {
        setNotice(ui("analysis.missing.none"), NoticeTone::info);
        return;
    }
    setNotice(ui("analysis.missing.running", {int64_t(kept.size())}), NoticeTone::info);
    QPointer<AppModel> self(this);
    for (const fs::path& url : kept)
        analysis(url, AnalysisLane::now, false, vocal, nullptr, Kind::missing, [self, url](AnalysisOutcome o) {
            if (self && o.analysis) self->analysisOnDecks(url, *o.analysis);
        });
}

// Every deck holding the file shows the new analysis and follows its key.
void AppModel::analysisOnDecks(const fs::path& url, const TrackAnalysis& analysis) {
    for (int d = 1; d <= kDeckCount; ++d) {
        const auto& shown = decks()[size_t(d - 1)].track;
        if (!shown || shown->url != url) continue;
        changeDeck(d, [&](DeckDisplay& r) { r.track->analysis = analysis; });
        applyDeckKey(d, false);
    }
}

}  // namespace sorvane
