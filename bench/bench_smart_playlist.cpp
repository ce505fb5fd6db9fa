// Smart playlist evaluation over 100,000 track records, one matcher for the pass as a listing
// makes it: a text rule (one collator search per track), a tempo range and a recent-days rule.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "library/browse/track_record.h"
#include "library/rules/smart_playlist_match.h"

namespace bench_smart_playlist {

using namespace sorvane;

std::vector<TrackRecord> smartRecords() {
    std::mt19937 rng(11);
    const std::array<const char*, 8> genres = {"Deep House", "Techno", "Nu Disco", "Drum & Bass",
                                               "Electro",    "Trance", "Hip-Hop",  "Acid House"};
    std::vector<TrackRecord> out(100000);
    for (size_t i = 0; i < out.size(); ++i) {
        TrackRecord& r = out[i];
        r.url = "/home/dj/Music/Artist " + std::to_string(i % 4000) + "/Track " + std::to_string(i) + ".mp3";
        r.title = "Track Title Number " + std::to_string(i);
        r.genre = genres[rng() % genres.size()];
        if (i % 10 != 0) r.bpm = 90 + double(rng() % 8000) / 100.0;
        r.added = 800000000.0 - double(rng() % (400 * 86400));
    }
    return out;
}

SmartRule ruleOf(SmartRule::Field field, SmartRule::Op op, std::string text, double a, double b) {
    SmartRule r = SmartRule::make(field, op);
    r.text = std::move(text);
    r.number = a;
    r.number2 = b;
    return r;
}

void BM_SmartPlaylistPass(benchmark::State& state, SmartPlaylist rules) {
    const std::vector<TrackRecord> records = smartRecords();
    size_t kept = 0;
    for (auto _ : state) {
        SmartRule::TextMatcher matcher(TimeZone::utc());
        kept = 0;
        for (const TrackRecord& r : records) kept += rules.matches(r, 800000000.0, matcher) ? 1 : 0;
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = double(kept);
}

BENCHMARK_CAPTURE(BM_SmartPlaylistPass, genreContains,
                  SmartPlaylist{true, {ruleOf(SmartRule::Field::genre, SmartRule::Op::contains, "house", 0, 0)}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmartPlaylistPass, bpmRangeThenGenre,
                  SmartPlaylist{true, {ruleOf(SmartRule::Field::bpm, SmartRule::Op::inRange, {}, 120, 130),
                                       ruleOf(SmartRule::Field::genre, SmartRule::Op::contains, "house", 0, 0)}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmartPlaylistPass, addedInLast30Days,
                  SmartPlaylist{true, {ruleOf(SmartRule::Field::dateAdded, SmartRule::Op::inLast, {}, 30, 0)}})
    ->Unit(benchmark::kMillisecond);

}  // namespace bench_smart_playlist
