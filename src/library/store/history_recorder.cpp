#include "library/store/history_recorder.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

HistoryRecorder::HistoryRecorder(std::optional<int64_t> playedTime) {
    seconds = (playedTime && *playedTime >= 1 && *playedTime <= 60) ? double(*playedTime) : threshold;
}

std::optional<std::string> HistoryRecorder::update(int64_t deck, const std::optional<std::string>& trackID,
                                                   int64_t loadSerial, bool playing, bool restarted,
                                                   bool memoryCalled, double now) {
    DeckState s = decks.count(deck) != 0 ? decks[deck] : DeckState{};
    if (s.trackID != trackID || s.loadSerial != loadSerial) {
        s = DeckState{};
        s.trackID = trackID;
        s.loadSerial = loadSerial;
    }
    if (playing != s.wasPlaying || restarted) s.stopped = false;
    if (memoryCalled) s.stopped = true;
    if (!playing || restarted || s.stopped) s.played = 0;

    if (s.stopped) {
        s.lastUpdate.reset();
    } else if (!playing) {
        s.lastUpdate.reset();
    } else if (restarted) {
        s.lastUpdate = now;
    } else {
        if (s.lastUpdate) {
            const double step = now - *s.lastUpdate;
            // Each tick adds at most one second, so a stalled tick cannot make a track count early.
            s.played += std::isfinite(step) ? std::clamp(step, 0.0, 1.0) : 0.0;
        }
        s.lastUpdate = now;
    }

    std::optional<std::string> result;
    if (!s.stopped && trackID && !s.recorded && s.played >= seconds) {
        s.recorded = true;
        result = trackID;
    }
    s.wasPlaying = playing;
    decks[deck] = s;
    return result;
}

}  // namespace sorvane
