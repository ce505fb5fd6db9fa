// Smart playlists: any JSON read as a smart list, which writes and reads back as itself, and is
// evaluated over tracks made from its own operands (so texts, numbers and dates meet their edges):
// the list's tracks are exactly those that match one by one.
#include <cmath>

#include "fuzz_support.h"
#include "library/browse/track_record.h"
#include "library/rules/smart_playlist.h"
#include "platform/json.h"

using namespace sorvane;

namespace {

std::vector<TrackRecord> tracksFor(const SmartPlaylist& list) {
    std::vector<TrackRecord> out(2);
    out[1].url = "/m/b.mp3";
    for (const auto& r : list.rules) {
        TrackRecord t;
        t.url = "/m/" + r.text + ".mp3";
        t.title = t.artist = t.album = t.genre = t.comment = t.label = t.composer = t.remixer = t.key = r.text;
        t.myTags.insert(r.text);
        t.bpm = r.number;
        t.duration = r.number2;
        t.rating = std::isfinite(r.number) && std::fabs(r.number) < 1e9 ? int64_t(r.number) : 0;
        t.year = t.rating;
        t.playCount = t.rating;
        t.color = t.rating;
        t.added = r.date;
        t.info.dateCreated = r.text;
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto json = parseJson(fuzz::text(data, size));
    if (!json) return 0;
    if (json->is_object() && !json->contains("rules")) {
        if (auto rule = SmartRule::fromJson(*json)) {
            fuzz::check(SmartRule::fromJson(rule->toJson()) == rule);
            (void)rule->isValid();
        }
        return 0;
    }
    auto list = SmartPlaylist::fromJson(*json);
    if (!list) return 0;
    fuzz::check(SmartPlaylist::fromJson(list->toJson()) == list);
    const auto tracks = tracksFor(*list);
    for (const double now : {0.0, 8e8, -1e12}) {
        const auto chosen = list->evaluate(tracks, now);
        std::vector<TrackRecord> one;
        for (const auto& t : tracks)
            if (list->matches(t, now)) one.push_back(t);
        fuzz::check(chosen == one);
    }
    return 0;
}
