#pragma once
// The rows of one browser list: a source and a query turned into rows over copies of the
// application's tracks and the library store. Pure, so the pane builds them on a worker.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <filesystem>
#include <string_view>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/browse/browser_filters.h"
#include "library/browse/browser_listing.h"
#include "library/browse/browser_query.h"
#include "library/browse/browser_source.h"
#include "library/browse/library_tree_rows.h"
#include "library/browse/track_record.h"
#include "library/browse/view_table.h"
#include "library/interchange/apple_music_library.h"
#include "library/store/library_store.h"
#include "model/library/library_track.h"
#include "model/library/shared_track_list.h"

namespace sorvane {

// One row of a list. The track and record are shared with the snapshot they were made from, so a
// list of 100,000 rows copies neither.
struct BrowserRow {
    std::string id;        // identity within its list; the selection holds these
    int64_t position = 0;  // 1-based place in the source's listing before the query
    std::shared_ptr<const LibraryTrack> trackRef;
    std::shared_ptr<const TrackRecord> recordRef;  // its id is the file's path key even where the row id differs
    bool inCollection = true;

    const LibraryTrack& track() const { return *trackRef; }
    const TrackRecord& record() const { return *recordRef; }
    // Position and membership are not part of a row's identity.
    bool operator==(const BrowserRow& o) const {
        return id == o.id && (recordRef == o.recordRef || *recordRef == *o.recordRef) &&
               (trackRef == o.trackRef || *trackRef == *o.trackRef);
    }
};

// The cell being edited in place.
struct InlineCellID {
    std::string row;
    LibraryColumn column = LibraryColumn::title;
    bool operator==(const InlineCellID&) const = default;
};

// Copies of the application's state a build reads; shared, so a pane hands the same snapshot to
// many builds without copying it again.
struct BrowserRowInputs {
    BrowserSource source;
    BrowserQuery query;
    bool reversed = false;
    std::shared_ptr<const SharedTrackList> tracks;
    std::shared_ptr<const LibraryStore> store;
    std::shared_ptr<const std::set<std::string>> missing;  // path keys
    std::optional<std::vector<std::filesystem::path>> cratelineURLs;
    std::shared_ptr<const AppleMusicLibrary> apple;  // none: the Apple Music sources list nothing
    // The related-tracks list's files, best first; without them the related source lists every track.
    std::optional<std::vector<std::filesystem::path>> relatedURLs;
    std::string folderPrefix;  // the library folder's standardized path and "/"
    std::vector<RecordingEntry> recordings;
    double now = 0;  // seconds since 2001, for smart lists

    static BrowserRowInputs of(std::vector<LibraryTrack> tracks, LibraryStore store,
                               std::set<std::string> missing = {});
    // Over published snapshots, without copying them.
    static BrowserRowInputs of(std::shared_ptr<const SharedTrackList> tracks,
                               std::shared_ptr<const LibraryStore> store,
                               std::shared_ptr<const std::set<std::string>> missing = nullptr);
};

// The tracks and stored tracks by path key and the records of all tracks, made once per snapshot
// and kept while the snapshot is the same (a new search or sort reuses them). Each record is held
// on its own, so a later snapshot's index takes the records of tracks that did not change from the
// index before it instead of making them again. One build at a time.
class BrowserRowIndex {
public:
    // `previous`, the index of an earlier snapshot, lends its records: one is taken when its track,
    // stored entry and missing mark give the same record now. It is let go once the records are made.
    explicit BrowserRowIndex(const BrowserRowInputs& in, std::unique_ptr<BrowserRowIndex> previous = nullptr);
    BrowserRowIndex(const BrowserRowIndex&) = delete;  // its tables view its own strings
    BrowserRowIndex& operator=(const BrowserRowIndex&) = delete;
    bool serves(const BrowserRowInputs& in) const {
        return in.tracks == tracks_ && in.store == store_ && in.missing == missing_;
    }
    const LibraryTrack& track(size_t i) const { return (*tracks_)[i]; }
    // Shared handles on a track of the snapshot and on its record.
    const std::shared_ptr<const LibraryTrack>& trackRef(size_t i) const { return tracks_->record(i); }
    const std::shared_ptr<const TrackRecord>& recordRef(size_t i);
    size_t trackCount() const { return tracks_->size(); }
    const LibraryStore& store() const { return *store_; }
    const StoredTrack* storedFor(std::string_view key) const;
    std::optional<size_t> trackIndex(std::string_view key) const;
    bool isMissing(std::string_view key) const { return missingKeys_.find(key) != nullptr; }
    TrackRecord recordOf(const LibraryTrack& t, std::string_view key) const;
    const TrackRecord& trackRecord(size_t i);
    // The records of all tracks in track order; they live as long as the index or a row holding them.
    const std::vector<const TrackRecord*>& allRecords();
    // The search entries of all tracks in track order, made at the first search; a record taken
    // from the earlier index comes with its entry when that index had made it.
    const SearchEntries& searchEntries();
    // The search entry of a record shown in a list: the index's own for a record of its tracks,
    // else one made for it.
    std::shared_ptr<const SearchEntry> searchEntry(const TrackRecord& record);
    // How many records were taken from the earlier index rather than made (after they were made).
    size_t recordsTaken() const { return taken_; }
    // No two tracks of the snapshot share a path key.
    bool uniqueKeys() const { return byKey_.size() == tracks_->size(); }
    // The track of a file, or a value that has only the file; with its path key.
    std::pair<LibraryTrack, std::string> lookUp(const std::filesystem::path& url) const;

private:
    friend class BrowserRowBuilder;
    // The path key of a path: the path itself where it is its own key (as library paths are),
    // else a key kept in `ownKeys_`.
    using OwnKeys = std::shared_ptr<std::deque<std::string>>;
    static std::string_view keyOf(const std::string& path, OwnKeys& own);
    void makeRecords();
    // The place of track `i`'s file among the earlier index's tracks.
    std::optional<size_t> earlierPlace(size_t i) const;
    // The earlier index's record at `j` when it is still the record of this snapshot's track `i`.
    std::shared_ptr<const TrackRecord> earlierRecord(size_t i, size_t j, const StoredTrack* stored,
                                                     bool missing) const;

    std::shared_ptr<const SharedTrackList> tracks_;
    std::shared_ptr<const LibraryStore> store_;
    std::shared_ptr<const std::set<std::string>> missing_;
    // The keys of paths that are not their own keys, of the tracks and of the store; shared with
    // the indexes that copied tables viewing them.
    OwnKeys ownKeys_, storeKeys_;
    // Keys viewed in the tracks' paths, the store's paths, the missing set or the own keys. An
    // index of the same tracks or store as the index before copies its tables.
    std::vector<std::string_view> trackKeys_;
    ViewTable<size_t> byKey_;
    ViewTable<const StoredTrack*> stored_;
    ViewTable<bool> missingKeys_;
    bool recordsMade_ = false;
    std::vector<std::shared_ptr<const TrackRecord>> records_;
    std::vector<const TrackRecord*> recordList_;
    std::vector<const StoredTrack*> storedOf_;  // the stored entry each record was made with
    SearchEntries searchEntries_;  // empty until a search, then one per record (null: not made yet)
    std::unique_ptr<BrowserRowIndex> previous_;  // an index with made records, until this one made its own
    bool sameTracks_ = false, sameStore_ = false, sameMissing_ = false;  // as `previous_`'s
    size_t taken_ = 0;
};

// What one list keeps between its builds: the row index of the last snapshot, the query's search
// forms and sort keys, and the last rows. A new snapshot equal in every field to the one indexed
// is taken for it, so an unchanged library makes nothing again and gives back the same rows (the
// same shared vector, which a pane recognises without comparing). One build at a time.
class BrowserRowBuilder {
public:
    using Rows = std::shared_ptr<const std::vector<BrowserRow>>;
    // Takes the indexed snapshots into `in` where they are equal.
    Rows build(BrowserRowInputs& in);
    // The folder count over the inputs of the last build.
    std::optional<BrowserFolderCount::Result> folderCount(const BrowserRowInputs& in);

private:
    // Replaces the snapshots of `in` by the indexed ones where they are equal.
    void adopt(BrowserRowInputs& in);

    std::unique_ptr<BrowserRowIndex> index_;
    BrowserQueryCache cache_;
    const BrowserRowIndex* cacheIndex_ = nullptr;
    std::optional<BrowserSource> cacheSource_;
    Rows lastRows_;
    std::optional<BrowserRowInputs> lastInputs_;
    // Snapshots found equal to indexed ones (given, indexed): taken for them again without
    // comparing. The given one is not kept alive here.
    template <class T>
    using Same = std::pair<std::weak_ptr<const T>, std::shared_ptr<const T>>;
    Same<SharedTrackList> sameTracks_;
    Same<LibraryStore> sameStore_;
    Same<std::set<std::string>> sameMissing_;
    std::string lastZone_;
};

struct BrowserRows {
    // Never fails: an unusable source lists nothing (or its documented fallback). A row id met a
    // second time is dropped before the query, so every id appears once. `index` must serve the
    // inputs when given; `cache` keeps search forms and sort keys between builds of one list.
    static std::vector<BrowserRow> build(const BrowserRowInputs& in, BrowserRowIndex* index = nullptr,
                                         BrowserQueryCache* cache = nullptr);
    // The folder count of a playlist-folder source; none for other sources.
    static std::optional<BrowserFolderCount::Result> folderCount(const BrowserRowInputs& in,
                                                                 BrowserRowIndex* index = nullptr);
    // The record of a track: the library's record (`makeRecord`) with the stored entry's text
    // edits, added date and size laid over it, as lists show it; a zero duration is none.
    static TrackRecord record(const LibraryTrack& track, const StoredTrack* stored, bool missing);
    // The same for a track whose path key is known.
    static TrackRecord record(const LibraryTrack& track, const StoredTrack* stored, bool missing, std::string key);
};

}  // namespace sorvane
