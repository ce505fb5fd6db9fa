#include "control/desks/app_command_desk.h"

#include <cmath>

namespace sorvane {

bool TrackLoadUndo::dropsUndo(const BrowserSource& source) {
    return source.kind == BrowserSource::Kind::folder || source.kind == BrowserSource::Kind::related;
}

void TrackLoadUndo::eliminate(int deck, const std::filesystem::path& url) {
    if (deck < 1 || deck > dropDecks) return;
    drops[deck] = url;
}

void TrackLoadUndo::observe(int deck, const std::optional<std::filesystem::path>& url, double position,
                            bool playing, double time) {
    std::optional<Sample> previous;
    if (auto it = samples.find(deck); it != samples.end()) previous = it->second;
    samples[deck] = Sample{url, std::isfinite(position) ? position : 0.0, playing, time};
    if (!previous || previous->url == url) return;
    if (url) lastLoadedDeck = deck;
    if (auto drop = drops.find(deck); drop != drops.end()) {
        const bool named = url && drop->second == *url;
        drops.erase(drop);
        if (named) {
            entries.clear();
            return;
        }
    }
    entries = {Entry{deck, previous->url, previous->position}};
}

std::optional<TrackLoadUndo::Restore> TrackLoadUndo::undo(double) const {
    if (entries.empty()) return std::nullopt;
    const Entry& e = entries.back();
    bool playing = false;
    if (e.url) {
        if (auto it = samples.find(e.deck); it != samples.end()) playing = it->second.playing;
    }
    return Restore{e.deck, e.url, e.position, playing};
}

}  // namespace sorvane
