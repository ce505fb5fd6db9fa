#pragma once
// The keyboard pad screen: a chosen hot cue played at a key shift per pad, over five pages of
// eight pads, in one of two layouts (scale 1 is the straight layout, anything else the default).
#include <optional>

namespace sorvane {

namespace KeyboardScreen {

struct Entry {
    enum class Kind { shift, blank, keySync, semitoneUp, semitoneDown, keyReset };
    Kind kind = Kind::blank;
    int semitones = 0;  // for `shift`
    bool operator==(const Entry&) const = default;
    static Entry shift(int n) { return {Kind::shift, n}; }
};

inline constexpr int pages = 5;

// The entry of pad `index` (0...7) on `page` (clamped to 1...5); none for an index outside 0...7.
std::optional<Entry> entry(int page, int index, int scale);

}  // namespace KeyboardScreen

}  // namespace sorvane
