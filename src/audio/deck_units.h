#pragma once
// Per-deck units that other parts of the system drive, in the inert form the deck voice needs
// now: stem playback state and the timecode drive.
#include <cstdint>

namespace sorvane {

class RefCounted;

struct StemSettings {
    bool fourStems = true;
    bool solo = false;
    bool resetOnLoad = true;
    int bits() const { return (fourStems ? 1 : 0) | (solo ? 2 : 0) | (resetOnLoad ? 4 : 0); }
    static StemSettings fromBits(int b) { return {(b & 1) != 0, (b & 2) != 0, (b & 4) != 0}; }
    bool operator==(const StemSettings&) const = default;
};

struct DeckStems {
    RefCounted* set = nullptr;  // borrowed; the engine retires it
    bool live = false;
    int onMask = 15;
    int soloPart = -1;
    float levels[4] = {1, 1, 1, 1};
    float gains[4] = {1, 1, 1, 1};
    float target[4] = {1, 1, 1, 1};
    int safeLo = 1, safeHi = -1;
    StemSettings settings;
    bool sourceAttached() const { return set != nullptr; }
};

struct DeckDVSDrive {
    bool engaged = false;
    bool holdingInternal = false;
    bool scratching() const { return false; }
};

}  // namespace sorvane
