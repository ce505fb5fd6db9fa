// The application model's side of the library: laying library edits onto the track list and the
// decks, and reading the tags of files in the background.
#include <QMetaObject>
#include <QPointer>

#include <unordered_map>
#include <unordered_set>

#include "library/store/library_store.h"
#include "model/app/app_model.h"
#include "model/library/track_readers.h"

namespace sorvane {

namespace fs = std::filesystem;

void AppModel::libraryChanged(const std::vector<fs::path>& newFiles) {
    setTracks(library_->apply(tracks()));
    syncDeckTags();
    if (!newFiles.empty()) {
        std::unordered_set<std::string> keys;
        for (const auto& f : newFiles) keys.insert(LibraryStore::pathKey(f));
        std::vector<fs::path> read;
        for (const auto& t : tracks()) {
            if (keys.count(LibraryStore::pathKey(t.url))) read.push_back(t.url);
        }
        if (!read.empty()) readTags(read, false);
    }
    analyzeMissing();
    library_->refreshCategories(tracksSnapshot());
    refreshDeckArtwork();
}

void AppModel::refreshEdited(const std::vector<fs::path>& files) {
    // URLs as values, not path keys: a differently written path is another track here.
    std::set<std::string> set;
    for (const auto& f : files) set.insert(f.native());
    std::vector<std::pair<size_t, LibraryTrack>> changes;
    for (const auto& url : set) {
        for (size_t k : trackPlaces(url)) {
            const LibraryTrack& before = tracks()[k];
            LibraryTrack t = before;
            library_->applyEdit(t);
            if (!(t == before) || t.album != before.album || t.genre != before.genre) changes.emplace_back(k, std::move(t));
        }
    }
    if (!changes.empty()) {
        changeTracks(std::move(changes));
        syncDeckTags();
    }
    for (int d = 1; d <= kDeckCount; ++d) {
        const DeckDisplay& shown = decks()[size_t(d - 1)];
        if (!shown.track || !set.count(shown.track->url.native())) continue;
        LibraryTrack copy = *shown.track;
        library_->applyEdit(copy);
        if (copy == *shown.track && copy.album == shown.track->album) continue;
        changeDeck(d, [&](DeckDisplay& r) { r.track = copy; });
    }
    refreshDeckArtwork();
}

void AppModel::refreshDeckArtwork() {
    for (int d = 1; d <= kDeckCount; ++d) {
        const DeckDisplay& shown = decks()[size_t(d - 1)];
        if (!shown.track) continue;
        auto image = library_->artworkImage(shown.track->url);
        if (!image) continue;
        if (shown.artwork && *shown.artwork == *image) continue;
        changeDeck(d, [&](DeckDisplay& r) { r.artwork = image; });
    }
}

// ---------------------------------------------------------------------------------------------
// Background tag reading

namespace {

struct TagBatch {
    std::vector<std::pair<fs::path, TrackReaders::All>> read;
};

}  // namespace

void AppModel::readTags(const std::vector<fs::path>& urls, bool force) {
    if (urls.empty()) return;
    const uint64_t generation = ++tagReadGeneration_;
    QPointer<AppModel> self(this);
    auto reader = seams_.readTrack ? seams_.readTrack : [](const fs::path& f) { return TrackReaders::readAll(f); };
    // One file after another, merged every 200 files; the last merge refreshes the categories.
    auto step = std::make_shared<std::function<void(size_t)>>();
    *step = [self, urls, force, reader, step, generation](size_t from) {
        if (!self) return;
        self->loadPool_->post([self, urls, force, reader, step, from, generation] {
            const size_t to = std::min(urls.size(), from + tagBatchSize);
            auto batch = std::make_shared<TagBatch>();
            for (size_t i = from; i < to; ++i) batch->read.emplace_back(urls[i], reader(urls[i]));
            QMetaObject::invokeMethod(
                self.data(),
                [self, batch, force, step, to, generation, total = urls.size()] {
                    if (!self) return;
                    self->mergeTags(batch->read, force, generation);
                    if (to < total) {
                        (*step)(to);
                    } else {
                        self->library_->refreshCategories(self->tracksSnapshot());
                        *step = nullptr;  // the chain ends; nothing keeps itself alive
                    }
                },
                Qt::QueuedConnection);
        });
    };
    (*step)(0);
}

void AppModel::mergeTags(const std::vector<std::pair<fs::path, TrackReaders::All>>& batch, bool force,
                         uint64_t generation) {
    // Only the read files' tracks change; the batch is published once.
    std::unordered_map<size_t, LibraryTrack> changed;
    for (const auto& [url, read] : batch) {
        const auto places = trackPlaces(url);
        if (places.empty()) continue;
        const size_t place = places.back();  // the last occurrence wins
        uint64_t& merged = tagMerged_[url.native()];
        if (merged > generation) continue;  // a later reading of this file has landed already
        merged = generation;
        // A file that could not be read (an offline drive) keeps what the track had.
        if (!read.readable) continue;
        auto at = changed.find(place);
        if (at == changed.end()) at = changed.emplace(place, tracks()[place]).first;
        LibraryTrack& t = at->second;
        const bool protectedTrack = !force && t.cratelineID.has_value();
        TrackFileInfo info = read.info;
        info.grouping = t.info.grouping;
        if (protectedTrack) info.mixName = t.info.mixName;
        t.info = std::move(info);
        if (protectedTrack) continue;
        t.tagTitle = read.tags.title;
        t.artist = read.tags.artist;
        t.album = read.tags.album;
        t.genre = read.tags.genre;
        t.trackNumber = read.numbers.track;
        t.discNumber = read.numbers.disc;
        if (const StoredTrack* s = library_->stored(t.url); s && !s->edit.isEmpty()) {
            if (s->edit.title) t.tagTitle = s->edit.title;
            if (s->edit.artist) t.artist = s->edit.artist;
            if (s->edit.album) t.album = s->edit.album;
            if (s->edit.genre) t.genre = s->edit.genre;
        }
    }
    std::vector<std::pair<size_t, LibraryTrack>> changes(std::make_move_iterator(changed.begin()),
                                                         std::make_move_iterator(changed.end()));
    changeTracks(std::move(changes));
    syncDeckTags();
}

}  // namespace sorvane
