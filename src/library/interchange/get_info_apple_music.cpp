#include "library/interchange/get_info_apple_music.h"

#include "library/store/library_store.h"
#include "platform/defaults.h"

namespace sorvane {

bool AppleMusicGroupingSetting::load(const Defaults& defaults) { return defaults.boolValue(key).value_or(false); }

std::optional<std::string> AppleMusicGroupingSetting::importedLabel(const AppleMusicLibrary::Track& track, bool convert) {
    if (!convert) return std::nullopt;
    return track.grouping;
}

GetInfoFromAppleMusic::Fields::Fields(const TrackRecord& r)
    : title(r.title), artist(r.artist), album(r.album), genre(r.genre), comment(r.comment),
      albumArtist(r.info.albumArtist), composer(r.composer), label(r.label), discNumber(r.discNumber.value_or(0)),
      trackNumber(r.trackNumber.value_or(0)), rating(r.rating), year(r.year.value_or(0)) {}

const AppleMusicLibrary::Track* GetInfoFromAppleMusic::match(const std::filesystem::path& file,
                                                             const std::map<std::string, AppleMusicLibrary::Track>& tracks) {
    const std::string key = LibraryStore::pathKey(file);
    for (const auto& [id, t] : tracks)
        if (t.url && LibraryStore::pathKey(*t.url) == key) return &t;
    return nullptr;
}

std::optional<GetInfoFromAppleMusic::Fields> GetInfoFromAppleMusic::updated(const Fields& current,
                                                                            const AppleMusicLibrary::Track& t,
                                                                            bool convertGrouping) {
    Fields f = current;
    f.title = t.title;
    f.artist = t.artist;
    f.album = t.album;
    f.genre = t.genre;
    f.comment = t.comment;
    f.discNumber = t.discNumber.value_or(0);
    if (!f.album.empty()) f.albumArtist = t.albumArtist;
    f.trackNumber = t.trackNumber.value_or(0);
    f.rating = t.rating;
    f.composer = t.composer;
    f.year = t.year.value_or(0);
    if (convertGrouping) f.label = t.grouping;
    if (f == current) return std::nullopt;
    return f;
}

void GetInfoFromAppleMusic::apply(const Fields& n, const Fields& o, TrackEdit& e) {
    if (n.title != o.title) e.title = n.title;
    if (n.artist != o.artist) e.artist = n.artist;
    if (n.album != o.album) e.album = n.album;
    if (n.genre != o.genre) e.genre = n.genre;
    if (n.comment != o.comment) e.comment = n.comment;
    if (n.discNumber != o.discNumber) e.discNumber = n.discNumber;
    if (n.albumArtist != o.albumArtist) e.albumArtist = n.albumArtist;
    if (n.trackNumber != o.trackNumber) e.trackNumber = n.trackNumber;
    if (n.rating != o.rating) e.rating = n.rating;
    if (n.composer != o.composer) e.composer = n.composer;
    if (n.year != o.year) e.year = n.year;
    if (n.label != o.label) e.label = n.label;
}

}  // namespace sorvane
