#pragma once
// The preferences kept in the "prefs16" user-defaults dictionary that the deck views read.
namespace sorvane {

class Defaults;

struct Preferences16 {
    bool hideDeckInfo = false;     // the deck header hides the track's artwork and artist
    bool displaySyncRate = false;  // synced decks that are not master show their sync-rate button

    // Keys absent or of another type keep the defaults above.
    static Preferences16 load(const Defaults& defaults);
};

}  // namespace sorvane
