// The crateline XML library on the application model: choosing and reading the file in the
// background, and merging its tracks into the track list; the tracks of one of its playlists.
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <unordered_map>

#include "library/interchange/collection_import.h"
#include "library/interchange/crateline_reading.h"
#include "library/store/library_store.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "platform/defaults.h"

namespace sorvane {

namespace fs = std::filesystem;

int64_t AppModel::playlistCount(const std::vector<std::shared_ptr<CratelineLibrary::Playlist>>& playlists) {
    int64_t n = 0;
    for (const auto& p : playlists) {
        if (!p) continue;
        if (p->isFolder) n += p->children ? playlistCount(*p->children) : 0;
        else ++n;
    }
    return n;
}

LibraryTrack AppModel::cratelineTrack(const CratelineLibrary::Track& x, const AnalysisCache& cache) {
    auto text = [](const std::string& s) { return s.empty() ? std::nullopt : std::optional<std::string>(s); };
    LibraryTrack t;
    t.url = *x.url;
    t.analysis = cache.loadAnyVersion(t.url);
    t.tagTitle = text(x.title);
    t.artist = text(x.artist);
    t.album = text(x.album);
    t.genre = text(x.genre);
    t.added = x.added;
    t.cratelineID = x.id;
    t.trackNumber = x.trackNumber;
    t.discNumber = x.discNumber;
    t.cratelineKeyText = text(x.key);
    t.info.grouping = x.grouping;
    t.info.mixName = x.mixName;
    t.info.fileSize = x.size;
    t.info.bitrate = x.bitRate;
    t.info.sampleRate = x.sampleRate;
    return t;
}

void AppModel::chooseCratelineXML() {
    FilePanel p;
    p.mode = FilePanel::Mode::OpenFiles;
    p.title = ui("crateline.hint").toStdString();
    p.extensions = {"xml"};
    prompter().choose(p, [self = QPointer<AppModel>(this)](std::vector<std::string> chosen) {
        if (!self || chosen.empty() || chosen.front().empty()) return;
        const fs::path file(chosen.front());
        self->defaults_.set("cratelineXML", file.string());
        self->loadCratelineXML(file);
    });
}

void AppModel::loadCratelineXML(const fs::path& file) {
    cratelineStatus_ = ui("crateline.loading");
    emit changed();
    // Reads may overlap; each carries a generation, and only the newest publishes.
    const uint64_t generation = ++cratelineGeneration_;
    QPointer<AppModel> self(this);
    loadPool_->post([self, file, generation, cacheDir = dirs_.cache] {
        auto read = CratelineReading::load(file);
        if (!read) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, file, generation] {
                    if (!self || generation != self->cratelineGeneration_) return;
                    self->cratelineStatus_.clear();
                    self->setNotice(ui("crateline.failed", {file.filename().string()}));
                    emit self->changed();
                },
                Qt::QueuedConnection);
            return;
        }
        const int64_t tooDeep = read.value().playlistsTooDeep;
        auto library = std::make_shared<const CratelineLibrary>(std::move(read.value().library));
        auto found = std::make_shared<std::map<std::string, LibraryTrack>>();
        const AnalysisCache cache(cacheDir);
        for (const auto& [id, x] : library->tracks) {
            if (!x.url || !LibraryController::usableAudioFile(*x.url)) continue;
            (*found)[LibraryStore::pathKey(*x.url)] = cratelineTrack(x, cache);
        }
        const int64_t playlists = playlistCount(library->playlists);
        QMetaObject::invokeMethod(
            self.data(),
            [self, library, found, playlists, tooDeep, generation] {
                if (!self || generation != self->cratelineGeneration_) return;
                self->cratelineLibrary_ = library;
                self->cratelineTracks_ = std::move(*found);
                const int64_t kept = int64_t(self->cratelineTracks_.size());
                QString status = ui("crateline.loaded", {kept, playlists});
                if (kept < int64_t(library->tracks.size()))
                    status += QString::fromUtf8(" \u00B7 ") + ui("crateline.missing", {int64_t(library->tracks.size()) - kept});
                if (tooDeep > 0) status += QString::fromUtf8(" \u00B7 ") + ui("crateline.tooDeep", {tooDeep});
                self->cratelineStatus_ = status;
                emit self->changed();
                self->mergeCrateline();
            },
            Qt::QueuedConnection);
    });
}

void AppModel::mergeCrateline() {
    if (cratelineTracks_.empty()) return;
    std::vector<LibraryTrack> work = tracks();
    std::unordered_map<std::string, size_t> at;
    for (size_t i = 0; i < work.size(); ++i) at[LibraryStore::pathKey(work[i].url)] = i;  // the last wins
    const KeyDisplay keys = displayChoices_.keyDisplay();
    std::vector<fs::path> added;
    for (const auto& [key, entry] : cratelineTracks_) {
        LibraryTrack x = entry;
        x.databaseKey = keys.databaseKey(x.cratelineKeyText);
        auto it = at.find(key);
        if (it == at.end()) {
            at[key] = work.size();
            added.push_back(x.url);
            work.push_back(std::move(x));
            continue;
        }
        LibraryTrack& t = work[it->second];
        // The outside library's texts and numbers win; facts read from the file itself stay.
        t.cratelineID = x.cratelineID;
        t.cratelineKeyText = x.cratelineKeyText;
        t.databaseKey = x.databaseKey;
        if (x.tagTitle) t.tagTitle = x.tagTitle;
        if (x.artist) t.artist = x.artist;
        if (x.album) t.album = x.album;
        if (x.genre) t.genre = x.genre;
        if (x.added) t.added = x.added;
        if (x.trackNumber) t.trackNumber = x.trackNumber;
        if (x.discNumber) t.discNumber = x.discNumber;
        if (!x.info.grouping.empty()) t.info.grouping = x.info.grouping;
        if (!x.info.mixName.empty()) t.info.mixName = x.info.mixName;
        if (!t.info.fileSize) t.info.fileSize = x.info.fileSize;
        if (!t.info.bitrate) t.info.bitrate = x.info.bitrate;
        if (!t.info.sampleRate) t.info.sampleRate = x.info.sampleRate;
    }
    if (!added.empty()) readTags(added, false);
    // By title in file-browser order (digit runs by value), stable.
    const FinderOrder order;
    std::vector<std::pair<std::string, size_t>> sortKeys;
    sortKeys.reserve(work.size());
    for (size_t i = 0; i < work.size(); ++i) sortKeys.emplace_back(order.key(work[i].title()), i);
    std::stable_sort(sortKeys.begin(), sortKeys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LibraryTrack> sorted;
    sorted.reserve(work.size());
    for (const auto& k : sortKeys) sorted.push_back(std::move(work[k.second]));
    setTracks(library_->apply(std::move(sorted)));
    syncDeckTags();
    library_->refreshCategories(tracksSnapshot());
    for (int d = 1; d <= kDeckCount; ++d) {
        const DeckDisplay& shown = decks()[size_t(d - 1)];
        if (!shown.snapshot || !shown.snapshot->playing) applyDeckKey(d, true);  // playing decks keep their key
    }
    analyzeMissing();
}

std::vector<LibraryTrack> AppModel::tracks(const CratelineLibrary::Playlist& playlist) const {
    std::unordered_map<std::string, size_t> byID;
    for (size_t i = 0; i < tracks().size(); ++i)
        if (tracks()[i].cratelineID) byID[*tracks()[i].cratelineID] = i;  // the later wins
    std::vector<LibraryTrack> out;
    std::set<std::string> seen;
    for (const auto& id : playlist.trackIDs) {
        auto it = byID.find(id);
        if (it == byID.end()) continue;
        const LibraryTrack& t = tracks()[it->second];
        if (!seen.insert(t.url.native()).second) continue;
        out.push_back(t);
    }
    return out;
}

namespace {
const CratelineLibrary::Playlist* cratelinePlaylistByID(const std::vector<std::shared_ptr<CratelineLibrary::Playlist>>& list,
                                                       const std::string& id) {
    for (const auto& p : list) {
        if (!p) continue;
        if (p->id == id) return p.get();
        if (p->children)
            if (const auto* found = cratelinePlaylistByID(*p->children, id)) return found;
    }
    return nullptr;
}

void cratelineTrackIDs(const CratelineLibrary::Playlist& p, CratelineLibrary::Playlist& into) {
    if (!p.children) {
        into.trackIDs.insert(into.trackIDs.end(), p.trackIDs.begin(), p.trackIDs.end());
        return;
    }
    for (const auto& child : *p.children)
        if (child) cratelineTrackIDs(*child, into);
}
}  // namespace

std::optional<std::vector<fs::path>> AppModel::cratelineURLs(const BrowserSource& source) const {
    using K = BrowserSource::Kind;
    if (!cratelineLibrary_ || (source.kind != K::crateline && source.kind != K::cratelineAll)) return std::nullopt;
    std::vector<fs::path> out;
    if (source.kind == K::cratelineAll) {
        for (const auto& t : tracks())
            if (t.cratelineID) out.push_back(t.url);
        return out;
    }
    const CratelineLibrary::Playlist* playlist = cratelinePlaylistByID(cratelineLibrary_->playlists, source.payload);
    if (!playlist) return out;
    CratelineLibrary::Playlist flat;
    cratelineTrackIDs(*playlist, flat);
    for (const auto& t : tracks(flat)) out.push_back(t.url);
    return out;
}

}  // namespace sorvane
