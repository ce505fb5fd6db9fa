#pragma once
// What a deck's pictures are drawn from, reduced to values that compare cheaply at every refresh
// tick. A view keeps the value it last painted from and asks for a repaint only when the value
// differs, so a deck that stands still costs nothing to show. Waveforms are identified by their
// length, rate and sums of their points, without a copy of them.
#include <QObject>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "model/decks/deck_display.h"

namespace sorvane {

// A run of points (a waveform's bands, a vocal strip) as its length, rate and sums.
struct WaveStamp {
    size_t count = 0;
    double rate = 0;
    uint64_t sum = 0, weighted = 0;

    static WaveStamp of(const Waveform* waveform);
    static WaveStamp of(const VocalLevels* vocal);
    bool operator==(const WaveStamp&) const = default;
};

// Everything of a deck's display that its waveform, overview and platter pictures read.
struct DeckPicture {
    std::optional<DeckSnapshot> snapshot;
    std::filesystem::path url;
    WaveStamp wave;
    const void* beatMap = nullptr;
    WaveStamp vocal;
    std::map<int, CueColor> hotCueColors;
    std::map<int64_t, CueColor> memoryColors;

    static DeckPicture of(const DeckDisplay& display);
    bool operator==(const DeckPicture&) const = default;
};

// The decks' pictures of one feed, worked out once for each publication of the feed.
class DeckPictures : public QObject {
public:
    static DeckPictures& of(const DeckFeed& feed);
    // Deck 1…4; an empty deck's picture outside.
    const DeckPicture& deck(int deck);

private:
    explicit DeckPictures(const DeckFeed& feed);
    const DeckFeed& feed_;
    std::array<std::optional<DeckPicture>, kDeckCount> pictures_;
};

// The last value a view painted from: `changed` keeps the new value and says whether it differs.
template <class T>
class ShownValue {
public:
    bool changed(const T& now) {
        if (shown_ && *shown_ == now) return false;
        shown_ = now;
        return true;
    }
    const std::optional<T>& shown() const { return shown_; }

private:
    std::optional<T> shown_;
};

}  // namespace sorvane
