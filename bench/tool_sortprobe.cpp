// temporary probe
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>

#include "library/browse/browser_listing.h"
#include "library/browse/browser_query.h"
#include "library/browse/library_track.h"

#include <chrono>
using namespace sorvane;
namespace {
constexpr int kTracks = 100000;
struct Collection {
    std::vector<LibraryTrack> tracks;
    LibraryStore store;
    std::vector<TrackRecord> records;
};

const Collection& collection() {
    static const Collection c = [] {
        Collection c;
        std::mt19937 rng(11);
        auto pick = [&](size_t n) { return size_t(rng() % uint32_t(n)); };
        const std::array<const char*, 24> words = {
            "Love",  "Night", "Deep",   "Sun",    "Fire",  "Dream",  "Heart", "Soul",
            "Light", "Rain",  "Summer", "Dance",  "Lost",  "Ocean",  "Gold",  "Shadow",
            "Velvet", "Echo", "Rhythm", "Desire", "Stars", "Midnight", "Paradise", "Feel"};
        const std::array<const char*, 6> mixes = {"Original Mix", "Extended Mix", "Club Mix", "Dub",
                                                  "Radio Edit",   "Remix"};
        const std::array<const char*, 20> first = {"DJ",   "Max",  "Anna", "Kölsch", "Lena", "Nils", "Oscar",
                                                   "Maya", "Leo",  "Zoë",  "Tom",    "Iris", "Karl", "Nora",
                                                   "Ravi", "Sami", "Ezra", "Jonas",  "Lía",  "Mika"};
        const std::array<const char*, 20> last = {"Berg",  "Sol",  "Nova", "Moreau", "Fischer", "Okafor", "Lind",
                                                  "Ramos", "Kato", "Weiss", "Novak", "Brandt", "Haas", "Silva",
                                                  "Frost", "Dahl", "Costa", "Vogel", "Marin", "Quinn"};
        const std::array<const char*, 8> genres = {"Deep House", "Techno", "Nu Disco", "Drum & Bass",
                                                   "Electro",    "Trance", "Hip-Hop",  "Melodic House"};
        c.tracks.reserve(kTracks);
        PlaylistNode folder("All", PlaylistNode::Kind::folder, {}, std::nullopt, "folder");
        for (int i = 0; i < kTracks; ++i) {
            const std::string artist = std::string(first[pick(20)]) + " " + last[pick(20)];
            std::string title = std::string(words[pick(24)]) + " " + words[pick(24)];
            if (i % 3 == 0) title += std::string(" ") + words[pick(24)];
            title += " (" + std::string(mixes[pick(6)]) + ")";
            LibraryTrack t;
            char name[64];
            std::snprintf(name, sizeof name, "%02d - ", int(pick(20)) + 1);
            t.url = "/home/dj/Music/" + artist + "/Album " + std::to_string(i % 2500) + "/" + name + title + ".mp3";
            t.title = title;
            t.artist = artist;
            t.album = "Album " + std::to_string(i % 2500);
            t.genre = genres[pick(8)];
            t.bpm = 90.0 + double(pick(8000)) / 100.0;
            t.duration = 180.0 + double(pick(300));
            t.analysisKey = MusicalKey(int64_t(pick(12)), pick(2) == 0);
            t.added = 700000000.0 + i * 97.0;
            t.trackNumber = int64_t(pick(20)) + 1;
            t.info.fileSize = int64_t(6000000 + pick(8000000));
            t.info.bitrate = 320;
            StoredTrack s;
            s.id = "T" + std::to_string(i);
            s.path = t.url.string();
            s.inCollection = true;
            s.added = t.added;
            if (i % 4 == 0) s.edit.rating = int64_t(pick(6));
            if (i % 7 == 0) s.edit.comment = std::string("Energy ") + std::to_string(pick(10));
            if ((i / 1000) >= int(folder.children->size())) {
                folder.children->push_back(PlaylistNode("List " + std::to_string(i / 1000), PlaylistNode::Kind::playlist,
                                                        {}, std::nullopt, "list" + std::to_string(i / 1000)));
            }
            folder.children->back().trackIDs.push_back(s.id);
            c.records.push_back(makeRecord(t, &s, false));
            c.store.tracks.emplace(s.id, std::move(s));
            c.tracks.push_back(std::move(t));
        }
        c.store.playlists.push_back(std::move(folder));
        return c;
    }();
    return c;
}

}
int main() {
    const auto& c = collection();
    auto t0 = std::chrono::steady_clock::now();
    auto ms = [&] { auto t1 = std::chrono::steady_clock::now(); double v = std::chrono::duration<double, std::milli>(t1 - t0).count(); t0 = t1; return v; };
    for (int k = 0; k < 3; ++k) {
        ms();
        LibrarySortCache cache;
        double a = ms();
        cache.order(c.records, LibraryColumn::title, true);
        double b = ms();
        double d = 0;
        for (int r = 0; r < 20; ++r) { cache.order(c.records, LibraryColumn::title, r % 2 == 0); d += ms() / 20; }
        std::printf("construct %.1f first %.1f resort %.1f\n", a, b, d);
    }
}
