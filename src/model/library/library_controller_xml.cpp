// The library controller's crateline XML export: a snapshot of the track list and the playlist
// tree taken on the main thread, the document built and written in the background.
#include <QCoreApplication>
#include <QMetaObject>

#include <unordered_map>

#include "analysis/cue_store.h"
#include "analysis/track_edits_store.h"
#include "control/loading/track_load_plan.h"
#include "model/app/app_model.h"
#include "model/browser/browser_rows.h"
#include "model/library/library_controller.h"
#include "model/app/prompter.h"
#include "platform/atomic_file.h"
#include "library/interchange/collection_auto_export.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/defaults.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

CratelineXMLExport::BeatGridMode LibraryController::xmlBeatGrid() const {
    if (auto raw = defaults().intValue(xmlBeatGridKey))
        if (auto mode = CratelineXMLExport::beatGridMode(*raw)) return *mode;
    return CratelineXMLExport::BeatGridMode::changePoints;
}

void LibraryController::setXmlBeatGrid(CratelineXMLExport::BeatGridMode mode) {
    defaults().set(xmlBeatGridKey, int64_t(mode));
}

std::optional<LibraryController::CratelineXMLJob> LibraryController::cratelineXMLJob() const {
    if (!model_) return std::nullopt;
    CratelineXMLJob job;
    const auto snapshot = model_->tracksSnapshot();
    const SharedTrackList& tracks = *snapshot;
    std::unordered_map<std::string, int64_t> position;
    position.reserve(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) position[LibraryStore::pathKey(tracks[i].url)] = int64_t(i);  // the later wins
    job.inputs.reserve(tracks.size());
    for (const auto& t : tracks) job.inputs.emplace_back(t, record(t));

    // Playlist entries are the rows the browser would list for each playlist.
    BrowserRowInputs in = BrowserRowInputs::of(snapshot, store_, missing_);
    in.now = nowSince2001();
    BrowserRowIndex index(in);
    std::function<CratelineXMLExport::Node(const PlaylistNode&)> node = [&](const PlaylistNode& n) {
        if (n.kind == PlaylistNode::Kind::folder) {
            std::vector<CratelineXMLExport::Node> children;
            if (n.children)
                for (const auto& c : *n.children) children.push_back(node(c));
            return CratelineXMLExport::Node::folder(n.name, std::move(children));
        }
        in.source = BrowserSource::playlist(n.id);
        std::vector<int64_t> entries;
        for (const auto& row : BrowserRows::build(in, &index)) {
            if (auto at = position.find(LibraryStore::pathKey(row.track().url)); at != position.end())
                entries.push_back(at->second);
        }
        return CratelineXMLExport::Node::playlist(n.name, std::move(entries));
    };
    for (const auto& n : store_->playlists) job.tree.push_back(node(n));
    job.xmlLibrary = model_->cratelineLibrary();
    job.mode = xmlBeatGrid();
    job.version = QCoreApplication::applicationVersion().toStdString();
    job.cueDirectory = cueDirectory();
    job.editsDirectory = editsDirectory();
    return job;
}

namespace {

CratelineXMLExport::Track xmlExportTrack(const LibraryTrack& track, const TrackRecord& record,
                                      const CratelineLibrary* xml, const CueStore& cues, const TrackEditStore& edits) {
    const CratelineLibrary::Track* outside = xml ? xml->track(track.url) : nullptr;

    // The user's grid, else the outside software's, else the track's own analysis.
    std::optional<GridState> grid;
    TrackLoadPlan::Sources sources;
    sources.edits = edits.load(track.url);
    if (auto chosen = TrackLoadPlan::grid(sources); chosen && chosen->source == TrackLoadPlan::GridSource::edited)
        grid = chosen->grid;
    if (!grid && outside && outside->grid) {
        const auto& g = *outside->grid;
        std::optional<std::vector<int64_t>> numbers;
        if (g.beatNumbers) numbers = std::vector<int64_t>(g.beatNumbers->begin(), g.beatNumbers->end());
        grid = GridState(g.bpm, g.firstBeat, g.firstDownbeat, g.beats, std::move(numbers));
    }
    if (!grid && track.analysis && track.analysis->bpm && track.analysis->firstBeat) {
        const auto& a = *track.analysis;
        grid = GridState(*a.bpm, *a.firstBeat, a.firstDownbeat.value_or(*a.firstBeat));
    }
    double duration = 0;
    if (track.analysis) duration = track.analysis->duration;
    else if (record.duration) duration = *record.duration;
    else if (outside) duration = outside->duration;

    CratelineXMLExport::Track out;
    out.record = record;
    if (grid) out.beats = CratelineXMLExport::beats(*grid, duration);

    if (auto stored = cues.load(track.url)) {
        for (const auto& h : stored->hotCues) {
            CratelineXMLExport::Mark m;
            m.name = h.comment.value_or("");
            m.slot = h.slot;
            m.startMs = CratelineXMLExport::milliseconds(h.seconds);
            if (h.end) m.endMs = CratelineXMLExport::milliseconds(*h.end);
            if (h.red && h.green && h.blue) m.color = CueColor{*h.red, *h.green, *h.blue};
            out.marks.push_back(std::move(m));
        }
        for (size_t j = 0; j < stored->memoryCues.size(); ++j) {
            const double at = stored->memoryCues[j];
            CratelineXMLExport::Mark m;
            if (stored->memoryMarks) {
                for (const auto& mark : *stored->memoryMarks) {
                    if (std::fabs(mark.seconds - at) < 0.0005) {
                        m.name = mark.comment.value_or("");  // only the first close mark speaks
                        break;
                    }
                }
            }
            m.startMs = CratelineXMLExport::milliseconds(at);
            if (auto end = stored->memoryLoopEnd(j)) m.endMs = CratelineXMLExport::milliseconds(*end);
            out.marks.push_back(std::move(m));
        }
    } else if (outside) {
        for (const auto& c : outside->cues) {
            CratelineXMLExport::Mark m;
            m.name = c.name;
            m.slot = c.hotCueSlot;
            m.startMs = CratelineXMLExport::milliseconds(c.start);
            if (c.end) m.endMs = CratelineXMLExport::milliseconds(*c.end);
            if (c.color) m.color = CueColor{int(std::clamp<int64_t>(c.color->red, 0, 255)),
                                            int(std::clamp<int64_t>(c.color->green, 0, 255)),
                                            int(std::clamp<int64_t>(c.color->blue, 0, 255))};
            out.marks.push_back(std::move(m));
        }
    }

    if (track.cratelineKeyText) out.tonality = *track.cratelineKeyText;
    else if (track.databaseKey) out.tonality = track.databaseKey->key.name();
    else if (track.analysis && track.analysis->key) out.tonality = track.analysis->key->name();
    return out;
}

}  // namespace

std::pair<std::string, int64_t> LibraryController::cratelineXMLData(const CratelineXMLJob& job) {
    const CueStore cues(job.cueDirectory.empty() ? CueStore::defaultDirectory() : job.cueDirectory);
    const TrackEditStore edits(job.editsDirectory.empty() ? TrackEditStore::defaultDirectory() : job.editsDirectory);
    std::vector<CratelineXMLExport::Track> tracks;
    tracks.reserve(job.inputs.size());
    for (const auto& [track, record] : job.inputs)
        tracks.push_back(xmlExportTrack(track, record, job.xmlLibrary.get(), cues, edits));
    return {CratelineXMLExport::data(tracks, job.tree, "Sorvane", job.version, "Sorvane", job.mode),
            int64_t(tracks.size())};
}

Status<FileError> LibraryController::writeCratelineXML(const CratelineXMLJob& job, const fs::path& target) {
    const CueStore cues(job.cueDirectory.empty() ? CueStore::defaultDirectory() : job.cueDirectory);
    const TrackEditStore edits(job.editsDirectory.empty() ? TrackEditStore::defaultDirectory() : job.editsDirectory);
    return writeFileAtomically(target, [&](const AtomicPieceWrite& write) {
        // Pieces of about 64 KiB: one track's beats at a time in memory, few writes.
        std::string pending;
        auto sink = [&](std::string_view piece) {
            pending += piece;
            if (pending.size() < 65536) return true;
            const bool ok = write(pending);
            pending.clear();
            return ok;
        };
        CratelineXMLExport::Writer w(sink, int64_t(job.inputs.size()), "Sorvane", job.version, "Sorvane", job.mode);
        for (const auto& [track, record] : job.inputs)
            if (!w.track(xmlExportTrack(track, record, job.xmlLibrary.get(), cues, edits))) return false;
        return w.finish(job.tree) && write(pending);
    });
}

void LibraryController::autoExportAtQuit() {
    const auto target = CollectionAutoExport::quitTarget(defaults(), paths::home());
    if (!target) return;
    const auto job = cratelineXMLJob();
    if (!job) return;
    if (auto written = writeCratelineXML(*job, *target); !written)
        log::error("library", "collection export at quit failed: " + target->string() + ": " + written.error().message);
}

void LibraryController::exportCratelineXML() {
    if (!model_) return;
    FilePanel p;
    p.mode = FilePanel::Mode::Save;
    p.suggestedName = "crateline.xml";
    p.extensions = {"xml"};
    prompter().choose(p, [this](std::vector<std::string> chosen) {
        if (chosen.empty() || chosen.front().empty()) return;
        const fs::path target(chosen.front());
        auto job = cratelineXMLJob();
        if (!job) return;
        news(L("clxml.export.running"));
        QPointer<LibraryController> self(this);
        seams_.worker->post([self, target, job = std::move(*job)] {
            auto [bytes, count] = cratelineXMLData(job);
            const bool ok = bool(writeFileAtomically(target, bytes));
            QMetaObject::invokeMethod(
                self.data(),
                [self, ok, count, name = target.filename().string()] {
                    if (!self) return;
                    if (ok) self->news(L("clxml.export.done", {count, name}));
                    else self->notice(L("playlist.export.failed", {name}));
                },
                Qt::QueuedConnection);
        });
    });
}

}  // namespace sorvane
