#pragma once
// A collection of analysed tracks with their library entries, for benchmarks over 100,000 tracks:
// track i is "/bench/music/i.mp3" with entry "Ti", a rating and every third a colour.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "library/store/library_store.h"
#include "model/library/library_track.h"

namespace sorvane::bench {

inline std::pair<std::vector<LibraryTrack>, LibraryStore> bigLibrary(int count, unsigned seed = 11) {
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return int64_t(rng() % n); };
    const char* words[] = {"Love", "Night", "Deep", "Sun", "Fire", "Dream", "Heart", "Soul"};
    std::vector<LibraryTrack> tracks;
    LibraryStore store;
    tracks.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        LibraryTrack t;
        t.tagTitle = std::string(words[pick(8)]) + " " + words[pick(8)] + " (Original Mix)";
        t.artist = words[pick(8)];
        t.genre = "House";
        t.url = "/bench/music/" + std::to_string(i) + ".mp3";
        t.analysis = TrackAnalysis::make(180 + double(pick(300)), 90 + double(pick(8000)) / 100, 0.1, 0.1,
                                         MusicalKey{int(pick(12)), pick(2) == 0}, -9);
        StoredTrack s;
        s.id = "T" + std::to_string(i);
        s.path = t.url.string();
        s.inCollection = true;
        s.edit.rating = pick(6);
        if (i % 3 == 0) s.edit.color = 1 + pick(8);
        store.tracks.emplace(s.id, std::move(s));
        tracks.push_back(std::move(t));
    }
    return {std::move(tracks), std::move(store)};
}

}  // namespace sorvane::bench
