#include "library/interchange/apple_music_library.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "library/interchange/crateline_library.h"
#include "platform/property_list.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

using PlistKind = PropertyList::Kind;

constexpr std::array<std::string_view, 10> appleDroppingKeys = {"Master",   "Music",     "Visible",         "Movies",
                                                           "TV Shows", "Podcasts",  "Books",           "Purchased Music",
                                                           "iTunesU",  "Audiobooks"};

bool applePlaylistKept(const PropertyList& p) {
    for (auto k : appleDroppingKeys)
        if (p.has(k)) return false;
    return !p.has("Distinguished Kind");
}

bool plistTrue(const PropertyList& d, std::string_view key) {
    const PropertyList* v = d.find(key, PlistKind::boolean);
    return v && v->boolean;
}

std::string plistText(const PropertyList& d, std::string_view key) {
    const std::string* s = d.string(key);
    return s ? *s : std::string();
}

std::optional<int64_t> plistInteger(const PropertyList& d, std::string_view key) {
    const int64_t* v = d.integerValue(key);
    return v ? std::optional<int64_t>(*v) : std::nullopt;
}

std::optional<fs::path> appleLocation(const std::string& text) {
    auto url = CratelineLibrary::fileURL(text);
    if (!url || url->empty() || !url->is_absolute()) return std::nullopt;
    fs::path normal = url->lexically_normal();
    std::string s = normal.string();
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

}  // namespace

Result<AppleMusicLibrary, AppleMusicLibrary::Failure> AppleMusicLibrary::parse(std::string_view bytes) {
    auto plist = PropertyList::parse(bytes);
    if (!plist) return fail(Failure{Failure::Kind::notAPropertyList, plist.error().message});
    const PropertyList& root = *plist;
    const PropertyList* tracks = root.find("Tracks", PlistKind::dictionary);
    if (!tracks) return fail(Failure{Failure::Kind::notALibrary, "not an Apple Music library"});
    AppleMusicLibrary lib;
    for (size_t i = 0; i < tracks->keys.size() && i < tracks->items.size(); ++i) {
        const PropertyList& d = tracks->items[i];
        if (d.kind != PlistKind::dictionary) continue;
        Track t;
        if (const std::string* loc = d.string("Location")) t.url = appleLocation(*loc);
        std::string kind = plistText(d, "Kind");
        std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (kind.find("video") != std::string::npos || plistTrue(d, "Movie") || plistTrue(d, "Podcast")) continue;
        t.title = plistText(d, "Name");
        t.artist = plistText(d, "Artist");
        t.album = plistText(d, "Album");
        t.genre = plistText(d, "Genre");
        t.comment = plistText(d, "Comments");
        t.grouping = plistText(d, "Grouping");
        t.composer = plistText(d, "Composer");
        t.albumArtist = plistText(d, "Album Artist");
        if (auto bpm = plistInteger(d, "BPM")) t.bpm = double(*bpm);
        t.year = plistInteger(d, "Year");
        t.trackNumber = plistInteger(d, "Track Number");
        t.discNumber = plistInteger(d, "Disc Number");
        if (!plistTrue(d, "Rating Computed"))
            if (auto r = plistInteger(d, "Rating")) t.rating = std::clamp<int64_t>(*r / 20, 0, 5);
        if (auto ms = plistInteger(d, "Total Time")) t.duration = double(*ms) / 1000.0;
        if (const PropertyList* added = d.find("Date Added", PlistKind::date)) t.added = added->real;
        t.id = tracks->keys[i];
        lib.tracks.insert_or_assign(t.id, std::move(t));
    }
    if (const PropertyList* lists = root.find("Playlists", PlistKind::array)) {
        for (const PropertyList& p : lists->items) {
            if (p.kind != PlistKind::dictionary || !applePlaylistKept(p)) continue;
            const std::string* id = p.string("Playlist Persistent ID");
            if (!id) continue;
            Playlist pl;
            pl.id = *id;
            if (const PropertyList* items = p.find("Playlist Items", PlistKind::array)) {
                for (const PropertyList& item : items->items) {
                    if (item.kind != PlistKind::dictionary) continue;
                    if (auto tid = plistInteger(item, "Track ID")) {
                        std::string key = std::to_string(*tid);
                        if (lib.tracks.count(key)) pl.trackIDs.push_back(std::move(key));
                    }
                }
            }
            pl.name = plistText(p, "Name");
            pl.isFolder = p.has("Folder");
            if (const std::string* parent = p.string("Parent Persistent ID")) pl.parentID = *parent;
            pl.isSmart = p.has("Smart Info") && !p.has("Folder");
            lib.playlists.push_back(std::move(pl));
        }
    }
    return lib;
}

Result<AppleMusicLibrary, AppleMusicLibrary::Failure> AppleMusicLibrary::load(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return fail(Failure{Failure::Kind::unreadable, "not a readable file"});
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(Failure{Failure::Kind::unreadable, "cannot be opened"});
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(Failure{Failure::Kind::unreadable, "cannot be read"});
    return parse(bytes);
}

}  // namespace sorvane
