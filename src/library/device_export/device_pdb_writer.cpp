// The writer of a whole library: fitting tracks to a page, the identifier tables, the fixed rows
// and the assembly of the twenty tables.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "library/device_export/device_pdb.h"
#include "platform/unicode.h"

namespace sorvane {

namespace {

using Value = DevicePDB::Value;
using Row = DevicePDB::Row;

// Names are compared by canonical equivalence: the key is the NFC form.
struct NameIDs {
    std::vector<std::pair<uint32_t, std::string>> pairs;
    std::unordered_map<std::string, uint32_t> byKey;

    void add(const std::string& name) {
        if (name.empty()) return;
        auto [it, inserted] = byKey.try_emplace(toNFC(name), uint32_t(pairs.size() + 1));
        if (inserted) pairs.emplace_back(it->second, name);
    }
    uint32_t find(const std::string& name) const {
        if (name.empty()) return 0;
        auto it = byKey.find(toNFC(name));
        return it == byKey.end() ? 0 : it->second;
    }
};

uint32_t keptWithin(int64_t value, int64_t high) { return uint32_t(std::clamp<int64_t>(value, 0, high)); }

struct TrackLinks {
    uint32_t artist = 0, album = 0, genre = 0, label = 0, key = 0, remixer = 0, originalArtist = 0, composer = 0,
             artwork = 0;
};

std::vector<Value> contentValues(const DeviceTrack& t, const TrackLinks& l) {
    std::vector<Value> v(50, Value(std::string()));
    auto n = [&](int i, uint32_t x) { v[size_t(i)] = x; };
    auto s = [&](int i, const std::string& x) { v[size_t(i)] = x; };
    n(0, t.id);
    s(1, t.devicePath);
    s(2, t.fileName());
    s(4, t.title);
    n(5, l.artist);
    n(6, l.album);
    n(7, l.genre);
    n(8, t.bpm ? DevicePDB::clampedU32(*t.bpm * 100) : 0);
    n(9, std::min<uint32_t>(DevicePDB::clampedU32(t.duration), 0xFFFF));
    n(10, keptWithin(t.trackNumber, 0xFFFFFFFF));
    n(11, keptWithin(t.bitrate, 0xFFFFFFFF));
    n(12, keptWithin(t.sampleDepth, 0xFFFF));
    s(13, t.comment);
    n(14, uint32_t(t.fileType));
    n(15, keptWithin(t.rating, 5));
    n(16, t.year ? keptWithin(*t.year, 0xFFFF) : 0);
    n(17, l.remixer);
    n(18, l.label);
    n(19, l.originalArtist);
    n(20, l.key);
    s(21, t.dateAdded);
    n(22, keptWithin(t.color, 8));
    n(23, keptWithin(t.playCount, 0xFFFF));
    n(24, l.artwork);
    n(25, DevicePDB::sorvaneMasterDBID);
    n(26, DevicePDB::fnv32(t.devicePath));
    s(27, t.analysisPath);
    n(29, uint32_t(std::min<uint64_t>(t.fileSize, 0xFFFFFFFFu)));
    n(30, t.discNumber ? keptWithin(*t.discNumber, 0xFFFF) : 0);
    n(31, l.composer);
    s(32, t.mixName.value_or(std::string()));
    n(33, keptWithin(t.sampleRate, 0xFFFFFFFF));
    n(34, 0);
    n(35, 41);
    s(36, t.releaseDate.value_or(std::string()));
    s(37, t.dateCreated.value_or(std::string()));
    n(38, 0x000C0700);
    s(41, t.hotCueAutoLoad.value_or(false) ? "ON" : "");
    s(47, t.lyricist.value_or(std::string()));
    return v;
}

struct FixedCategory {
    uint16_t o0, o2;
    uint8_t o4, o5, o6;
};
constexpr FixedCategory pdbCategories[] = {
    {1, 1, 99, 1, 0},   {5, 6, 5, 1, 0},    {6, 7, 99, 1, 0},   {7, 8, 99, 1, 0},   {8, 9, 99, 1, 0},   {9, 10, 99, 1, 0},
    {10, 11, 99, 1, 0}, {13, 15, 99, 1, 0}, {14, 19, 4, 1, 0},  {15, 20, 6, 1, 0},  {16, 21, 99, 1, 0}, {18, 23, 99, 1, 0},
    {2, 2, 2, 0, 1},    {3, 3, 3, 0, 2},    {4, 4, 1, 0, 3},    {11, 12, 99, 0, 4}, {17, 5, 99, 0, 5},  {19, 22, 99, 0, 6},
    {20, 18, 99, 0, 7}, {27, 26, 99, 2, 8}, {24, 17, 99, 0, 9}, {22, 27, 99, 0, 10}};
struct FixedSort {
    uint16_t o0, o2;
    uint8_t o4, o5;
};
constexpr FixedSort pdbSorts[] = {{1, 6, 1, 0},  {21, 7, 1, 0}, {14, 8, 1, 0}, {8, 9, 1, 0},   {9, 10, 1, 0}, {10, 11, 1, 0},
                                  {15, 13, 1, 0}, {13, 15, 1, 0}, {23, 16, 1, 0}, {22, 17, 1, 0}, {25, 0, 0, 1}, {26, 1, 0, 2},
                                  {2, 2, 0, 3},  {3, 3, 0, 4},  {5, 4, 0, 5},  {6, 5, 0, 6},   {11, 12, 0, 7}};
struct FixedMenu {
    uint16_t id;
    uint8_t code;
    const char* name;
};
constexpr FixedMenu pdbMenu[] = {
    {1, 128, "GENRE"},   {2, 129, "ARTIST"},      {3, 130, "ALBUM"},           {4, 131, "TRACK"},      {5, 133, "BPM"},
    {6, 134, "RATING"},  {7, 135, "YEAR"},        {8, 136, "REMIXER"},         {9, 137, "LABEL"},      {10, 138, "ORIGINAL ARTIST"},
    {11, 139, "KEY"},    {12, 141, "CUE"},        {13, 142, "COLOR"},          {14, 146, "TIME"},      {15, 147, "BITRATE"},
    {16, 148, "FILE NAME"}, {17, 132, "PLAYLIST"}, {18, 152, "HOT CUE BANK"},  {19, 149, "HISTORY"},   {20, 145, "SEARCH"},
    {21, 150, "COMMENTS"}, {22, 140, "DATE ADDED"}, {23, 151, "DJ PLAY COUNT"}, {24, 144, "FOLDER"},   {25, 161, "DEFAULT"},
    {26, 162, "ALPHABET"}, {27, 170, "MATCHING"}};

// Removes the last user-perceived character.
void dropLastCharacter(std::string& text) {
    auto characters = graphemeClusters(text);
    if (characters.empty()) {
        text.clear();
        return;
    }
    text.resize(text.size() - characters.back().size());
}

}  // namespace

int64_t DevicePDB::trackRowBytes(const DeviceTrack& track) {
    const Row row = form(content(), contentValues(track, {}));
    return (int64_t(row.bytes.size()) + 3) & ~int64_t(3);
}

std::optional<DeviceTrack> DevicePDB::fitted(const DeviceTrack& track) {
    if (trackRowBytes(track) <= maxRowBytes) return track;
    DeviceTrack t = track;
    t.comment.clear();
    std::string* field = &t.comment;
    const std::string* original = &track.comment;
    int64_t length = trackRowBytes(t);
    if (length > maxRowBytes) {
        t.title.clear();
        length = trackRowBytes(t);
        if (length > maxRowBytes) return std::nullopt;
        field = &t.title;
        original = &track.title;
    }
    const int64_t room = maxRowBytes - length;
    *field = shortened(*original, room < 4 ? 0 : room - 4);
    while (trackRowBytes(t) > maxRowBytes && !field->empty()) dropLastCharacter(*field);
    return t;
}

std::string DevicePDB::fittedDeviceName(const std::string& name) {
    // The first 1024 scalars.
    size_t scalars = 0, end = 0;
    while (end < name.size() && scalars < deviceNameLimit) {
        const unsigned char lead = static_cast<unsigned char>(name[end]);
        size_t step = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        end = std::min(name.size(), end + step);
        ++scalars;
    }
    std::string cut = name.substr(0, end);
    // 1024 scalars outside the basic plane would take 4100 bytes and push the property row off
    // its page, so the name is also held to what 1024 basic-plane scalars take.
    return shortened(cut, int64_t(deviceNameLimit) * 2 + 4);
}

DevicePDB::Row DevicePDB::historySyncRow(uint32_t tracks, const std::string& date, const std::string& name) {
    return form(property(), {Value(fittedDeviceName(name)), Value(std::string("1000")), Value(tracks), Value(date),
                             Value(uint32_t(0)), Value(uint32_t(0))});
}

DevicePDB::Report DevicePDB::build(const DeviceLibrary& library, const DeviceHistory& history) {
    Report report;
    std::vector<DeviceTrack> kept;
    kept.reserve(library.tracks.size());
    for (const auto& track : library.tracks) {
        auto f = fitted(track);
        if (!f) {
            report.tracksLeftOut.push_back(track.id);
            continue;
        }
        if (!(*f == track)) report.tracksShortened.push_back(track.id);
        kept.push_back(std::move(*f));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const DeviceTrack& a, const DeviceTrack& b) { return a.id < b.id; });

    NameIDs artists, genres, labels, keys, artwork;
    for (const auto& t : kept) {
        artists.add(t.artist);
        artists.add(t.remixer);
        artists.add(t.originalArtist.value_or(std::string()));
        artists.add(t.composer);
        genres.add(t.genre);
        labels.add(t.label);
        keys.add(t.keyName);
        if (t.artworkPath) artwork.add(*t.artworkPath);
    }
    struct Album {
        uint32_t id, artist;
        std::string name;
    };
    std::vector<Album> albums;
    std::unordered_map<std::string, uint32_t> albumIDs;
    auto albumKey = [](const DeviceTrack& t) { return toNFC(t.album) + '\x01' + toNFC(t.artist); };
    for (const auto& t : kept) {
        if (t.album.empty()) continue;
        auto [it, inserted] = albumIDs.try_emplace(albumKey(t), uint32_t(albums.size() + 1));
        if (inserted) albums.push_back({it->second, artists.find(t.artist), t.album});
    }

    std::vector<Table> tables(tableCount);
    for (uint32_t i = 0; i < tableCount; ++i) tables[i].type = i;
    for (const auto& t : kept) {
        TrackLinks l;
        l.artist = artists.find(t.artist);
        l.remixer = artists.find(t.remixer);
        l.originalArtist = artists.find(t.originalArtist.value_or(std::string()));
        l.composer = artists.find(t.composer);
        if (!t.album.empty()) l.album = albumIDs[albumKey(t)];
        l.genre = genres.find(t.genre);
        l.label = labels.find(t.label);
        l.key = keys.find(t.keyName);
        if (t.artworkPath) l.artwork = artwork.find(*t.artworkPath);
        tables[0].rows.push_back(form(content(), contentValues(t, l)));
    }
    auto name = [](const std::string& n) { return Value(shortened(n, maxNameBytes)); };
    for (const auto& [id, n] : genres.pairs) tables[1].rows.push_back(form(genre(), {Value(id), name(n)}));
    for (const auto& [id, n] : artists.pairs)
        tables[2].rows.push_back(form(artist(), {Value(id), name(n), Value(std::string())}));
    for (const auto& a : albums)
        tables[3].rows.push_back(form(album(), {Value(a.id), name(a.name), Value(a.artist), Value(uint32_t(0)),
                                                Value(uint32_t(0)), Value(std::string())}));
    for (const auto& [id, n] : labels.pairs) tables[4].rows.push_back(form(label(), {Value(id), name(n)}));
    for (const auto& [id, n] : keys.pairs) tables[5].rows.push_back(form(key(), {Value(id), name(n), Value(id & 0xFF)}));

    const auto& colours = library.colorNames && library.colorNames->size() == 8 ? *library.colorNames : colorNames();
    for (uint32_t i = 0; i < 8; ++i)
        tables[6].rows.push_back(form(color(), {Value(i + 1), Value(uint32_t(0)), Value(i + 1), name(colours[i])}));

    std::vector<const DevicePlaylist*> playlists;
    for (const auto& p : library.playlists) playlists.push_back(&p);
    std::stable_sort(playlists.begin(), playlists.end(), [](const DevicePlaylist* a, const DevicePlaylist* b) {
        if (a->parentID != b->parentID) return a->parentID < b->parentID;
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->id < b->id;
    });
    for (const auto* p : playlists)
        tables[7].rows.push_back(form(playlist(), {Value(p->id), Value(p->sortOrder), name(p->name), Value(uint32_t(0)),
                                                   Value(uint32_t(p->isFolder ? 1 : 0)), Value(p->parentID)}));
    std::unordered_set<uint32_t> keptIDs;
    for (const auto& t : kept) keptIDs.insert(t.id);
    for (const auto* p : playlists) {
        if (p->isFolder) continue;
        uint32_t entry = 0;
        for (uint32_t trackID : p->trackIDs)
            if (keptIDs.count(trackID))
                tables[8].rows.push_back(form(songPlaylist(), {Value(p->id), Value(trackID), Value(++entry)}));
    }
    for (const auto& [id, path] : artwork.pairs) tables[13].rows.push_back(form(image(), {Value(id), name(path)}));
    for (const auto& m : pdbMenu)
        tables[16].rows.push_back(form(menuItems(), {Value(uint32_t(m.id)), Value(uint32_t(m.code)),
                                                     Value("\xEF\xBF\xBA" + std::string(m.name) + "\xEF\xBF\xBB")}));
    for (const auto& c : pdbCategories)
        tables[17].rows.push_back(form(category(), {Value(uint32_t(c.o2)), Value(uint32_t(c.o0)), Value(uint32_t(c.o6)),
                                                    Value(uint32_t(c.o5)), Value(uint32_t(c.o4))}));
    for (const auto& s : pdbSorts)
        tables[18].rows.push_back(
            form(sort(), {Value(uint32_t(s.o2)), Value(uint32_t(s.o0)), Value(uint32_t(s.o5)), Value(uint32_t(s.o4))}));
    tables[19].rows.push_back(historySyncRow(uint32_t(std::min<size_t>(kept.size(), 0xFFFFFFFFu)), library.exportDate,
                                             library.deviceName));
    for (const auto& row : history.playlists) tables[11].rows.push_back({row, false});
    for (const auto& row : history.entries) tables[12].rows.push_back({row, false});

    report.data = layout(tables, report.rowsLeftOut);
    return report;
}

DevicePDB::Bytes DevicePDB::write(const DeviceLibrary& library, const DeviceHistory& history) {
    return build(library, history).data;
}

}  // namespace sorvane
