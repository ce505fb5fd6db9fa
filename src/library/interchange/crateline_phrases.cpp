#include "library/interchange/crateline_phrases.h"

#include <cmath>

#include "library/interchange/anlz_tags.h"
#include "library/interchange/crateline_vocal.h"
#include "platform/positioned_file.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr int phraseTagWalkLimit = 64;

std::optional<CratelinePhrases::Named> named(std::string name, Phrase::Kind kind) {
    return CratelinePhrases::Named{std::move(name), kind};
}

// Every byte from the mood field on, XORed with the mask restarting every 19 bytes, each mask
// byte raised by the byte at offset 17.
void unmaskPhraseTag(std::span<uint8_t> tag, const std::array<uint8_t, 19>& mask) {
    const uint8_t addend = tag[17];
    for (size_t k = 0; 18 + k < tag.size(); ++k) tag[18 + k] ^= uint8_t(mask[k % 19] + addend);
}

}  // namespace

const std::array<uint8_t, 19> CratelinePhrases::scrambleMask = {0xCB, 0xE1, 0xEE, 0xFA, 0xE5, 0xEE, 0xAD, 0xEE, 0xE9, 0xD2,
                                                                0xE9, 0xEB, 0xE1, 0xE9, 0xF3, 0xE8, 0xE9, 0xF4, 0xE1};

bool CratelinePhrases::isMasked(std::span<const uint8_t> tag) {
    if (tag.size() < 20) return false;
    const uint16_t mood = anlz::u16(tag, 18);
    return mood < 1 || mood > 3;
}

std::optional<CratelinePhrases::Named> CratelinePhrases::name(int64_t mood, const Entry& e) {
    using K = Phrase::Kind;
    switch (mood) {
    case 1:
        switch (e.kind) {
        case 1: return named(e.k1 == 1 ? "INTRO 1" : "INTRO 2", K::intro);
        case 2: return named(e.k2 != 0 ? "UP 3" : e.k3 != 0 ? "UP 2" : "UP 1", K::up);
        case 3: return named("DOWN", K::down);
        case 4: return named("UP 2", K::up);
        case 5: return named(e.k1 != 0 ? "CHORUS 1" : "CHORUS 2", K::chorus);
        case 6: return named(e.k1 != 0 ? "OUTRO 1" : "OUTRO 2", K::outro);
        default: return std::nullopt;
        }
    case 2:
        if (e.kind >= 2 && e.kind <= 7) return named("VERSE" + std::to_string(e.kind - 1), K::verse);
        [[fallthrough]];
    case 3:
        switch (e.kind) {
        case 1: return named("INTRO", K::intro);
        case 2:
        case 3:
        case 4: return named("VERSE 1", K::verse);
        case 5:
        case 6:
        case 7: return named("VERSE 2", K::verse);
        case 8: return named("BRIDGE", K::bridge);
        case 9: return named("CHORUS", K::chorus);
        case 10: return named("OUTRO", K::outro);
        default: return std::nullopt;
        }
    default: return std::nullopt;
    }
}

std::optional<CratelinePhrases::Info> CratelinePhrases::pssi(std::span<const uint8_t> t) {
    const size_t c = t.size();
    if (c < 18) return std::nullopt;
    const uint32_t header = anlz::u32(t, 4);
    if (header < 32 || header > c) return std::nullopt;
    const uint32_t entrySize = anlz::u32(t, 12);
    if (!entrySizeAccepted(entrySize)) return std::nullopt;
    const size_t stated = anlz::u16(t, 16);
    // The header holds at least 32 bytes, so the mood (18) and end beat (26) lie inside.
    std::vector<uint8_t> plain(t.begin(), t.end());
    if (isMasked(plain)) unmaskPhraseTag(plain, scrambleMask);
    const int64_t mood = anlz::u16(plain, 18);
    if (mood < 1 || mood > 3) return std::nullopt;
    const size_t n = std::min(stated, (c - header) / entrySize);
    Info info;
    info.mood = mood;
    info.endBeat = anlz::u16(plain, 26);
    info.entries.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t e = header + i * entrySize;
        info.entries.push_back({anlz::u16(plain, e + 2), anlz::u16(plain, e + 4), plain[e + 7], plain[e + 9], plain[e + 19]});
    }
    return info;
}

std::optional<CratelinePhrases::Info> CratelinePhrases::readFile(const fs::path& file) {
    auto opened = PositionedFile::open(file);
    if (!opened) return std::nullopt;
    PositionedFile f = std::move(opened).value();
    const uint64_t size = f.size();
    if (size < 13) return std::nullopt;
    const auto probe = f.read(0, 12);
    if (!probe || !anlz::isCode(*probe, 0, "PMAI")) return std::nullopt;
    const uint32_t header = anlz::u32(*probe, 4);
    if (header < 12 || header > size) return std::nullopt;
    uint64_t at = header;
    for (int n = 0; n < phraseTagWalkLimit && at + 12 <= size; ++n) {
        const auto head = f.read(at, 12);
        if (!head) return std::nullopt;
        const uint32_t length = anlz::u32(*head, 8);
        if (length < 12 || at + length > size) return std::nullopt;
        if (anlz::isCode(*head, 0, "PSSI")) {
            const auto tag = f.read(at, length);
            if (!tag) return std::nullopt;
            return pssi(*tag);  // a refused first tag ends the search
        }
        at += length;
    }
    return std::nullopt;
}

std::optional<CratelinePhrases::Info> CratelinePhrases::read(std::span<const uint8_t> d) {
    if (d.size() <= 12 || !anlz::isCode(d, 0, "PMAI")) return std::nullopt;
    const uint32_t header = anlz::u32(d, 4);
    if (header < 12) return std::nullopt;
    size_t at = header;
    for (int n = 0; n < phraseTagWalkLimit && at <= d.size() && d.size() - at >= 12; ++n) {
        const uint32_t length = anlz::u32(d, at + 8);
        if (length < 12 || length > d.size() - at) return std::nullopt;
        if (anlz::isCode(d, at, "PSSI")) return pssi(d.subspan(at, length));
        at += length;
    }
    return std::nullopt;
}

std::optional<CratelinePhrases::Info> CratelinePhrases::info(const fs::path& track, CratelineVocal& index) {
    const CratelineVocal::Candidates c = index.candidates(track);
    if (c.exact)
        if (auto found = readFile(c.exact->parent_path() / "ANLZ0000.EXT")) return found;
    std::vector<Info> found;
    for (const fs::path& file : c.moved)
        if (auto one = readFile(file.parent_path() / "ANLZ0000.EXT")) found.push_back(std::move(*one));
    if (found.size() != 1) return std::nullopt;
    return std::move(found.front());
}

std::vector<Phrase> CratelinePhrases::phrases(const Info& info, const std::function<std::optional<double>(int64_t)>& beatTime,
                                              const GridState& grid) {
    std::vector<Phrase> out;
    for (const Entry& e : info.entries) {
        const auto label = name(info.mood, e);
        if (!label) continue;
        const auto seconds = beatTime(e.beat);
        if (!seconds || !std::isfinite(*seconds)) continue;
        // A few milliseconds early still counts as the bar that begins just after.
        const int64_t bar = grid.barAt(*seconds + 0.005);
        if (!out.empty() && out.back().startBar >= bar) continue;
        Phrase p;
        p.startBar = bar;
        p.kind = label->kind;
        p.name = label->name;
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<double> CratelinePhrases::beatTime(int64_t beat, const CratelineGrids::Grid& grid) {
    if (beat < 1 || beat > 1000000) return std::nullopt;
    if (grid.beats && !grid.beats->empty()) {
        const auto& beats = *grid.beats;
        const auto m = int64_t(beats.size());
        if (beat <= m) return beats[size_t(beat - 1)];
        return beats.back() + double(beat - m) * 60.0 / grid.bpm;
    }
    if (grid.bpm > 0) return grid.firstBeat + double(beat - 1) * 60.0 / grid.bpm;
    return std::nullopt;
}

}  // namespace sorvane
