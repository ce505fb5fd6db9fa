#include "support/anlz_fixture.h"

#include <cmath>
#include <fstream>

#include "platform/unicode.h"

namespace sorvane::test {

namespace {

void anlzPut32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void anlzPut16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void anlzPutCode(std::vector<uint8_t>& out, const char* code) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(code[i]));
}

}  // namespace

std::vector<uint8_t> anlzBytes(const std::string& trackPath, const std::vector<AnlzBeat>& beats, int statedCount) {
    std::vector<uint8_t> out;
    anlzPutCode(out, "PMAI");
    anlzPut32(out, 28);  // header length
    anlzPut32(out, 0);   // file length, not read
    out.resize(28, 0);
    // The path, UTF-16 big-endian with a closing NUL.
    std::u16string units = toUTF16(trackPath);
    units.push_back(u'\0');
    anlzPutCode(out, "PPTH");
    anlzPut32(out, 16);
    anlzPut32(out, uint32_t(16 + units.size() * 2));
    anlzPut32(out, uint32_t(units.size() * 2));
    for (char16_t c : units) anlzPut16(out, uint16_t(c));
    // The beat grid.
    anlzPutCode(out, "PQTZ");
    anlzPut32(out, 24);
    anlzPut32(out, uint32_t(24 + beats.size() * 8));
    anlzPut32(out, 0);
    anlzPut32(out, 0x80000);
    anlzPut32(out, uint32_t(statedCount < 0 ? int(beats.size()) : statedCount));
    for (const AnlzBeat& b : beats) {
        anlzPut16(out, uint16_t(b.bar));
        anlzPut16(out, uint16_t(b.tempo));
        anlzPut32(out, b.ms);
    }
    return out;
}

void writeAnlz(const std::filesystem::path& file, const std::string& trackPath, const std::vector<AnlzBeat>& beats) {
    std::filesystem::create_directories(file.parent_path());
    const auto bytes = anlzBytes(trackPath, beats);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<AnlzBeat> anlzBeats(double bpm, double first, int count, int firstNumber) {
    std::vector<AnlzBeat> out;
    int n = firstNumber;
    for (int i = 0; i < count; ++i) {
        out.push_back({n, int(std::lround(bpm * 100)), uint32_t(std::lround((first + i * 60.0 / bpm) * 1000))});
        n = n % 4 + 1;
    }
    return out;
}

std::vector<uint8_t> anlzPathTag(const std::string& trackPath) {
    std::vector<uint8_t> out;
    std::u16string units = toUTF16(trackPath);
    units.push_back(u'\0');
    anlzPutCode(out, "PPTH");
    anlzPut32(out, 16);
    anlzPut32(out, uint32_t(16 + units.size() * 2));
    anlzPut32(out, uint32_t(units.size() * 2));
    for (char16_t c : units) anlzPut16(out, uint16_t(c));
    return out;
}

std::vector<uint8_t> anlzVocalTag(const AnlzVocal& v) {
    std::vector<uint8_t> out;
    anlzPutCode(out, "PVDI");
    anlzPut32(out, v.headerLength);
    anlzPut32(out, uint32_t(24 + v.levels.size()));
    anlzPut16(out, v.version);
    anlzPut16(out, 1024);
    anlzPut16(out, v.rate);
    anlzPut16(out, 1);
    anlzPut32(out, uint32_t(v.statedCount < 0 ? int(v.levels.size()) : v.statedCount));
    out.insert(out.end(), v.levels.begin(), v.levels.end());
    return out;
}

std::vector<uint8_t> anlzPhraseTag(const AnlzPhrases& p) {
    std::vector<uint8_t> out;
    anlzPutCode(out, "PSSI");
    anlzPut32(out, p.headerLength);
    anlzPut32(out, uint32_t(p.headerLength + p.entries.size() * p.entrySize));
    anlzPut32(out, p.entrySize);
    const int stated = p.statedCount < 0 ? int(p.entries.size()) : p.statedCount;
    out.push_back(uint8_t(stated >> 8));
    out.push_back(uint8_t(stated));
    anlzPut16(out, p.mood);
    out.resize(26, 0);
    anlzPut16(out, p.endBeat);
    out.resize(p.headerLength, 0);
    for (const AnlzPhraseEntry& e : p.entries) {
        const size_t at = out.size();
        out.resize(at + p.entrySize, 0);
        out[at + 2] = uint8_t(e.beat >> 8);
        out[at + 3] = uint8_t(e.beat);
        out[at + 4] = uint8_t(e.kind >> 8);
        out[at + 5] = uint8_t(e.kind);
        out[at + 7] = e.k1;
        out[at + 9] = e.k2;
        out[at + 19] = e.k3;
    }
    if (p.mask)
        for (size_t k = 0; 18 + k < out.size(); ++k) out[18 + k] ^= uint8_t((*p.mask)[k % 19] + out[17]);
    return out;
}

std::vector<uint8_t> anlzOtherTag(const char* code, uint32_t length) {
    std::vector<uint8_t> out;
    anlzPutCode(out, code);
    anlzPut32(out, 12);
    anlzPut32(out, length);
    out.resize(length < 12 ? 12 : length, 0x5A);
    return out;
}

std::vector<uint8_t> anlzFile(const std::vector<std::vector<uint8_t>>& tags) {
    std::vector<uint8_t> out;
    anlzPutCode(out, "PMAI");
    anlzPut32(out, 28);
    anlzPut32(out, 0);
    out.resize(28, 0);
    for (const auto& t : tags) out.insert(out.end(), t.begin(), t.end());
    const uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[size_t(8 + i)] = uint8_t(total >> (24 - 8 * i));
    return out;
}

void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace sorvane::test
