#include "library/browse/library_track.h"

#include "library/library_store.h"

namespace sorvane {

TrackRecord makeRecord(const BrowseTrack& track, const StoredTrack* stored, bool missing) {
    static const TrackEdit noEdit;
    const TrackEdit& edit = stored != nullptr ? stored->edit : noEdit;
    TrackRecord r;
    r.id = LibraryStore::pathKey(track.url);
    r.url = track.url;
    r.title = edit.title ? *edit.title : track.title ? *track.title : track.url.stem().string();
    r.artist = edit.artist ? *edit.artist : track.artist.value_or("");
    r.album = edit.album ? *edit.album : track.album.value_or("");
    r.genre = edit.genre ? *edit.genre : track.genre.value_or("");
    r.bpm = track.bpm;
    r.duration = track.duration;
    if (track.databaseKey) {
        r.key = track.databaseKey->camelot();
    } else if (track.analysisKey) {
        r.key = track.analysisKey->camelot();
    }
    r.added = track.added;
    r.rating = edit.rating.value_or(0);
    if (edit.color && *edit.color >= 1) r.color = edit.color;
    r.comment = edit.comment.value_or("");
    r.label = edit.label.value_or("");
    r.composer = edit.composer.value_or("");
    r.remixer = edit.remixer.value_or("");
    r.year = edit.year;
    if (stored != nullptr) {
        r.playCount = stored->playCount;
        r.myTags.insert(stored->myTags.begin(), stored->myTags.end());
    }
    r.missing = missing;
    r.trackNumber = edit.trackNumber ? edit.trackNumber : track.trackNumber;
    r.discNumber = edit.discNumber ? edit.discNumber : track.discNumber;
    r.info = track.info;
    if (edit.albumArtist) r.info.albumArtist = *edit.albumArtist;
    if (edit.originalArtist) r.info.originalArtist = *edit.originalArtist;
    if (edit.mixName) r.info.mixName = *edit.mixName;
    if (edit.lyricist) r.info.lyricist = *edit.lyricist;
    r.hotCueAutoLoad = edit.hotCueAutoLoad.value_or(false);
    return r;
}

}  // namespace sorvane
