#pragma once
// How far a deck must shift its key, in semitones, to sit in harmony with another key: the same
// key, or a neighbour on the circle of fifths, whichever is the smallest shift.
namespace sorvane {

struct KeyMatch {
    // From tonic `tonic` (pitch class) in one mode to `toTonic` in the target mode; the result
    // lies in −5 … 6, ties going up.
    static int shift(int tonic, bool minor, int toTonic, bool toMinor);
};

}  // namespace sorvane
