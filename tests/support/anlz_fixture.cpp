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

}  // namespace sorvane::test
