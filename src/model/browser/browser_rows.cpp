#include "model/browser/browser_rows.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "library/browse/browser_filters.h"
#include "library/rules/smart_playlist_match.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// Smart lists are judged with one matcher per listing pass: its collator and calendar open once,
// at the first smart test, and serve every track and rule of the pass.
SmartMatcher smartMatcherForPass() {
    auto matcher = std::make_shared<std::unique_ptr<SmartRule::TextMatcher>>();
    return [matcher](const SmartPlaylist& rules, const TrackRecord& record, double now) {
        if (!*matcher) *matcher = std::make_unique<SmartRule::TextMatcher>();
        return rules.matches(record, now, **matcher);
    };
}

}  // namespace

TrackRecord BrowserRows::record(const LibraryTrack& track, const StoredTrack* stored, bool missing) {
    return record(track, stored, missing, BrowserListing::pathKey(track.url.native()));
}

TrackRecord BrowserRows::record(const LibraryTrack& track, const StoredTrack* stored, bool missing, std::string key) {
    TrackRecord r = makeRecord(track, stored, missing, std::move(key));
    if (r.duration && !(*r.duration > 0)) r.duration.reset();
    if (stored == nullptr) return r;
    // A file looked up outside the application's tracks has no edits laid over it yet; the
    // library's own added date and size win over the file's.
    const TrackEdit& edit = stored->edit;
    if (edit.title) r.title = *edit.title;
    if (edit.artist) r.artist = *edit.artist;
    if (edit.album) r.album = *edit.album;
    if (edit.genre) r.genre = *edit.genre;
    r.added = stored->added;
    if (stored->size) r.info.fileSize = stored->size;
    return r;
}

BrowserRowInputs BrowserRowInputs::of(std::vector<LibraryTrack> tracks, LibraryStore store,
                                      std::set<std::string> missing) {
    BrowserRowInputs in;
    in.tracks = std::make_shared<const SharedTrackList>(std::move(tracks));
    in.store = std::make_shared<const LibraryStore>(std::move(store));
    in.missing = std::make_shared<const std::set<std::string>>(std::move(missing));
    return in;
}

BrowserRowInputs BrowserRowInputs::of(std::shared_ptr<const SharedTrackList> tracks,
                                      std::shared_ptr<const LibraryStore> store,
                                      std::shared_ptr<const std::set<std::string>> missing) {
    BrowserRowInputs in;
    in.tracks = std::move(tracks);
    in.store = std::move(store);
    in.missing = missing ? std::move(missing) : std::make_shared<const std::set<std::string>>();
    return in;
}

std::string_view BrowserRowIndex::keyOf(const std::string& path, OwnKeys& own) {
    if (BrowserListing::isOwnKey(path)) return path;
    if (!own) own = std::make_shared<std::deque<std::string>>();
    return own->emplace_back(BrowserListing::pathKey(path));
}

BrowserRowIndex::BrowserRowIndex(const BrowserRowInputs& in, std::unique_ptr<BrowserRowIndex> previous)
    : tracks_(in.tracks ? in.tracks : std::make_shared<const SharedTrackList>()),
      store_(in.store ? in.store : std::make_shared<const LibraryStore>()),
      missing_(in.missing ? in.missing : std::make_shared<const std::set<std::string>>()) {
    // The tables of an unchanged part of the snapshot view the same strings: copied, not made again.
    const BrowserRowIndex* d = previous.get();
    if (d != nullptr && d->tracks_ == tracks_) {
        ownKeys_ = d->ownKeys_;
        trackKeys_ = d->trackKeys_;
        byKey_ = d->byKey_;
    } else {
        trackKeys_.reserve(tracks_->size());
        byKey_.reserve(tracks_->size());
        for (size_t i = 0; i < tracks_->size(); ++i) {
            trackKeys_.push_back(keyOf((*tracks_)[i].url.native(), ownKeys_));
            // A later track with the key replaces an earlier one.
            if (auto [at, added] = byKey_.insert(trackKeys_.back(), i); !added) *at = i;
        }
    }
    if (d != nullptr && d->store_ == store_) {
        storeKeys_ = d->storeKeys_;
        stored_ = d->stored_;
    } else {
        stored_.reserve(store_->tracks.size());
        for (const auto& [id, s] : store_->tracks) stored_.insert(keyOf(s.path, storeKeys_), &s);
    }
    if (d != nullptr && d->missing_ == missing_) {
        missingKeys_ = d->missingKeys_;
    } else {
        missingKeys_.reserve(missing_->size());
        for (const auto& key : *missing_) missingKeys_.insert(key, true);
    }
    // Only an index that made its records has any to lend; one that never did hands on its own lender.
    if (previous && !previous->recordsMade_) previous = std::move(previous->previous_);
    previous_ = std::move(previous);
    if (previous_) {
        sameTracks_ = previous_->tracks_ == tracks_;
        sameStore_ = previous_->store_ == store_;
        sameMissing_ = previous_->missing_ == missing_;
    }
}

const StoredTrack* BrowserRowIndex::storedFor(std::string_view key) const {
    const auto* s = stored_.find(key);
    return s != nullptr ? *s : nullptr;
}

std::optional<size_t> BrowserRowIndex::trackIndex(std::string_view key) const {
    const auto* i = byKey_.find(key);
    return i != nullptr ? std::optional<size_t>(*i) : std::nullopt;
}

TrackRecord BrowserRowIndex::recordOf(const LibraryTrack& t, std::string_view key) const {
    return BrowserRows::record(t, storedFor(key), isMissing(key), std::string(key));
}

std::optional<size_t> BrowserRowIndex::earlierPlace(size_t i) const {
    if (sameTracks_) return i;
    const BrowserRowIndex& p = *previous_;
    // Most tracks keep their place between snapshots; others are found by key.
    if (i < p.trackKeys_.size() && p.trackKeys_[i] == trackKeys_[i]) return i;
    return p.trackIndex(trackKeys_[i]);
}

std::shared_ptr<const TrackRecord> BrowserRowIndex::earlierRecord(size_t i, size_t j, const StoredTrack* stored,
                                                                  bool missing) const {
    const BrowserRowIndex& p = *previous_;
    const std::shared_ptr<const TrackRecord>& r = p.records_[j];
    if (r->missing != missing) return nullptr;
    // The earlier stored entry lives as long as `previous_`, so an equal address is the same entry.
    const StoredTrack* before = p.storedOf_[j];
    if (before != stored && (before == nullptr || stored == nullptr || !sameRecordFields(*before, *stored)))
        return nullptr;
    // A track that did not change keeps its shared record: the same address needs no comparison.
    if (!sameTracks_ && &p.track(j) != &track(i) && !sameRecordFields(p.track(j), track(i))) return nullptr;
    return r;
}

// Made once; rows hold the records, so none changes after.
void BrowserRowIndex::makeRecords() {
    if (recordsMade_) return;
    const size_t n = tracks_->size();
    records_.reserve(n);
    recordList_.reserve(n);
    storedOf_.reserve(n);
    // An earlier index that searched lends the search entries of the records it lends.
    const bool entriesLent = previous_ && !previous_->searchEntries_.empty();
    if (entriesLent) searchEntries_.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const std::string_view key = trackKeys_[k];
        const std::optional<size_t> j = previous_ ? earlierPlace(k) : std::nullopt;
        // The same store and key give the same entry, the same missing set the same mark.
        const StoredTrack* stored = j && sameStore_ ? previous_->storedOf_[*j] : storedFor(key);
        const bool missing = j && sameMissing_ ? previous_->records_[*j]->missing : isMissing(key);
        std::shared_ptr<const TrackRecord> r;
        if (j) r = earlierRecord(k, *j, stored, missing);
        if (r) {
            ++taken_;
            if (entriesLent) searchEntries_[k] = previous_->searchEntries_[*j];
        } else {
            r = std::make_shared<const TrackRecord>(BrowserRows::record(track(k), stored, missing, std::string(key)));
        }
        recordList_.push_back(r.get());
        records_.push_back(std::move(r));
        storedOf_.push_back(stored);
    }
    recordsMade_ = true;
    previous_.reset();  // its snapshot is no longer needed
}

const std::vector<const TrackRecord*>& BrowserRowIndex::allRecords() {
    makeRecords();
    return recordList_;
}

const SearchEntries& BrowserRowIndex::searchEntries() {
    makeRecords();
    searchEntries_.resize(records_.size());
    for (size_t k = 0; k < records_.size(); ++k) {
        if (!searchEntries_[k]) searchEntries_[k] = SearchEntry::of(*records_[k]);
    }
    return searchEntries_;
}

std::shared_ptr<const SearchEntry> BrowserRowIndex::searchEntry(const TrackRecord& record) {
    if (const auto k = trackIndex(record.id); k && &trackRecord(*k) == &record) {
        searchEntries_.resize(records_.size());  // the records are made by now
        auto& entry = searchEntries_[*k];
        if (!entry) entry = SearchEntry::of(record);
        return entry;
    }
    return SearchEntry::of(record);
}

const TrackRecord& BrowserRowIndex::trackRecord(size_t i) {
    makeRecords();
    return *recordList_[i];
}

const std::shared_ptr<const TrackRecord>& BrowserRowIndex::recordRef(size_t i) {
    makeRecords();
    return records_[i];
}

std::pair<LibraryTrack, std::string> BrowserRowIndex::lookUp(const fs::path& url) const {
    std::string key = BrowserListing::pathKey(url.native());
    if (const auto i = trackIndex(key)) return {(*tracks_)[*i], std::move(key)};
    LibraryTrack t;
    t.url = url;
    return {std::move(t), std::move(key)};
}

namespace {

using Lookup = BrowserRowIndex;

// A row for a file looked up (or made up) with its own record; `idPrefix` goes before the key.
BrowserRow made(Lookup& look, const fs::path& url, int64_t position, const std::string& idPrefix, bool inCollection,
                const std::function<void(LibraryTrack&)>& change = {}) {
    if (!change) {
        // A track of the snapshot shows its own record, under its own id after the prefix.
        if (const auto k = look.trackIndex(BrowserListing::pathKey(url.native()))) {
            const auto& record = look.recordRef(*k);
            return {idPrefix + record->id, position, look.trackRef(*k), record, inCollection};
        }
    }
    auto [track, key] = look.lookUp(url);
    if (change) change(track);
    auto record = std::make_shared<const TrackRecord>(look.recordOf(track, key));
    return {idPrefix + record->id, position, std::make_shared<const LibraryTrack>(std::move(track)),
            std::move(record), inCollection};
}

void rowsOfAllTracks(Lookup& look, std::vector<BrowserRow>& out,
                     const std::function<bool(const TrackRecord&)>& keep = {}) {
    const auto& records = look.allRecords();
    out.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const TrackRecord& r = *records[i];
        if (keep && !keep(r)) continue;
        out.push_back({r.id, int64_t(i) + 1, look.trackRef(i), look.recordRef(i), true});
    }
}

void rowsOfURLs(const std::vector<fs::path>& urls, Lookup& look, std::vector<BrowserRow>& out) {
    out.reserve(urls.size());
    for (size_t i = 0; i < urls.size(); ++i) {
        if (const auto k = look.trackIndex(BrowserListing::pathKey(urls[i].native()))) {
            out.push_back({look.trackRecord(*k).id, int64_t(i) + 1, look.trackRef(*k), look.recordRef(*k), true});
            continue;
        }
        out.push_back(made(look, urls[i], int64_t(i) + 1, {}, true));
    }
}

std::vector<fs::path> withoutRepeats(const std::vector<fs::path>& urls) {
    std::unordered_set<std::string> seen;
    std::vector<fs::path> out;
    for (const auto& u : urls) {
        if (seen.insert(BrowserListing::pathKey(u.native())).second) out.push_back(u);
    }
    return out;
}

void historyFolderRows(const std::string& key, Lookup& look,
                       std::vector<BrowserRow>& out) {
    // Node ids are a level letter and a date prefix: "h:" and the letter go.
    const std::string prefix = key.size() > 3 ? key.substr(3) : std::string();
    std::vector<const History*> days;
    for (const auto& h : look.store().histories) {
        if (h.day.starts_with(prefix)) days.push_back(&h);
    }
    std::stable_sort(days.begin(), days.end(), [](const History* a, const History* b) { return a->day > b->day; });
    int64_t index = 0;
    for (const History* h : days) {
        for (const auto& e : h->entries) {
            const int64_t i = index++;
            const auto s = look.store().tracks.find(e.trackID);
            if (s == look.store().tracks.end()) continue;
            out.push_back(made(look, fs::path(s->second.path), i + 1, std::to_string(i) + '\x01', true));
        }
    }
}

void recordingRows(const std::vector<fs::path>& files, const BrowserRowInputs& in, Lookup& look,
                   std::vector<BrowserRow>& out) {
    for (size_t i = 0; i < files.size(); ++i) {
        const auto entry = std::find_if(in.recordings.begin(), in.recordings.end(),
                                        [&](const RecordingEntry& e) { return e.url == files[i]; });
        const bool inCollection = look.trackIndex(BrowserListing::pathKey(files[i].native())).has_value();
        out.push_back(made(look, files[i], int64_t(i) + 1, {}, inCollection, [&](LibraryTrack& track) {
            if (entry == in.recordings.end()) return;
            if (!entry->title.empty()) track.tagTitle = entry->title;
            if (!entry->artist.empty()) track.artist = entry->artist;
            if (!entry->album.empty()) track.album = entry->album;
        }));
    }
}

// An Apple Music playlist's track ids; a folder gives those of its children, in library order.
void collectAppleIDs(const AppleMusicLibrary& apple, const AppleMusicLibrary::Playlist& playlist,
                     std::vector<std::string>& out, int depth = 0) {
    if (!playlist.isFolder) {
        out.insert(out.end(), playlist.trackIDs.begin(), playlist.trackIDs.end());
        return;
    }
    if (depth > 64) return;  // a parent cycle in a damaged library ends here
    for (const AppleMusicLibrary::Playlist* child : apple.children(playlist.id))
        collectAppleIDs(apple, *child, out, depth + 1);
}

// Apple Music tracks as rows: a file of the collection shows as its library track; another file
// shows with Apple Music's information and counts as outside the collection. A track without a
// file gives no row but keeps its place in the numbering.
void appleRows(const AppleMusicLibrary& apple, const std::vector<std::string>& ids, Lookup& look,
               std::vector<BrowserRow>& out) {
    std::unordered_set<std::string> seen;
    int64_t position = 0;
    for (const std::string& id : ids) {
        const auto it = apple.tracks.find(id);
        if (it == apple.tracks.end() || !seen.insert(it->second.id).second) continue;
        ++position;
        const AppleMusicLibrary::Track& t = it->second;
        if (!t.url) continue;
        if (const auto k = look.trackIndex(BrowserListing::pathKey(t.url->native()))) {
            out.push_back({look.trackRecord(*k).id, position, look.trackRef(*k), look.recordRef(*k), true});
            continue;
        }
        LibraryTrack track;
        track.url = *t.url;
        track.added = t.added;
        if (!t.title.empty()) track.tagTitle = t.title;
        track.artist = t.artist;
        track.album = t.album;
        track.genre = t.genre;
        TrackRecord record = look.recordOf(track, BrowserListing::pathKey(t.url->native()));
        record.rating = t.rating;
        record.comment = t.comment;
        record.bpm = t.bpm;
        record.duration = t.duration;
        record.year = t.year;
        record.composer = t.composer;
        out.push_back({std::string("apple\x01") + t.id, position, std::make_shared<const LibraryTrack>(std::move(track)),
                       std::make_shared<const TrackRecord>(std::move(record)), false});
    }
}

std::vector<std::string> allAppleIDsByTitle(const AppleMusicLibrary& apple) {
    std::vector<std::string> ids, titles;
    ids.reserve(apple.tracks.size());
    titles.reserve(apple.tracks.size());
    for (const auto& [id, t] : apple.tracks) {
        ids.push_back(id);
        titles.push_back(t.title);
    }
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (size_t i : localizedStandardOrder(titles)) out.push_back(ids[i]);
    return out;
}

}  // namespace

std::vector<BrowserRow> BrowserRows::build(const BrowserRowInputs& in, BrowserRowIndex* index,
                                           BrowserQueryCache* cache) {
    std::optional<BrowserRowIndex> own;
    if (index == nullptr || !index->serves(in)) index = &own.emplace(in);
    Lookup& look = *index;
    std::vector<BrowserRow> rows;
    const BrowserSource& source = in.source;
    using K = BrowserSource::Kind;
    bool ofTracks = false;  // rows of the snapshot's own tracks, their path keys for ids
    switch (source.kind) {
    case K::collection:
        rowsOfAllTracks(look, rows);
        ofTracks = true;
        break;
    case K::related:
        if (in.relatedURLs) {
            rowsOfURLs(withoutRepeats(*in.relatedURLs), look, rows);
        } else {
            rowsOfAllTracks(look, rows);
            ofTracks = true;
        }
        break;
    case K::collectionFilter: {
        const std::string value = toNFC(source.payload);
        ZoneCalendar calendar(TimeZone::current().identifier);
        rowsOfAllTracks(look, rows, [&](const TrackRecord& r) {
            switch (source.category) {
            case BrowserSource::CategoryKind::added: return CategoryFilter::month(r.added, calendar) == source.payload;
            case BrowserSource::CategoryKind::genre: return toNFC(r.genre) == value;
            case BrowserSource::CategoryKind::artist: return toNFC(r.artist) == value;
            case BrowserSource::CategoryKind::album: return toNFC(r.album) == value;
            }
            return false;
        });
        ofTracks = true;
        break;
    }
    case K::folder: {
        int64_t position = 0;
        for (size_t i = 0; i < look.trackCount(); ++i) {
            if (!LibraryStore::standardizedPath(look.track(i).url).starts_with(in.folderPrefix)) continue;
            rows.push_back({look.trackRecord(i).id, ++position, look.trackRef(i), look.recordRef(i), true});
        }
        ofTracks = true;
        break;
    }
    case K::missing:
        rowsOfAllTracks(look, rows, [](const TrackRecord& r) { return r.missing; });
        ofTracks = true;
        break;
    case K::playlist: {
        const auto paths = BrowserListing::playlist(
            source.payload, look.store(), [&] { return look.allRecords(); }, smartMatcherForPass(), in.now);
        std::vector<fs::path> urls(paths.begin(), paths.end());
        rowsOfURLs(urls, look, rows);
        break;
    }
    case K::history: {
        for (const auto& play : BrowserListing::history(source.payload, look.store())) {
            rows.push_back(made(look, play.url, play.index + 1, std::to_string(play.index) + '\x01', true));
        }
        break;
    }
    case K::crateline:
    case K::cratelineAll:
        if (in.cratelineURLs) rowsOfURLs(withoutRepeats(*in.cratelineURLs), look, rows);
        break;
    case K::playlistsAllTracks: {
        std::vector<fs::path> urls;
        urls.reserve(look.trackCount());
        for (size_t i = 0; i < look.trackCount(); ++i) urls.push_back(look.track(i).url);
        rowsOfURLs(urls, look, rows);
        break;
    }
    case K::apple:
    case K::appleAll: {
        if (!in.apple) break;
        const AppleMusicLibrary& apple = *in.apple;
        const auto playlist =
            source.kind == K::apple
                ? std::find_if(apple.playlists.begin(), apple.playlists.end(),
                               [&](const AppleMusicLibrary::Playlist& p) { return p.id == source.payload; })
                : apple.playlists.end();
        std::vector<std::string> ids;
        if (playlist != apple.playlists.end()) collectAppleIDs(apple, *playlist, ids);
        else ids = allAppleIDsByTitle(apple);  // all tracks, also for a playlist that is gone
        appleRows(apple, ids, look, rows);
        break;
    }
    case K::treeFolder:
        if (const auto files = RecordingsTree::files(source.payload, in.recordings)) {
            recordingRows(*files, in, look, rows);
        } else if (source.payload.starts_with("h:")) {
            historyFolderRows(source.payload, look, rows);
        } else {
            rowsOfAllTracks(look, rows);
            ofTracks = true;
        }
        break;
    }

    // One row per id, the first kept: a repeated id would otherwise list the last row twice.
    if (!ofTracks || !look.uniqueKeys()) {
        std::unordered_set<std::string_view> seen;
        seen.reserve(rows.size());
        size_t kept = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!seen.insert(rows[i].id).second) continue;
            if (kept != i) rows[kept] = std::move(rows[i]);
            ++kept;
        }
        rows.resize(kept);
    }

    const BrowserQuery& q = in.query;
    const bool filters = q.search.isActive() || q.category.isActive() || q.trackFilter.isActive();
    if (filters || q.sortColumn) {
        // A list of every track in order queries the index's records themselves (same ids).
        const bool everyTrack = rows.size() == look.trackCount() &&
                                (source.kind == K::collection || (source.kind == K::related && !in.relatedURLs) ||
                                 (source.kind == K::treeFolder && !source.payload.starts_with("h:") &&
                                  !RecordingsTree::files(source.payload, in.recordings)));
        // Other lists query their rows' records; a row whose id differs from its record's (a
        // history play) is queried under its row id, through a copy.
        std::vector<const TrackRecord*> listed;
        std::deque<TrackRecord> copies;
        if (!everyTrack) {
            listed.reserve(rows.size());
            for (const auto& r : rows) {
                if (r.id == r.record().id) {
                    listed.push_back(&r.record());
                    continue;
                }
                copies.push_back(r.record());
                copies.back().id = r.id;
                listed.push_back(&copies.back());
            }
        }
        const std::vector<const TrackRecord*>& records = everyTrack ? look.allRecords() : listed;
        // The search forms of the index's records are kept with them; others are made here.
        auto entries = [&]() -> SearchEntries {
            if (everyTrack) return look.searchEntries();
            SearchEntries out;
            out.reserve(records.size());
            for (const TrackRecord* r : records) out.push_back(look.searchEntry(*r));
            return out;
        };
        BrowserQueryCache own;
        const std::vector<uint32_t> order = q.run(records, cache != nullptr ? *cache : own, entries);
        std::vector<BrowserRow> out;
        out.reserve(order.size());
        for (uint32_t i : order) {
            if (i < rows.size()) out.push_back(std::move(rows[i]));
        }
        rows = std::move(out);
    }
    if (!q.sortColumn && in.reversed) std::reverse(rows.begin(), rows.end());
    return rows;
}

namespace {

// Every field equal, byte for byte (the track's operator== compares only what lists show). A
// field added to LibraryTrack joins this too.
bool identical(const LibraryTrack& a, const LibraryTrack& b) {
    return a.url.native() == b.url.native() && a.tagTitle == b.tagTitle && a.artist == b.artist &&
           a.album == b.album && a.genre == b.genre && a.added == b.added && a.cratelineID == b.cratelineID &&
           a.trackNumber == b.trackNumber && a.discNumber == b.discNumber &&
           a.cratelineKeyText == b.cratelineKeyText && a.databaseKey == b.databaseKey &&
           a.gridSource == b.gridSource && a.info == b.info && a.analysis == b.analysis;
}

}  // namespace

void BrowserRowBuilder::adopt(BrowserRowInputs& in) {
    if (!index_) return;
    const BrowserRowIndex& x = *index_;
    auto take = [](auto& given, const auto& indexed, auto& same, auto equal) {
        if (!given || given == indexed) return;
        if (same.first.lock() != given || same.second != indexed) {
            if (!equal(*given, *indexed)) return;
            same = {given, indexed};
        }
        given = indexed;
    };
    take(in.tracks, x.tracks_, sameTracks_, [](const auto& a, const auto& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const LibraryTrack& x, const LibraryTrack& y) {
                   return &x == &y || identical(x, y);
               });
    });
    take(in.store, x.store_, sameStore_, [](const auto& a, const auto& b) { return a == b; });
    take(in.missing, x.missing_, sameMissing_, [](const auto& a, const auto& b) { return a == b; });
}

BrowserRowBuilder::Rows BrowserRowBuilder::build(BrowserRowInputs& in) {
    if (index_ && !index_->serves(in)) adopt(in);
    if (!index_ || !index_->serves(in)) {
        index_ = std::make_unique<BrowserRowIndex>(in, std::move(index_));
        lastRows_.reset();
        // Pairs with snapshots no longer indexed would only keep them alive.
        if (sameTracks_.second != index_->tracks_) sameTracks_ = {};
        if (sameStore_.second != index_->store_) sameStore_ = {};
        if (sameMissing_.second != index_->missing_) sameMissing_ = {};
    }
    // The search forms belong to one list of records.
    if (cacheIndex_ != index_.get() || cacheSource_ != in.source) {
        cache_.recordsChanged();
        cacheIndex_ = index_.get();
        cacheSource_ = in.source;
    }
    // The same request over the same snapshot lists the same rows; smart lists also follow the
    // clock and day texts the time zone.
    std::string zone = TimeZone::current().identifier;
    if (lastRows_ && lastInputs_) {
        const BrowserRowInputs& l = *lastInputs_;
        if (l.source == in.source && l.query == in.query && l.reversed == in.reversed && l.tracks == in.tracks &&
            l.store == in.store && l.missing == in.missing && l.cratelineURLs == in.cratelineURLs &&
            l.relatedURLs == in.relatedURLs &&
            l.folderPrefix == in.folderPrefix && l.recordings == in.recordings && lastZone_ == zone &&
            (in.source.kind != BrowserSource::Kind::playlist || l.now == in.now)) {
            return lastRows_;
        }
    }
    lastRows_ = std::make_shared<const std::vector<BrowserRow>>(BrowserRows::build(in, index_.get(), &cache_));
    lastZone_ = std::move(zone);
    lastInputs_ = in;
    return lastRows_;
}

std::optional<BrowserFolderCount::Result> BrowserRowBuilder::folderCount(const BrowserRowInputs& in) {
    return BrowserRows::folderCount(in, index_.get());
}

std::optional<BrowserFolderCount::Result> BrowserRows::folderCount(const BrowserRowInputs& in,
                                                                  BrowserRowIndex* index) {
    if (in.source.kind != BrowserSource::Kind::playlist) return std::nullopt;
    std::optional<BrowserRowIndex> own;
    if (index == nullptr || !index->serves(in)) index = &own.emplace(in);
    return BrowserFolderCount::count(
        in.source.payload, index->store(), [&] { return index->allRecords(); }, smartMatcherForPass(), in.now);
}

}  // namespace sorvane
