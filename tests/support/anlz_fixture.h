#pragma once
// Analysis files of the outside DJ software's share folder, written by our own code for tests:
// a "PMAI" header, a "PPTH" tag with the track path and a "PQTZ" beat grid.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::test {

struct AnlzBeat {
    int bar = 1;        // 1 ... 4, 0 for none
    int tempo = 12000;  // hundredths of a beat per minute
    uint32_t ms = 0;
};

// `statedCount`: the entry count written into the grid tag (the entries' count when negative).
std::vector<uint8_t> anlzBytes(const std::string& trackPath, const std::vector<AnlzBeat>& beats, int statedCount = -1);
// Writes the file, creating its folder.
void writeAnlz(const std::filesystem::path& file, const std::string& trackPath, const std::vector<AnlzBeat>& beats);
// `count` beats at a constant tempo from `first` seconds, numbered 1 ... 4 from `firstNumber`.
std::vector<AnlzBeat> anlzBeats(double bpm, double first, int count, int firstNumber = 1);

}  // namespace sorvane::test
