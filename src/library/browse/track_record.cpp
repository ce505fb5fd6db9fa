#include "library/browse/track_record.h"

#include <cstdio>
#include <functional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "library/browse/guarded_numbers.h"
#include "platform/unicode.h"

namespace sorvane {

namespace {

void mix(size_t& h, size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
template <class T>
void mixOptional(size_t& h, const std::optional<T>& v) {
    if (v) {
        mix(h, 1);
        mix(h, std::hash<T>{}(*v));
    } else {
        mix(h, 0);
    }
}

std::string plain(int64_t v) { return std::to_string(v); }
std::string plain(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : std::string(); }

}  // namespace

size_t TrackRecord::hash() const {
    size_t h = 0;
    const std::hash<std::string> hs;
    mix(h, hs(id));
    mix(h, hs(url.native()));
    for (const std::string* s : {&title, &artist, &album, &genre}) mix(h, hs(*s));
    mixOptional(h, bpm);
    mix(h, hs(key));
    mixOptional(h, duration);
    mixOptional(h, added);
    mix(h, std::hash<int64_t>{}(rating));
    mixOptional(h, color);
    for (const std::string* s : {&comment, &label, &composer, &remixer}) mix(h, hs(*s));
    mixOptional(h, year);
    mix(h, std::hash<int64_t>{}(playCount));
    for (const auto& t : myTags) mix(h, hs(t));
    mix(h, missing ? 1 : 0);
    mixOptional(h, trackNumber);
    mixOptional(h, discNumber);
    mix(h, info.hash());
    mix(h, hotCueAutoLoad ? 1 : 0);
    return h;
}

std::string TrackRecord::fileName() const { return url.filename().string(); }
std::string TrackRecord::location() const { return url.string(); }
int64_t TrackRecord::fileType() const { return TrackFileType::code(url); }

// ------------------------------------------------------------------ colours

std::optional<TrackColor> TrackColors::fromNumber(int64_t number) {
    if (number < 1 || number > 8) return std::nullopt;
    return static_cast<TrackColor>(number);
}

std::array<uint8_t, 3> TrackColors::rgb8(TrackColor c) {
    static constexpr std::array<std::array<uint8_t, 3>, 8> table = {{{248, 112, 248},
                                                                     {248, 0, 0},
                                                                     {248, 160, 48},
                                                                     {248, 227, 48},
                                                                     {0, 224, 0},
                                                                     {0, 192, 248},
                                                                     {0, 80, 248},
                                                                     {152, 8, 248}}};
    const int64_t n = static_cast<int64_t>(c);
    return n >= 1 && n <= 8 ? table[size_t(n - 1)] : std::array<uint8_t, 3>{0, 0, 0};
}

std::array<double, 3> TrackColors::rgb(TrackColor c) {
    const auto b = rgb8(c);
    return {b[0] / 255.0, b[1] / 255.0, b[2] / 255.0};
}

// ------------------------------------------------------------------ column texts

std::string AlphabetSearch::text(const TrackRecord& r, LibraryColumn column) {
    switch (column) {
    case LibraryColumn::title: return r.title;
    case LibraryColumn::artist: return r.artist;
    case LibraryColumn::album: return r.album;
    case LibraryColumn::genre: return r.genre;
    case LibraryColumn::key: return r.key;
    case LibraryColumn::comment: return r.comment;
    case LibraryColumn::label: return r.label;
    case LibraryColumn::composer: return r.composer;
    case LibraryColumn::remixer: return r.remixer;
    case LibraryColumn::bpm: {
        if (!r.bpm) return "";
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.2f", *r.bpm);  // the C locale: always a full stop
        return buf;
    }
    case LibraryColumn::time: {
        // A duration that is not finite shows nothing; one beyond the 64-bit range is held there.
        if (!r.duration || !std::isfinite(*r.duration)) return "";
        const int64_t s = guarded::truncated(*r.duration);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
        return buf;
    }
    case LibraryColumn::rating: return r.rating < 1 ? "" : plain(r.rating);
    case LibraryColumn::year: return plain(r.year);
    case LibraryColumn::playCount: return plain(r.playCount);
    case LibraryColumn::fileName: return r.fileName();
    case LibraryColumn::trackNumber: return plain(r.trackNumber);
    case LibraryColumn::albumArtist: return r.info.albumArtist;
    case LibraryColumn::originalArtist: return r.info.originalArtist;
    case LibraryColumn::mixName: return r.info.mixName;
    case LibraryColumn::lyricist: return r.info.lyricist;
    case LibraryColumn::grouping: return r.info.grouping;
    case LibraryColumn::releaseDate: return r.info.releaseDate;
    case LibraryColumn::dateCreated: return r.info.dateCreated;
    case LibraryColumn::discNumber: return plain(r.discNumber);
    case LibraryColumn::bitrate: return TrackColumnText::bitrate(r.info.bitrate, r.fileType());
    case LibraryColumn::sampleRate: return TrackColumnText::sampleRate(r.info.sampleRate);
    case LibraryColumn::bitDepth: return TrackColumnText::bitDepth(r.info.bitDepth);
    case LibraryColumn::fileType: {
        const std::string ext = r.url.extension().string();
        return TrackFileType::columnText(r.fileType(), ext.empty() ? std::string_view() : std::string_view(ext).substr(1));
    }
    case LibraryColumn::fileSize: return TrackColumnText::fileSize(r.info.fileSize, "en_US", {});
    case LibraryColumn::location: return r.location();
    case LibraryColumn::added:
    case LibraryColumn::color:
    case LibraryColumn::myTag:
    case LibraryColumn::artwork:
    case LibraryColumn::hotCue: return "";
    }
    return "";
}

// ------------------------------------------------------------------ type-to-find

bool AlphabetSearch::type(std::string_view characters) {
    if (characters.empty()) return false;
    // Letters and numbers of any script; a combining mark counts with the letter it follows.
    int32_t i = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(characters.data());
    const auto n = int32_t(characters.size());
    bool first = true;
    while (i < n) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) return false;
        const uint32_t mask = U_GET_GC_MASK(c);
        if ((mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0) {
            first = false;
            continue;
        }
        if (!first && (mask & U_GC_M_MASK) != 0) continue;
        return false;
    }
    typed += characters;
    return true;
}

std::optional<size_t> AlphabetSearch::fire(const std::vector<std::string>& texts) {
    const std::string prefix = toLower(typed);
    typed.clear();
    if (prefix.empty()) return std::nullopt;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) continue;
        if (toLower(texts[i]).starts_with(prefix)) return i;
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ track numbers

std::optional<int64_t> TrackNumberTag::parse(std::string_view text) {
    std::string_view piece;
    bool found = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) {
            piece = text.substr(start, end - start);
            found = true;
            break;
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    if (!found) return std::nullopt;
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    if (piece.empty()) return std::nullopt;
    size_t i = 0;
    bool negative = false;
    if (piece[0] == '+' || piece[0] == '-') {
        negative = piece[0] == '-';
        i = 1;
    }
    if (i == piece.size()) return std::nullopt;
    // Accumulated negatively so the whole signed range reads without overflow.
    int64_t v = 0;
    for (; i < piece.size(); ++i) {
        const char c = piece[i];
        if (c < '0' || c > '9') return std::nullopt;
        const int d = c - '0';
        if (v < (INT64_MIN + d) / 10) return std::nullopt;
        v = v * 10 - d;
    }
    if (!negative) {
        if (v == INT64_MIN) return std::nullopt;
        v = -v;
    }
    if (v < 1) return std::nullopt;
    return v;
}

std::optional<int64_t> TrackNumberTag::parseMP4(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const int64_t v = (int64_t(bytes[2]) << 8) | int64_t(bytes[3]);
    if (v == 0) return std::nullopt;
    return v;
}

}  // namespace sorvane
