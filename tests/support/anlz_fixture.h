#pragma once
// Analysis files of the outside DJ software's share folder, written by our own code for tests:
// a "PMAI" header, a "PPTH" tag with the track path and a "PQTZ" beat grid.
#include <array>
#include <cstdint>
#include <optional>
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

// Tags of an analysis file, each from its code to its end.
std::vector<uint8_t> anlzPathTag(const std::string& trackPath);
struct AnlzVocal {
    std::vector<uint8_t> levels;
    uint32_t headerLength = 24;
    uint16_t version = 0;  // its top bit marks masked levels
    uint16_t rate = 22050;
    int statedCount = -1;  // the levels' count when negative
};
std::vector<uint8_t> anlzVocalTag(const AnlzVocal& vocal);
struct AnlzPhraseEntry {
    uint16_t beat = 1;
    uint16_t kind = 1;
    uint8_t k1 = 0, k2 = 0, k3 = 0;
};
struct AnlzPhrases {
    uint16_t mood = 1;
    uint16_t endBeat = 0;
    std::vector<AnlzPhraseEntry> entries;
    uint32_t headerLength = 32;
    uint32_t entrySize = 24;
    int statedCount = -1;  // the entries' count when negative
    // When present, every byte from the mood field on is XORed with (mask[k % 19] + the low
    // byte of the stated count).
    std::optional<std::array<uint8_t, 19>> mask;
};
std::vector<uint8_t> anlzPhraseTag(const AnlzPhrases& phrases);
// Any other tag of `length` bytes (at least 12).
std::vector<uint8_t> anlzOtherTag(const char* code, uint32_t length);
// A "PMAI" header of 28 bytes followed by the tags.
std::vector<uint8_t> anlzFile(const std::vector<std::vector<uint8_t>>& tags);
void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

}  // namespace sorvane::test
