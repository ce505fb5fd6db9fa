#include "library/browse/library_track.h"

#include <cstring>

#include "library/store/library_store.h"
#include "platform/unicode.h"

namespace sorvane {
namespace {

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b || toNFC(*a) == toNFC(*b);
}

bool sameKey(const std::optional<MusicalKey>& a, const std::optional<MusicalKey>& b) {
    if (!a || !b) return !a && !b;
    return a->tonic == b->tonic && a->minor == b->minor;
}

std::optional<double> tempo(const LibraryTrack& t) { return t.analysis ? t.analysis->bpm : std::nullopt; }

// Bit for bit, so -0 and 0 (which print differently) differ and a NaN equals itself.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a || !b) return !a && !b;
    return sameBits(*a, *b);
}

}  // namespace

std::string LibraryTrack::title() const {
    if (tagTitle) return *tagTitle;
    return url.filename().has_extension() ? url.stem().string() : url.filename().string();
}

std::optional<MusicalKey> LibraryTrack::effectiveKey() const {
    if (databaseKey) return databaseKey->key;
    if (analysis) return analysis->key;
    return std::nullopt;
}

bool LibraryTrack::operator==(const LibraryTrack& o) const {
    if (url.native() != o.url.native()) return false;
    if (tempo(*this) != tempo(o)) return false;
    if (!sameKey(effectiveKey(), o.effectiveKey())) return false;
    if (databaseKey.has_value() != o.databaseKey.has_value()) return false;
    if (databaseKey && (!sameText(databaseKey->text, o.databaseKey->text) ||
                        !sameKey(databaseKey->key, o.databaseKey->key)))
        return false;
    if (gridSource != o.gridSource) return false;
    return sameText(artist, o.artist) && sameText(tagTitle, o.tagTitle);
}

TrackRecord makeRecord(const LibraryTrack& track, const StoredTrack* stored, bool missing) {
    return makeRecord(track, stored, missing, LibraryStore::pathKey(track.url));
}

TrackRecord makeRecord(const LibraryTrack& track, const StoredTrack* stored, bool missing, std::string pathKey) {
    static const TrackEdit noEdit;
    const TrackEdit& edit = stored != nullptr ? stored->edit : noEdit;
    TrackRecord r;
    r.id = std::move(pathKey);
    r.url = track.url;
    r.title = track.title();
    r.artist = track.artist.value_or("");
    r.album = track.album.value_or("");
    r.genre = track.genre.value_or("");
    if (track.analysis) {
        r.bpm = track.analysis->bpm;
        r.duration = track.analysis->duration;
    }
    if (track.databaseKey) {
        r.key = track.databaseKey->key.camelot();
    } else if (track.analysis && track.analysis->key) {
        r.key = track.analysis->key->camelot();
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

bool sameRecordFields(const LibraryTrack& a, const LibraryTrack& b) {
    if (a.url.native() != b.url.native() || a.tagTitle != b.tagTitle || a.artist != b.artist ||
        a.album != b.album || a.genre != b.genre || !sameBits(a.added, b.added) || a.trackNumber != b.trackNumber ||
        a.discNumber != b.discNumber || a.info != b.info)
        return false;
    if (a.analysis.has_value() != b.analysis.has_value()) return false;
    if (a.analysis && (!sameBits(a.analysis->bpm, b.analysis->bpm) ||
                       !sameBits(a.analysis->duration, b.analysis->duration) || a.analysis->key != b.analysis->key))
        return false;
    if (a.databaseKey.has_value() != b.databaseKey.has_value()) return false;
    return !a.databaseKey || a.databaseKey->key == b.databaseKey->key;
}

bool sameRecordFields(const StoredTrack& a, const StoredTrack& b) {
    return a.edit == b.edit && sameBits(a.added, b.added) && a.size == b.size && a.playCount == b.playCount &&
           a.myTags == b.myTags;
}

}  // namespace sorvane
