#include "app/deck_views/deck_picture.h"

#include <algorithm>
#include <unordered_map>

namespace sorvane {

namespace {

// Plain and position-weighted sums: loops the compiler turns into vector code, so a track's
// points cost a few microseconds.
void addPoints(const std::vector<uint8_t>& band, size_t count, uint64_t& sum, uint64_t& weighted) {
    const size_t n = std::min(count, band.size());
    uint64_t s = 0, w = 0;
    for (size_t i = 0; i < n; ++i) {
        s += band[i];
        w += uint64_t(band[i]) * uint64_t(i + 1);
    }
    sum = sum * 31 + s;
    weighted = weighted * 31 + w;
}

}  // namespace

WaveStamp WaveStamp::of(const Waveform* w) {
    WaveStamp s;
    if (!w) return s;
    s.count = w->count();
    s.rate = w->pointsPerSecond;
    for (const auto* band : {&w->low, &w->mid, &w->high}) addPoints(*band, s.count, s.sum, s.weighted);
    return s;
}

WaveStamp WaveStamp::of(const VocalLevels* v) {
    WaveStamp s;
    if (!v) return s;
    s.count = v->levels.size();
    s.rate = v->start;
    addPoints(v->levels, s.count, s.sum, s.weighted);
    return s;
}

DeckPicture DeckPicture::of(const DeckDisplay& d) {
    DeckPicture p;
    p.snapshot = d.snapshot;
    if (d.track) p.url = d.track->url;
    p.wave = WaveStamp::of(d.shownWaveform());
    p.beatMap = d.beatMap.get();
    p.vocal = WaveStamp::of(d.vocal ? &*d.vocal : nullptr);
    p.hotCueColors = d.hotCueColors;
    p.memoryColors = d.memoryColors;
    return p;
}

DeckPictures::DeckPictures(const DeckFeed& feed) : QObject(const_cast<DeckFeed*>(&feed)), feed_(feed) {
    connect(&feed, &DeckFeed::decksChanged, this, [this] {
        for (auto& p : pictures_) p.reset();
    });
}

DeckPictures& DeckPictures::of(const DeckFeed& feed) {
    // One per feed, gone with it.
    static std::unordered_map<const DeckFeed*, DeckPictures*> all;
    if (auto it = all.find(&feed); it != all.end()) return *it->second;
    auto* pictures = new DeckPictures(feed);
    all[&feed] = pictures;
    QObject::connect(pictures, &QObject::destroyed, [key = &feed] { all.erase(key); });
    return *pictures;
}

const DeckPicture& DeckPictures::deck(int deck) {
    static const DeckPicture outside;
    if (deck < 1 || deck > kDeckCount) return outside;
    auto& p = pictures_[size_t(deck - 1)];
    if (!p) p = DeckPicture::of(feed_.decks()[size_t(deck - 1)]);
    return *p;
}

}  // namespace sorvane
