#include "library/browse/browser_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "library/browse/guarded_numbers.h"
#include "library/store/icu_collator.h"
#include "platform/calendar.h"
#include "platform/json_fwd.h"
#include "platform/unicode.h"

namespace sorvane {

namespace {

bool isASCII(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

UChar32 foldScalar(UChar32 c) {
    switch (c) {
    case 0x00D0:
    case 0x00F0: return 'D';
    case 0x00D8:
    case 0x00F8: return 'O';
    case 0x0131: return 'I';
    case 0x0192: return 'F';
    default: break;
    }
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    // The full upper-case mapping, taken only when it is one scalar (so ß stays itself).
    UChar src[2];
    int32_t srcLength = 0;
    U16_APPEND_UNSAFE(src, srcLength, c);
    UChar dst[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strToUpper(dst, 8, src, srcLength, "", &status);
    if (U_FAILURE(status) || n <= 0 || n > 2) return c;
    UChar32 out;
    int32_t i = 0;
    U16_NEXT(dst, i, n, out);
    return i == n ? out : c;
}

void appendUTF8(std::string& s, UChar32 c) {
    char buf[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, c, error);
    if (!error) s.append(buf, size_t(n));
}

// Texts of the numeric search rule: the year, and the tempo as "%d.%02d" of its hundredths.
std::string yearText(const TrackRecord& r) {
    return r.year && *r.year != 0 ? std::to_string(*r.year) : std::string();
}

std::string bpmText(const TrackRecord& r) {
    if (!r.bpm || !std::isfinite(*r.bpm)) return {};
    const int64_t h = guarded::rounded(*r.bpm * 100.0);
    if (h == 0) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(h / 100), static_cast<long long>(h % 100));
    return buf;
}

bool isNumericWord(std::string_view w) {
    return std::all_of(w.begin(), w.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool contains(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) return false;
    return memmem(hay.data(), hay.size(), needle.data(), needle.size()) != nullptr;
}

}  // namespace

// ------------------------------------------------------------------ search

std::vector<std::string> SearchFilter::words(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = int32_t(text.size());
    int32_t i = 0;
    while (i < n) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c == ' ' || c == 0x3000 || c == '\t') {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current.append(text.substr(size_t(start), size_t(i - start)));
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::string SearchFilter::searchFormUTF8(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        }
        return out;
    }
    const std::string d = toNFKD(text);
    std::string out;
    out.reserve(d.size());
    const auto* p = reinterpret_cast<const uint8_t*>(d.data());
    const auto n = int32_t(d.size());
    int32_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) c = 0xFFFD;
        appendUTF8(out, foldScalar(c));
    }
    return out;
}

std::u32string SearchFilter::searchForm(std::string_view text) {
    const std::string s = searchFormUTF8(text);
    std::u32string out;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const auto n = int32_t(s.size());
    int32_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        out.push_back(char32_t(c));
    }
    return out;
}

std::string SearchFilter::value(const TrackRecord& r, LibraryColumn column) {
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
    case LibraryColumn::fileName: return r.fileName();
    case LibraryColumn::albumArtist: return r.info.albumArtist;
    case LibraryColumn::originalArtist: return r.info.originalArtist;
    case LibraryColumn::mixName: return r.info.mixName;
    case LibraryColumn::grouping: return r.info.grouping;
    default: return {};
    }
}

bool SearchFilter::matches(const TrackRecord& record) const {
    const auto ws = words(text);
    if (ws.empty()) return true;
    std::vector<std::string> forms;
    if (column) {
        forms.push_back(searchFormUTF8(value(record, *column)));
    } else {
        for (LibraryColumn c : allColumns) forms.push_back(searchFormUTF8(value(record, c)));
    }
    std::string year, tempo;
    bool numbersMade = false;
    for (const auto& w : ws) {
        const std::string f = searchFormUTF8(w);
        if (std::any_of(forms.begin(), forms.end(), [&](const std::string& s) { return contains(s, f); })) continue;
        if (column || !isNumericWord(w)) return false;
        if (!numbersMade) {
            year = yearText(record);
            tempo = bpmText(record);
            numbersMade = true;
        }
        if (!(contains(year, w) || contains(tempo, w))) return false;
    }
    return true;
}

// ------------------------------------------------------------------ search index

namespace {

constexpr std::array<LibraryColumn, SearchIndex::columnCount> kIndexColumns = {
    LibraryColumn::title,       LibraryColumn::album,    LibraryColumn::artist,  LibraryColumn::genre,
    LibraryColumn::albumArtist, LibraryColumn::composer, LibraryColumn::remixer, LibraryColumn::originalArtist,
    LibraryColumn::label,       LibraryColumn::comment,  LibraryColumn::mixName, LibraryColumn::grouping,
    LibraryColumn::key,         LibraryColumn::fileName};

int indexColumn(LibraryColumn c) {
    for (size_t i = 0; i < kIndexColumns.size(); ++i) {
        if (kIndexColumns[i] == c) return int(i);
    }
    return -1;
}

}  // namespace

struct SearchIndex::Prepared {
    std::vector<std::string> words;  // as typed, for the numeric rule
    std::vector<std::string> forms;
    std::vector<uint8_t> numeric;
    int column = -1;        // -1: all columns
    bool nothing = false;   // a one-column search of a column never searched
};

std::shared_ptr<const SearchEntry> SearchEntry::of(const TrackRecord& r) {
    auto e = std::make_shared<SearchEntry>();
    for (size_t c = 0; c < columnCount; ++c) {
        e->offsets[c] = uint32_t(e->forms.size());
        const LibraryColumn col = kIndexColumns[c];
        if (col == LibraryColumn::fileName) {
            e->forms += SearchFilter::searchFormUTF8(r.fileName());
        } else {
            e->forms += SearchFilter::searchFormUTF8(SearchFilter::value(r, col));
        }
        e->forms += '\xFF';  // never part of UTF-8, so no match runs across two columns
    }
    e->offsets[columnCount] = uint32_t(e->forms.size());
    e->year = yearText(r);
    e->tempo = bpmText(r);
    return e;
}

SearchIndex::SearchIndex(const std::vector<TrackRecord>& records) {
    entries_.reserve(records.size());
    for (const auto& r : records) entries_.push_back(SearchEntry::of(r));
}

SearchIndex::SearchIndex(const std::vector<const TrackRecord*>& records) {
    entries_.reserve(records.size());
    for (const TrackRecord* r : records) entries_.push_back(SearchEntry::of(*r));
}

bool SearchIndex::matches(size_t index, const Prepared& p) const {
    if (p.nothing) return false;
    const SearchEntry& e = *entries_[index];
    const char* base = e.forms.data();
    const auto& off = e.offsets;
    std::string_view hay;
    if (p.column < 0) {
        hay = std::string_view(base, off[12]);
    } else {
        hay = std::string_view(base + off[size_t(p.column)], off[size_t(p.column) + 1] - off[size_t(p.column)] - 1);
    }
    for (size_t w = 0; w < p.forms.size(); ++w) {
        if (contains(hay, p.forms[w])) continue;
        if (p.column >= 0 || !p.numeric[w]) return false;
        if (!(contains(e.year, p.words[w]) || contains(e.tempo, p.words[w]))) return false;
    }
    return true;
}

bool SearchIndex::matches(size_t index, const SearchFilter& filter) const {
    if (index >= size()) return false;
    return !filter.isActive() || this->filter(filter, {uint32_t(index)}).size() == 1;
}

std::vector<uint32_t> SearchIndex::filter(const SearchFilter& filter, const std::vector<uint32_t>& candidates) const {
    Prepared p;
    p.words = SearchFilter::words(filter.text);
    if (p.words.empty()) return candidates;
    for (const auto& w : p.words) {
        p.forms.push_back(SearchFilter::searchFormUTF8(w));
        p.numeric.push_back(isNumericWord(w) ? 1 : 0);
    }
    if (filter.column) {
        p.column = indexColumn(*filter.column);
        p.nothing = p.column < 0;
    }
    std::vector<uint32_t> out;
    out.reserve(candidates.size() / 4);
    for (uint32_t i : candidates) {
        if (i < size() && matches(i, p)) out.push_back(i);
    }
    return out;
}

// ------------------------------------------------------------------ category

std::string CategoryFilter::month(std::optional<double> date, ZoneCalendar& calendar) {
    if (!date) return "";
    const CivilDate d = calendar.date(unixSecondsFromReference(*date));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d", int(d.year), int(d.month));
    return buf;
}

std::string CategoryFilter::month(std::optional<double> date, const TimeZone& zone) {
    if (!date) return "";
    ZoneCalendar cal(zone.identifier);
    return month(date, cal);
}

bool CategoryFilter::matches(const TrackRecord& r, ZoneCalendar& calendar) const {
    if (genre && *genre != r.genre) return false;
    if (artist && *artist != r.artist) return false;
    if (album && *album != r.album) return false;
    if (addedMonth && *addedMonth != month(r.added, calendar)) return false;
    return true;
}

bool CategoryFilter::matches(const TrackRecord& r, const TimeZone& zone) const {
    if (!addedMonth) {
        return (!genre || *genre == r.genre) && (!artist || *artist == r.artist) && (!album || *album == r.album);
    }
    ZoneCalendar cal(zone.identifier);
    return matches(r, cal);
}

std::vector<size_t> localizedStandardOrder(const std::vector<std::string>& texts, const std::string& locale) {
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* coll = ucol_open(locale.empty() ? uloc_getDefault() : locale.c_str(), &status);
    if (U_FAILURE(status) || coll == nullptr) {
        if (coll != nullptr) ucol_close(coll);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return texts[a] < texts[b]; });
        return order;
    }
    ucol_setStrength(coll, UCOL_SECONDARY);
    ucol_setAttribute(coll, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    std::vector<std::pair<std::string, size_t>> keyed;
    keyed.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::u16string u = toUTF16(texts[i]);
        std::string key(u.size() * 4 + 16, '\0');
        int32_t n = ucol_getSortKey(coll, reinterpret_cast<const UChar*>(u.data()), int32_t(u.size()),
                                    reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        if (n > int32_t(key.size())) {
            key.resize(size_t(n));
            n = ucol_getSortKey(coll, reinterpret_cast<const UChar*>(u.data()), int32_t(u.size()),
                                reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        }
        key.resize(n > 0 ? size_t(n) : 0);
        keyed.emplace_back(std::move(key), i);
    }
    ucol_close(coll);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return ICUCollator::compare(a.first, b.first) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    return order;
}

namespace {

void localizedStandardSort(std::vector<std::string>& texts, const std::string& locale) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (size_t i : localizedStandardOrder(texts, locale)) out.push_back(std::move(texts[i]));
    texts = std::move(out);
}

}  // namespace

CategoryFilter::Values CategoryFilter::values(const std::vector<TrackRecord>& records,
                                              const std::optional<std::string>& genre,
                                              const std::optional<std::string>& artist, const TimeZone& zone,
                                              const std::string& locale) {
    std::set<std::string> genres, artists, albums, months;
    ZoneCalendar cal(zone.identifier);
    for (const auto& r : records) {
        genres.insert(r.genre);
        months.insert(month(r.added, cal));
        if (genre && r.genre != *genre) continue;
        artists.insert(r.artist);
        if (artist && r.artist != *artist) continue;
        albums.insert(r.album);
    }
    Values v;
    auto list = [&](std::set<std::string>& s) {
        s.erase(std::string());
        std::vector<std::string> out(s.begin(), s.end());
        localizedStandardSort(out, locale);
        return out;
    };
    v.genres = list(genres);
    v.artists = list(artists);
    v.albums = list(albums);
    v.months = list(months);
    std::reverse(v.months.begin(), v.months.end());
    return v;
}

// ------------------------------------------------------------------ track filter

std::pair<int64_t, int64_t> TrackFilter::bpmRange(double bpm, double percent) {
    // Wide arithmetic, held to the 64-bit range: huge references and percentages cannot overflow.
    const __int128 base = bpm > 0 && std::isfinite(bpm) ? guarded::truncated(bpm) : 0;
    const bool usePercent = std::isfinite(percent);
    const __int128 p = usePercent ? guarded::truncated(percent) : 0;
    auto clamp = [](__int128 v) {
        const __int128 lo = INT64_MIN, hi = INT64_MAX;
        return int64_t(v < lo ? lo : (v > hi ? hi : v));
    };
    // Products of two 64-bit values fit in 128 bits.
    if (usePercent && p > 0) {
        const __int128 c = base * 100;
        const __int128 w = base * p;
        return {clamp(std::max<__int128>(0, c - w)), clamp(c + w)};
    }
    if (base == 0) return {0, 49};
    const __int128 c = base * 100;
    return {clamp(c - 50), clamp(c + 49)};
}

bool TrackFilter::matches(const TrackRecord& r) const {
    if (bpmOn) {
        if (!r.bpm || !std::isfinite(*r.bpm)) return false;
        const int64_t h = guarded::rounded(*r.bpm * 100.0);
        const auto [lo, hi] = bpmRange(bpm, bpmRangePercent);
        if (h < lo || h > hi) return false;
    }
    if (keyOn && !keys.empty() && !keys.contains(r.key)) return false;
    if (ratingOn && !ratings.empty() && !ratings.contains(r.rating)) return false;
    if (colorOn && !colors.empty() && !colors.contains(r.color.value_or(0))) return false;
    if (!myTags.empty()) {
        if (myTagsAll) {
            for (const auto& t : myTags) {
                if (!r.myTags.contains(t)) return false;
            }
        } else {
            if (std::none_of(myTags.begin(), myTags.end(), [&](const std::string& t) { return r.myTags.contains(t); }))
                return false;
        }
    }
    return true;
}

std::set<std::string> TrackFilter::compatibleKeys(std::string_view key) {
    if (key.empty()) return {};
    const char letter = key.back();
    if (letter != 'A' && letter != 'B') return {};
    std::string_view digits = key.substr(0, key.size() - 1);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);  // an explicit sign reads as a number too
    const auto n = parseInt(digits);
    if (!n) return {};
    if (*n < 1 || *n > 12) return {};
    const char other = letter == 'A' ? 'B' : 'A';
    const int64_t next = *n == 12 ? 1 : *n + 1;
    const int64_t previous = *n == 1 ? 12 : *n - 1;
    return {std::to_string(*n) + letter, std::to_string(*n) + other, std::to_string(next) + letter,
            std::to_string(previous) + letter};
}

}  // namespace sorvane
