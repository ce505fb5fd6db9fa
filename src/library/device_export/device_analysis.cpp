#include "library/device_export/device_analysis.h"

#include <algorithm>
#include <cmath>

#include "library/interchange/crateline_phrases.h"
#include "platform/json.h"
#include "platform/unicode.h"

namespace sorvane {

namespace {

using AnlzBytes = DeviceAnalysisFiles::Bytes;
using AnlzView = DeviceAnalysisFiles::View;
using Column = DeviceAnalysisFiles::Column;

void be16(AnlzBytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void be32(AnlzBytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 24));
    b.push_back(uint8_t(v >> 16));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
uint32_t saturated32(uint64_t v) { return uint32_t(std::min<uint64_t>(v, 0xFFFFFFFFu)); }
uint32_t rd16(AnlzView b, int64_t at) {
    if (at < 0 || at + 2 > int64_t(b.size())) return 0;
    return uint32_t(b[size_t(at)]) << 8 | b[size_t(at + 1)];
}
bool startsWith(AnlzView b, std::string_view code) {
    return b.size() >= code.size() && std::equal(code.begin(), code.end(), b.begin(),
                                                 [](char c, uint8_t x) { return uint8_t(c) == x; });
}
int scale(int x, int c) { return std::min((x * c + 127) / 255, c); }

// UTF-16 code units, big-endian, then one zero unit.
AnlzBytes utf16BEWithZero(const std::u16string& units) {
    AnlzBytes out;
    out.reserve(units.size() * 2 + 2);
    for (char16_t u : units) be16(out, u);
    be16(out, 0);
    return out;
}

bool isLoop(const DeviceCue& c) { return c.end && c.start < *c.end; }

constexpr uint32_t anlzHotCuePalette[62] = {
    0x305AFF, 0x5073FF, 0x508CFF, 0x50A0FF, 0x50B4FF, 0x50B0F2, 0x50AEE8, 0x45ACDB, 0x00E0FF, 0x19DAF0, 0x32D2E6,
    0x21B4B9, 0x20AAA0, 0x1FA392, 0x19A08C, 0x14A584, 0x14AA7D, 0x10B176, 0x30D26E, 0x37DE5A, 0x3CEB50, 0x28E214,
    0x7DC13D, 0x8CC832, 0x9BD723, 0xA5E116, 0xA5DC0A, 0xAAD208, 0xB4C805, 0xB4BE04, 0xBAB404, 0xC3AF04, 0xE1AA00,
    0xFFA000, 0xFF9600, 0xFF8C00, 0xFF7500, 0xE0641B, 0xE0461E, 0xE0301E, 0xE02823, 0xE62828, 0xFF376F, 0xFF2D6F,
    0xFF127B, 0xF51E8C, 0xEB2DA0, 0xE637B4, 0xDE44CF, 0xDE448D, 0xE630B4, 0xE619DC, 0xE600FF, 0xDC00FF, 0xCC00FF,
    0xB432FF, 0xB93CFF, 0xC542FF, 0xAA5AFF, 0xAA72FF, 0x8272FF, 0x6473FF};
constexpr uint32_t anlzPadColors[65] = {
    0x000000, 0x0000FF, 0x001CFF, 0x0038FF, 0x0054FF, 0x0070FF, 0x008CFF, 0x00A8FF, 0x00C4FF, 0x00E0FF, 0x00FFFF,
    0x00FFE8, 0x00FFD1, 0x00FFBA, 0x00FFA3, 0x00FF8C, 0x00FF75, 0x00FF5E, 0x00FF47, 0x00FF30, 0x00FF1A, 0x00FF00,
    0x1AFF00, 0x33FF00, 0x4DFF00, 0x66FF00, 0x80FF00, 0x99FF00, 0xB3FF00, 0xCCFF00, 0xE6FF00, 0xFFFF00, 0xFFE800,
    0xFFD100, 0xFFBA00, 0xFFA300, 0xFF8C00, 0xFF7500, 0xFF5E00, 0xFF4700, 0xFF3000, 0xFF1A00, 0xFF0000, 0xFF0017,
    0xFF002E, 0xFF0045, 0xFF005C, 0xFF0073, 0xFF008A, 0xFF00A1, 0xFF00B8, 0xFF00CF, 0xFF00E6, 0xFF00FF, 0xE600FF,
    0xCC00FF, 0xB300FF, 0x9900FF, 0x8000FF, 0x6600FF, 0x4D00FF, 0x3300FF, 0x1A00FF, 0x000000, 0xFFFFFF};
constexpr int anlzMemoryColors[8][3] = {{248, 112, 248}, {248, 0, 0},  {248, 160, 48}, {248, 227, 48},
                                        {0, 224, 0},     {0, 192, 248}, {0, 80, 248},  {152, 8, 248}};

}  // namespace

// --- Framing ---------------------------------------------------------------------------------------

AnlzBytes DeviceAnalysisFiles::tag(std::string_view code, const AnlzBytes& header, const AnlzBytes& body) {
    AnlzBytes out;
    out.reserve(12 + header.size() + body.size());
    for (size_t i = 0; i < 4; ++i) out.push_back(i < code.size() ? uint8_t(code[i]) : uint8_t(' '));
    const uint64_t headerLength = 12 + uint64_t(header.size());
    be32(out, saturated32(headerLength));
    be32(out, saturated32(headerLength + body.size()));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

AnlzBytes DeviceAnalysisFiles::file(const std::vector<AnlzBytes>& tags) {
    uint64_t total = 28;
    for (const auto& t : tags) total += t.size();
    AnlzBytes out;
    out.reserve(size_t(total));
    for (char c : std::string_view("PMAI")) out.push_back(uint8_t(c));
    be32(out, 28);
    be32(out, saturated32(total));
    be32(out, 1);
    be32(out, 0x00010000);
    be32(out, 0x00010000);
    be32(out, 0);
    for (const auto& t : tags) out.insert(out.end(), t.begin(), t.end());
    return out;
}

uint32_t DeviceAnalysisFiles::rd32(AnlzView b, int64_t at) {
    if (at < 0 || at + 4 > int64_t(b.size())) return 0;
    return uint32_t(b[size_t(at)]) << 24 | uint32_t(b[size_t(at + 1)]) << 16 | uint32_t(b[size_t(at + 2)]) << 8 |
           b[size_t(at + 3)];
}

uint32_t DeviceAnalysisFiles::ms(double seconds) {
    const double v = std::round(seconds * 1000.0);
    if (!std::isfinite(v) || v <= 0) return 0;
    if (v >= 4294967294.0) return 0xFFFFFFFEu;
    return uint32_t(v);
}

// --- DAT tags --------------------------------------------------------------------------------------

AnlzBytes DeviceAnalysisFiles::path(const std::string& devicePath) {
    const AnlzBytes body = utf16BEWithZero(toUTF16(devicePath));
    AnlzBytes header;
    be32(header, saturated32(body.size()));
    return tag("PPTH", header, body);
}

AnlzBytes DeviceAnalysisFiles::beatGrid(const std::vector<DeviceBeat>& beats) {
    AnlzBytes header;
    be32(header, 0);
    be32(header, 0x00080000);
    be32(header, saturated32(beats.size()));
    AnlzBytes body;
    body.reserve(beats.size() * 8);
    for (const auto& b : beats) {
        be16(body, uint32_t(std::clamp<int64_t>(b.number, 1, 4)));
        const double tempo = std::round(b.bpm * 100.0);
        be16(body, std::isfinite(tempo) ? uint32_t(std::clamp(tempo, 0.0, 65535.0)) : 0);
        be32(body, ms(b.time));
    }
    return tag("PQTZ", header, body);
}

std::vector<DeviceCue> DeviceAnalysisFiles::ordered(const std::vector<DeviceCue>& cues, bool hot, int from, int to) {
    std::vector<DeviceCue> out;
    for (const auto& c : cues) {
        if (hot ? (c.hotCue && *c.hotCue >= from && *c.hotCue < to) : !c.hotCue) out.push_back(c);
    }
    auto startKey = [](const DeviceCue& c) { return std::isfinite(c.start) ? c.start : 0.0; };
    if (hot)
        std::stable_sort(out.begin(), out.end(), [](const DeviceCue& a, const DeviceCue& b) { return *a.hotCue < *b.hotCue; });
    else
        std::stable_sort(out.begin(), out.end(),
                         [&](const DeviceCue& a, const DeviceCue& b) { return startKey(a) < startKey(b); });
    if (out.size() > size_t(maxCues)) out.resize(size_t(maxCues));
    return out;
}

AnlzBytes DeviceAnalysisFiles::cueList(const std::vector<DeviceCue>& cues, bool hot, int from, int to) {
    const auto list = ordered(cues, hot, from, to);
    const size_t n = list.size();
    AnlzBytes header;
    be32(header, hot ? 1 : 0);
    be16(header, 0);
    be16(header, uint32_t(std::min<size_t>(n, 0xFFFF)));
    be32(header, hot || n == 0 ? 0xFFFFFFFFu : uint32_t(n - 1));
    AnlzBytes body;
    body.reserve(n * 56);
    for (size_t i = 0; i < n; ++i) {
        const DeviceCue& c = list[i];
        AnlzBytes h;
        be32(h, hot ? uint32_t(std::clamp<int64_t>(*c.hotCue + 1, 0, 0xFFFFFFFF)) : 0);
        be32(h, 0);
        be32(h, 0x00010000);
        be16(h, hot || i == 0 ? 0xFFFF : uint32_t(i - 1));
        be16(h, hot || i + 1 == n ? 0xFFFF : uint32_t(std::min<size_t>(i + 1, 0xFFFF)));
        AnlzBytes b;
        b.push_back(isLoop(c) ? 2 : 1);
        b.push_back(0);
        be16(b, 1000);
        be32(b, ms(c.start));
        be32(b, isLoop(c) ? ms(*c.end) : 0xFFFFFFFFu);
        b.resize(b.size() + 16, 0);
        const AnlzBytes entry = tag("PCPT", h, b);
        body.insert(body.end(), entry.begin(), entry.end());
    }
    return tag("PCOB", header, body);
}

// --- Cue colours and extended lists ----------------------------------------------------------------

uint8_t DeviceAnalysisFiles::memoryColorID(const DeviceCue& c) {
    if (!c.hasColor()) return 0;
    int best = 0;
    long double bestDistance = 0;
    for (int i = 0; i < 8; ++i) {
        const long double dr = (long double)(*c.red) - anlzMemoryColors[i][0];
        const long double dg = (long double)(*c.green) - anlzMemoryColors[i][1];
        const long double db = (long double)(*c.blue) - anlzMemoryColors[i][2];
        const long double d = dr * dr + dg * dg + db * db;
        if (i == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return uint8_t(best + 1);
}

uint8_t DeviceAnalysisFiles::hotCueColorCode(int64_t red, int64_t green, int64_t blue) {
    const int64_t r = std::clamp<int64_t>(red, 0, 255), g = std::clamp<int64_t>(green, 0, 255),
                  b = std::clamp<int64_t>(blue, 0, 255);
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int i = 0; i < 62; ++i) {
        const int64_t dr = r - int64_t(anlzHotCuePalette[i] >> 16), dg = g - int64_t(anlzHotCuePalette[i] >> 8 & 0xFF),
                      db = b - int64_t(anlzHotCuePalette[i] & 0xFF);
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return uint8_t(best + 1);
}

uint32_t DeviceAnalysisFiles::devicePadColor(int64_t code) { return code >= 1 && code <= 64 ? anlzPadColors[code] : 0; }

AnlzBytes DeviceAnalysisFiles::extendedCueList(const std::vector<DeviceCue>& cues, bool hot) {
    const auto list = ordered(cues, hot, 0, 16);
    AnlzBytes header;
    be32(header, hot ? 1 : 0);
    be16(header, uint32_t(std::min<size_t>(list.size(), 0xFFFF)));
    be16(header, 0);
    AnlzBytes body;
    for (const auto& c : list) {
        AnlzBytes comment;
        if (!c.comment.empty()) {
            const std::u16string units = toUTF16(c.comment);
            if (units.size() < 32767) comment = utf16BEWithZero(units);
        }
        AnlzBytes h;
        be32(h, hot ? uint32_t(std::clamp<int64_t>(*c.hotCue + 1, 0, 0xFFFFFFFF)) : 0);
        AnlzBytes b;
        b.push_back(isLoop(c) ? 2 : 1);
        b.push_back(0);
        be16(b, 1000);
        be32(b, ms(c.start));
        be32(b, isLoop(c) ? ms(*c.end) : 0xFFFFFFFFu);
        b.push_back(hot ? 0 : memoryColorID(c));
        b.push_back(1);
        be16(b, 0);
        be32(b, 0);
        be32(b, 0);
        be32(b, uint32_t(comment.size()));
        b.insert(b.end(), comment.begin(), comment.end());
        if (hot && c.hasColor()) {
            const uint8_t code = hotCueColorCode(*c.red, *c.green, *c.blue);
            const uint32_t pad = devicePadColor(code);
            b.push_back(code);
            b.push_back(uint8_t(pad >> 16));
            b.push_back(uint8_t(pad >> 8));
            b.push_back(uint8_t(pad));
        } else {
            b.resize(b.size() + 4, 0);
        }
        b.resize(b.size() + 40, 0);
        const AnlzBytes entry = tag("PCP2", h, b);
        body.insert(body.end(), entry.begin(), entry.end());
    }
    return tag("PCO2", header, body);
}

AnlzBytes DeviceAnalysisFiles::emptyMemoryCueList() { return cueList({}, false, 0, 16); }

AnlzBytes DeviceAnalysisFiles::waveNormalizeCoef() {
    AnlzBytes header;
    be16(header, 0);
    be16(header, 100);
    be16(header, 100);
    be16(header, 100);
    AnlzBytes t = tag("PWVC", header, {});
    // The players expect 14 here, though the tag's header is 20 bytes long.
    t[4] = 0, t[5] = 0, t[6] = 0, t[7] = 14;
    return t;
}

// --- Vocal levels and the phrase tag ---------------------------------------------------------------

size_t DeviceAnalysisFiles::scrambleVocal(AnlzBytes& levels) {
    const size_t L = levels.size();
    if (L == 0) return 0;
    const std::string text = std::to_string(L) + "\n";
    const int k = uint8_t(text[0]), k2 = uint8_t(text[1]);
    const auto& mask = CratelinePhrases::scrambleMask;
    size_t p = size_t(k + 256 * k2) % mask.size();
    for (auto& v : levels) {
        v ^= uint8_t(mask[p] + k);
        p = (p + 1) % mask.size();
    }
    return L;
}

std::optional<AnlzBytes> DeviceAnalysisFiles::vocalDetect(const DeviceVocal& vocal) {
    const size_t L = vocal.levels.size();
    if (L == 0 || L > 10'000'000) return std::nullopt;
    AnlzBytes levels = vocal.levels;
    uint8_t high = uint8_t(vocal.version >> 8);
    if (!(vocal.version & 0x8000)) {
        scrambleVocal(levels);
        high |= 0x80;
    }
    AnlzBytes header;
    header.push_back(high);
    header.push_back(uint8_t(vocal.version));
    be16(header, 1024);
    be16(header, 22050);
    be16(header, 1);
    be32(header, uint32_t(L));
    return tag("PVDI", header, levels);
}

void DeviceAnalysisFiles::scrambleSongStructure(AnlzBytes& t) {
    const int64_t L = std::min<int64_t>(int64_t(t.size()), rd32(t, 8));
    if (L < 19 || t.size() < 19) return;
    const uint8_t k = t[17];
    const auto& mask = CratelinePhrases::scrambleMask;
    const size_t m = mask.size();
    size_t j = rd16(t, 12);
    for (int64_t i = 18; i < L; ++i) {
        t[size_t(i)] ^= uint8_t(mask[j % m] + k);
        j = j % m + 1;
    }
}

// --- Copies of the outside software's tags ---------------------------------------------------------
// Every length and count is taken in 64 bits and checked against the source before use.

std::optional<AnlzBytes> DeviceAnalysisFiles::localVBR(AnlzView s) {
    const int64_t size = int64_t(s.size());
    if (size < 16 || !startsWith(s, "PVBR")) return std::nullopt;
    const int64_t h = rd32(s, 4), t = rd32(s, 8);
    if (h < 12 || t > size) return std::nullopt;
    AnlzBytes body(1600, 0);
    int64_t tail = 0;
    if (t == h + 4) {
        tail = h;
    } else if (t >= h + 1604) {
        std::copy(s.begin() + h, s.begin() + h + 1600, body.begin());
        tail = h + 1600;
    } else {
        return std::nullopt;
    }
    body.insert(body.end(), s.begin() + tail, s.begin() + tail + 4);
    AnlzBytes header;
    be32(header, 0);
    return tag("PVBR", header, body);
}

std::optional<AnlzBytes> DeviceAnalysisFiles::localWave(std::string_view code, AnlzView s) {
    const int64_t size = int64_t(s.size());
    if (size < 20 || !startsWith(s, code)) return std::nullopt;
    const int64_t h = rd32(s, 4), t = rd32(s, 8), n = rd16(s, 14);
    if (h < 20 || t > size || n == 0) return std::nullopt;
    AnlzBytes body;
    if (code == "PWAV") {
        const int64_t step = rd16(s, 16);
        if (step == 0 || h + step * (n - 1) >= t) return std::nullopt;
        body.reserve(size_t(n));
        for (int64_t i = 0; i < n; ++i) body.push_back(s[size_t(h + step * i)]);
    } else if (code == "PWV2") {
        if (h + n > t) return std::nullopt;
        body.assign(s.begin() + h, s.begin() + h + n);
    } else {
        return std::nullopt;
    }
    AnlzBytes header;
    be32(header, uint32_t(n));
    be32(header, 0x00010000);
    return tag(code, header, body);
}

std::optional<AnlzBytes> DeviceAnalysisFiles::segmentedKey(AnlzView s) {
    const int64_t size = int64_t(s.size());
    if (size < 20 || !startsWith(s, "PKEY")) return std::nullopt;
    const int64_t h = rd32(s, 4), e = rd16(s, 14), n = rd16(s, 16);
    if (h < 20 || e < 12 || n == 0 || h + n * e > size) return std::nullopt;
    AnlzBytes header;
    be32(header, 12);
    be16(header, uint32_t(n));
    be16(header, 0);
    AnlzBytes body;
    body.reserve(size_t(12 * n));
    for (int64_t i = 0; i < n; ++i) body.insert(body.end(), s.begin() + h + e * i, s.begin() + h + e * i + 12);
    return tag("PKEY", header, body);
}

std::optional<AnlzBytes> DeviceAnalysisFiles::seekTable(AnlzView s) {
    const int64_t size = int64_t(s.size());
    if (size < 32 || !startsWith(s, "PVB2")) return std::nullopt;
    const int64_t h = rd32(s, 4), n = rd32(s, 24);
    if (h < 32 || n > 10'000'000 || h + 20 * n > size) return std::nullopt;
    if (std::all_of(s.begin() + 16, s.begin() + 24, [](uint8_t b) { return b == 0; })) return std::nullopt;
    AnlzBytes header;
    be32(header, 0);
    header.insert(header.end(), s.begin() + 16, s.begin() + 24);
    be32(header, uint32_t(n));
    be32(header, 20);
    return tag("PVB2", header, AnlzBytes(s.begin() + h, s.begin() + h + 20 * n));
}

std::optional<AnlzBytes> DeviceAnalysisFiles::songStructure(AnlzView s) {
    const int64_t size = int64_t(s.size());
    if (size < 32 || !startsWith(s, "PSSI")) return std::nullopt;
    const int64_t h = rd32(s, 4), e = rd32(s, 12), n = rd16(s, 16);
    // The entry sizes the song-structure reader accepts, so what is written is read back.
    if (h < 32 || !CratelinePhrases::entrySizeAccepted(uint32_t(std::min<int64_t>(e, 0xFFFFFFFF))) || h + n * e > size)
        return std::nullopt;
    AnlzBytes header;
    be32(header, 24);
    header.insert(header.end(), s.begin() + 16, s.begin() + 32);
    AnlzBytes body;
    body.reserve(size_t(24 * n));
    for (int64_t i = 0; i < n; ++i) body.insert(body.end(), s.begin() + h + e * i, s.begin() + h + e * i + 24);
    AnlzBytes t = tag("PSSI", header, body);
    // A plain copy is masked as the players expect; one already masked goes as it is. The reader
    // tells the two apart by the same rule.
    if (!CratelinePhrases::isMasked(t)) scrambleSongStructure(t);
    return t;
}

// --- Waveforms -------------------------------------------------------------------------------------

DeviceAnalysisFiles::Waves::Waves(const DeviceAnalysis& a) {
    if (a.waveform && !a.waveform->low.empty() && a.waveform->pointsPerSecond > 0 && a.waveform->pointsPerSecond <= 10000) {
        low = a.waveform->low;
        mid = a.waveform->mid;
        high = a.waveform->high;
        pointsPerSecond = a.waveform->pointsPerSecond;
    }
    shift = std::isfinite(a.waveformShift) ? std::clamp(a.waveformShift, -60.0, 60.0) : 0.0;
    duration = std::isfinite(a.duration) && a.duration > 0 ? std::min(a.duration, maxDuration) : 0.0;
}

Column DeviceAnalysisFiles::Waves::bands(double from, double to) const {
    if (low.empty()) return {};
    // Times are at most 21660 s and rates at most 10000 per second, so the products fit.
    auto point = [](double v) { return std::isfinite(v) ? int64_t(std::clamp(v, -1e12, 1e12)) : int64_t(0); };
    const int64_t first = point(std::floor((from + shift) * pointsPerSecond));
    const int64_t v = std::max<int64_t>(first, 0);
    const int64_t last = point(std::ceil((to + shift) * pointsPerSecond));
    const int64_t w = std::max(last, v + 1);
    const int64_t n = std::min({w, int64_t(low.size()), int64_t(mid.size()), int64_t(high.size())});
    if (v >= n) return {};
    Column c;
    for (int64_t i = v; i < n; ++i) {
        c.l = std::max<int>(c.l, low[size_t(i)]);
        c.m = std::max<int>(c.m, mid[size_t(i)]);
        c.h = std::max<int>(c.h, high[size_t(i)]);
    }
    return c;
}

std::vector<Column> DeviceAnalysisFiles::Waves::columns(int count) const {
    std::vector<Column> out;
    if (count <= 0 || duration <= 0) return out;
    const double d = duration / count;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) out.push_back(bands(d * i, d * (i + 1)));
    return out;
}

int64_t DeviceAnalysisFiles::Waves::detailCount() const { return int64_t(std::ceil(duration * detailPerSecond)); }

std::vector<Column> DeviceAnalysisFiles::Waves::detailColumns() const {
    const int64_t n = detailCount();
    std::vector<Column> out;
    out.reserve(size_t(n));
    const double s = 1.0 / 150.0;
    for (int64_t i = 0; i < n; ++i) out.push_back(bands(double(i) * s, double(i + 1) * s));
    return out;
}

namespace {
uint8_t monoByte(const Column& c) {
    const int mx = std::max({c.l, c.m, c.h}), sum = c.l + c.m + c.h;
    const int white = sum == 0 ? 0 : std::min(14 * c.h / sum, 7);
    return uint8_t(white << 5 | scale(mx, 31));
}
AnlzBytes padded(AnlzBytes b, size_t length) {
    b.resize(length, 0);
    return b;
}
}  // namespace

AnlzBytes DeviceAnalysisFiles::Waves::preview() const {
    AnlzBytes out;
    for (const auto& c : columns(previewColumns)) out.push_back(monoByte(c));
    return padded(std::move(out), previewColumns);
}
AnlzBytes DeviceAnalysisFiles::Waves::tiny() const {
    AnlzBytes out;
    for (const auto& c : columns(tinyColumns)) out.push_back(uint8_t(scale(std::max({c.l, c.m, c.h}), 15)));
    return padded(std::move(out), tinyColumns);
}
AnlzBytes DeviceAnalysisFiles::Waves::monoDetail() const {
    AnlzBytes out;
    for (const auto& c : detailColumns()) out.push_back(monoByte(c));
    return out;
}
AnlzBytes DeviceAnalysisFiles::Waves::colorDetail() const {
    AnlzBytes out;
    for (const auto& c : detailColumns())
        be16(out, uint32_t(scale(c.l, 7) << 13 | scale(c.m, 7) << 10 | scale(c.h, 7) << 7 |
                           scale(std::max({c.l, c.m, c.h}), 31) << 2));
    return out;
}
AnlzBytes DeviceAnalysisFiles::Waves::colorPreview() const {
    AnlzBytes out;
    for (const auto& c : columns(colorPreviewColumns)) {
        out.push_back(uint8_t(scale(std::max({c.l, c.m, c.h}), 120)));
        out.push_back(uint8_t(std::min(c.h, 255)));
        out.push_back(uint8_t(scale(std::max(c.l, c.m), 120)));
        out.push_back(uint8_t(scale(c.l, 120)));
        out.push_back(uint8_t(scale(c.m, 120)));
        out.push_back(uint8_t(scale(c.h, 120)));
    }
    return padded(std::move(out), size_t(colorPreviewColumns) * 6);
}
AnlzBytes DeviceAnalysisFiles::Waves::threeBandDetail() const {
    AnlzBytes out;
    for (const auto& c : detailColumns()) {
        out.push_back(uint8_t(scale(c.m, 127)));
        out.push_back(uint8_t(scale(c.h, 127)));
        out.push_back(uint8_t(scale(c.l, 127)));
    }
    return out;
}
AnlzBytes DeviceAnalysisFiles::Waves::threeBandPreview() const {
    AnlzBytes out;
    for (const auto& c : columns(colorPreviewColumns)) {
        out.push_back(uint8_t(scale(c.m, 48)));
        out.push_back(uint8_t(scale(c.h, 48)));
        out.push_back(uint8_t(scale(c.l, 48)));
    }
    return padded(std::move(out), size_t(colorPreviewColumns) * 3);
}

// --- Files -----------------------------------------------------------------------------------------

namespace {
AnlzBytes waveTag(std::string_view code, std::initializer_list<uint32_t> fields, const AnlzBytes& body) {
    AnlzBytes header;
    for (uint32_t f : fields) be32(header, f);
    return DeviceAnalysisFiles::tag(code, header, body);
}
}  // namespace

AnlzBytes DeviceAnalysisFiles::dat(const DeviceAnalysis& a) {
    const Waves waves(a);
    std::optional<AnlzBytes> vbr, preview, tinyWave;
    if (a.cratelineSections) {
        const auto& s = *a.cratelineSections;
        if (s.datSeekIndex) vbr = localVBR(*s.datSeekIndex);
        if (s.datPreviewWave) preview = localWave("PWAV", *s.datPreviewWave);
        if (s.datTinyWave) tinyWave = localWave("PWV2", *s.datTinyWave);
    }
    if (!vbr) {
        AnlzBytes body(1600, 0);
        be32(body, a.mp3SampleCount);
        AnlzBytes header;
        be32(header, 0);
        vbr = tag("PVBR", header, body);
    }
    if (!preview) preview = waveTag("PWAV", {uint32_t(previewColumns), 0x00010000}, waves.preview());
    if (!tinyWave) tinyWave = waveTag("PWV2", {uint32_t(tinyColumns), 0x00010000}, waves.tiny());
    return file({path(a.devicePath), *vbr, beatGrid(a.beats), *preview, *tinyWave, cueList(a.cues, true, 0, 3),
                 cueList(a.cues, false, 0, 16)});
}

AnlzBytes DeviceAnalysisFiles::ext(const DeviceAnalysis& a) {
    const Waves waves(a);
    const uint32_t n = uint32_t(waves.detailCount());
    std::vector<AnlzBytes> tags = {path(a.devicePath), waveTag("PWV3", {1, n, 0x00960000}, waves.monoDetail())};
    const CratelineExportSections* s = a.cratelineSections ? &*a.cratelineSections : nullptr;
    if (s && s->segmentedKey)
        if (auto key = segmentedKey(*s->segmentedKey)) tags.push_back(std::move(*key));
    tags.push_back(cueList(a.cues, true, 3, 16));
    tags.push_back(emptyMemoryCueList());
    tags.push_back(extendedCueList(a.cues, true));
    tags.push_back(extendedCueList(a.cues, false));
    tags.push_back(waveTag("PWV5", {2, n, 0x00960305}, waves.colorDetail()));
    tags.push_back(waveTag("PWV4", {6, uint32_t(colorPreviewColumns), 0}, waves.colorPreview()));
    if (s && s->seekTable)
        if (auto table = seekTable(*s->seekTable)) tags.push_back(std::move(*table));
    if (s && s->songStructure)
        if (auto structure = songStructure(*s->songStructure)) tags.push_back(std::move(*structure));
    return file(tags);
}

AnlzBytes DeviceAnalysisFiles::twoEx(const DeviceAnalysis& a) {
    const Waves waves(a);
    const uint32_t n = uint32_t(waves.detailCount());
    std::vector<AnlzBytes> tags = {path(a.devicePath), waveTag("PWV7", {3, n, 0x00960000}, waves.threeBandDetail()),
                               waveTag("PWV6", {3, uint32_t(colorPreviewColumns)}, waves.threeBandPreview()),
                               waveNormalizeCoef()};
    if (a.vocal)
        if (auto vocal = vocalDetect(*a.vocal)) tags.push_back(std::move(*vocal));
    return file(tags);
}

}  // namespace sorvane

// --- Readers ---------------------------------------------------------------------------------------

namespace sorvane {

namespace {
constexpr int anlzMaxTags = 4096;
}  // namespace

std::vector<DeviceAnalysisFiles::TagPlace> DeviceAnalysisFiles::tags(AnlzView file) {
    std::vector<TagPlace> out;
    const int64_t size = int64_t(file.size());
    if (size < 28 || !startsWith(file, "PMAI")) return out;
    const int64_t h = rd32(file, 4);
    if (h < 12 || h > size) return out;
    for (int64_t p = h; p + 12 <= size && out.size() < size_t(anlzMaxTags);) {
        const int64_t length = rd32(file, p + 8);
        if (length < 12 || p + length > size) break;
        out.push_back({std::string(file.begin() + p, file.begin() + p + 4), p, length});
        p += length;
    }
    return out;
}

std::optional<std::string> DeviceAnalysisFiles::readPath(AnlzView file) {
    for (const auto& t : tags(file)) {
        if (t.code != "PPTH" || t.length < 16) continue;
        const int64_t stated = rd32(file, t.offset + 12);
        const int64_t length = std::min(stated, t.length - 16) & ~int64_t(1);
        std::u16string units;
        for (int64_t i = 0; i < length; i += 2) units.push_back(char16_t(rd16(file, t.offset + 16 + i)));
        while (!units.empty() && units.back() == 0) units.pop_back();
        return fromUTF16(units);
    }
    return std::nullopt;
}

std::vector<DeviceBeat> DeviceAnalysisFiles::readBeats(AnlzView file) {
    std::vector<DeviceBeat> out;
    for (const auto& t : tags(file)) {
        if (t.code != "PQTZ" || t.length < 24) continue;
        const int64_t n = std::min<int64_t>(rd32(file, t.offset + 20), (t.length - 24) / 8);
        out.reserve(size_t(n));
        for (int64_t i = 0; i < n; ++i) {
            const int64_t e = t.offset + 24 + 8 * i;
            out.push_back({int64_t(rd16(file, e)), rd16(file, e + 2) / 100.0, rd32(file, e + 4) / 1000.0});
        }
        break;
    }
    return out;
}

std::vector<DeviceCue> DeviceAnalysisFiles::readCues(AnlzView file) {
    std::vector<DeviceCue> out;
    for (const auto& t : tags(file)) {
        if (t.code != "PCO2" || t.length < 20) continue;
        const bool hot = rd32(file, t.offset + 12) == 1;
        const int64_t count = rd16(file, t.offset + 16);
        const int64_t end = t.offset + t.length;
        int64_t e = t.offset + 20;
        for (int64_t i = 0; i < count && e + 88 <= end; ++i) {
            const int64_t length = rd32(file, e + 8);
            if (length < 88 || e + length > end) break;
            DeviceCue c;
            if (hot) c.hotCue = int64_t(rd32(file, e + 12)) - 1;
            const bool loop = file[size_t(e + 16)] == 2;
            c.start = rd32(file, e + 20) / 1000.0;
            if (loop) c.end = rd32(file, e + 24) / 1000.0;
            const int64_t commentBytes = rd32(file, e + 40);
            if (commentBytes >= 0 && 88 + commentBytes <= length) {
                std::u16string units;
                for (int64_t k = 0; k + 1 < commentBytes; k += 2) units.push_back(char16_t(rd16(file, e + 44 + k)));
                while (!units.empty() && units.back() == 0) units.pop_back();
                c.comment = fromUTF16(units);
                const int64_t colour = e + 44 + commentBytes;
                if (hot && file[size_t(colour)] != 0) {
                    c.red = file[size_t(colour + 1)];
                    c.green = file[size_t(colour + 2)];
                    c.blue = file[size_t(colour + 3)];
                }
            }
            const uint8_t memoryColour = file[size_t(e + 28)];
            if (!hot && memoryColour >= 1 && memoryColour <= 8) {
                c.red = anlzMemoryColors[memoryColour - 1][0];
                c.green = anlzMemoryColors[memoryColour - 1][1];
                c.blue = anlzMemoryColors[memoryColour - 1][2];
            }
            out.push_back(std::move(c));
            e += length;
        }
    }
    return out;
}

}  // namespace sorvane

// --- JSON ------------------------------------------------------------------------------------------

namespace sorvane {

Json toJson(const DeviceBeat& b) { return Json{{"number", b.number}, {"bpm", b.bpm}, {"time", b.time}}; }

Json toJson(const DeviceCue& c) {
    Json j = Json{{"start", c.start}, {"comment", c.comment}};
    putOptional(j, "hotCue", c.hotCue);
    putOptional(j, "end", c.end);
    putOptional(j, "red", c.red);
    putOptional(j, "green", c.green);
    putOptional(j, "blue", c.blue);
    return j;
}

namespace {
// A member: absent (nullopt inside), or a failure when present with the wrong type.
template <class T>
Result<std::optional<T>, JsonError> anlzMember(const Json& j, const char* key, bool required) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        if (required) return fail(JsonError::missingKey);
        return std::optional<T>();
    }
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) return fail(JsonError::wrongType);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        if (!it->is_number_integer()) return fail(JsonError::wrongType);
    } else {
        if (!it->is_number()) return fail(JsonError::wrongType);
    }
    return std::optional<T>(it->get<T>());
}
}  // namespace

Result<DeviceBeat, JsonError> deviceBeatFromJson(const Json& j) {
    if (!j.is_object()) return fail(JsonError::wrongType);
    auto number = anlzMember<int64_t>(j, "number", true);
    auto bpm = anlzMember<double>(j, "bpm", true);
    auto time = anlzMember<double>(j, "time", true);
    for (const auto* r : {&bpm, &time})
        if (!*r) return fail(r->error());
    if (!number) return fail(number.error());
    return DeviceBeat{**number, **bpm, **time};
}

Result<DeviceCue, JsonError> deviceCueFromJson(const Json& j) {
    if (!j.is_object()) return fail(JsonError::wrongType);
    DeviceCue c;
    auto start = anlzMember<double>(j, "start", true);
    auto comment = anlzMember<std::string>(j, "comment", true);
    auto end = anlzMember<double>(j, "end", false);
    if (!start) return fail(start.error());
    if (!comment) return fail(comment.error());
    if (!end) return fail(end.error());
    c.start = **start;
    c.comment = **comment;
    c.end = *end;
    for (auto [key, field] : {std::pair{"hotCue", &c.hotCue}, std::pair{"red", &c.red}, std::pair{"green", &c.green},
                              std::pair{"blue", &c.blue}}) {
        auto v = anlzMember<int64_t>(j, key, false);
        if (!v) return fail(v.error());
        *field = *v;
    }
    return c;
}

}  // namespace sorvane
