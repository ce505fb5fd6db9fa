#include "library/browse/library_sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "library/browse/guarded_numbers.h"
#include "library/browse/trim_code_points.h"
#include "library/rules/smart_playlist.h"
#include "platform/calendar.h"
#include "platform/json_fwd.h"
#include "platform/unicode.h"

namespace sorvane {

using Field = LibrarySort::Field;

namespace {

int sign(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int bytesCompare(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    if (n > 0) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }

// Index of a text field among the fifteen, or -1.
int textIndex(Field f) {
    switch (f) {
    case Field::title: return 0;
    case Field::artist: return 1;
    case Field::album: return 2;
    case Field::genre: return 3;
    case Field::comment: return 4;
    case Field::label: return 5;
    case Field::composer: return 6;
    case Field::remixer: return 7;
    case Field::fileName: return 8;
    case Field::albumArtist: return 9;
    case Field::originalArtist: return 10;
    case Field::mixName: return 11;
    case Field::lyricist: return 12;
    case Field::grouping: return 13;
    case Field::location: return 14;
    default: return -1;
    }
}
constexpr size_t kTextFields = 15;

bool isHorizontalSpace(UChar32 c) { return c == '\t' || (U_GET_GC_MASK(c) & U_GC_ZS_MASK) != 0; }

std::string trimmedSpaces(const std::string& s) { return trimCodePoints(s, isHorizontalSpace); }

bool isCamelotLike(std::string_view s) {
    if (s.empty() || !isASCIIDigit(s[0])) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string upperASCII(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}


std::optional<int64_t> parseSignedInteger(std::string_view s) {
    if (s.empty()) return std::nullopt;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i == s.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!isASCIIDigit(s[i])) return std::nullopt;
        const int d = s[i] - '0';
        if (v < (std::numeric_limits<int64_t>::min() + d) / 10) return std::nullopt;
        v = v * 10 - d;
    }
    if (!negative) {
        if (v == std::numeric_limits<int64_t>::min()) return std::nullopt;
        v = -v;
    }
    return v;
}

const std::vector<Field>& artistTail() {
    static const std::vector<Field> t = {Field::artist, Field::album, Field::discNumber, Field::trackNumber, Field::id};
    return t;
}

}  // namespace

// ------------------------------------------------------------------ keys

int LibrarySort::compare(const TextPart& a, const TextPart& b) {
    if (a.isNumber != b.isNumber) return a.isNumber ? -1 : 1;
    if (a.isNumber) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    return bytesCompare(a.text, b.text);
}

int LibrarySort::compare(const TextKey& a, const TextKey& b) {
    const size_t n = std::min(a.parts.size(), b.parts.size());
    for (size_t i = 0; i < n; ++i) {
        if (const int c = compare(a.parts[i], b.parts[i]); c != 0) return c;
    }
    return a.parts.size() == b.parts.size() ? 0 : (a.parts.size() < b.parts.size() ? -1 : 1);
}

int LibrarySort::compare(const Key& a, const Key& b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case Key::Kind::empty: return 0;
    case Key::Kind::number: return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    case Key::Kind::text: return compare(a.text, b.text);
    }
    return 0;
}

bool LibrarySort::isText(Field f) { return textIndex(f) >= 0; }

LibrarySort::Key LibrarySort::text(std::string_view raw) {
    const std::string folded = trimmedSpaces(toNFC(foldCaseAndWidth(stripDiacritics(raw))));
    if (folded.empty()) return {};
    Key key;
    key.kind = Key::Kind::text;
    size_t i = 0;
    while (i < folded.size()) {
        size_t j = i;
        TextPart part;
        if (isASCIIDigit(folded[i])) {
            part.isNumber = true;
            double v = 0;
            while (j < folded.size() && isASCIIDigit(folded[j])) v = v * 10 + (folded[j++] - '0');
            part.number = v;
        } else {
            while (j < folded.size() && !isASCIIDigit(folded[j])) ++j;
            part.text = folded.substr(i, j - i);
        }
        key.text.parts.push_back(std::move(part));
        i = j;
    }
    return key;
}

LibrarySort::Key LibrarySort::camelotKey(std::string_view k) {
    if (k.empty()) return {};
    const char last = k.back();
    if (last == 'A' || last == 'B') {
        if (const auto n = parseSignedInteger(k.substr(0, k.size() - 1))) {
            return Key::makeNumber(2.0 * double(*n) + (last == 'B' ? 1.0 : 0.0));
        }
    }
    return text(k);
}

LibrarySort::Key LibrarySort::sortKey(const TrackRecord& r, LibraryColumn column) {
    // A number that is not a number has no place in the order: it sorts as an absent value.
    auto num = [](const std::optional<double>& v) { return v && !std::isnan(*v) ? Key::makeNumber(*v) : Key{}; };
    auto inum = [](const std::optional<int64_t>& v) { return v ? Key::makeNumber(double(*v)) : Key{}; };
    switch (column) {
    case LibraryColumn::title: return text(r.title);
    case LibraryColumn::artist: return text(r.artist);
    case LibraryColumn::album: return text(r.album);
    case LibraryColumn::genre: return text(r.genre);
    case LibraryColumn::comment: return text(r.comment);
    case LibraryColumn::label: return text(r.label);
    case LibraryColumn::composer: return text(r.composer);
    case LibraryColumn::remixer: return text(r.remixer);
    case LibraryColumn::albumArtist: return text(r.info.albumArtist);
    case LibraryColumn::originalArtist: return text(r.info.originalArtist);
    case LibraryColumn::mixName: return text(r.info.mixName);
    case LibraryColumn::lyricist: return text(r.info.lyricist);
    case LibraryColumn::grouping: return text(r.info.grouping);
    case LibraryColumn::releaseDate: return text(r.info.releaseDate);
    case LibraryColumn::dateCreated: return text(r.info.dateCreated);
    case LibraryColumn::fileName: return text(r.fileName());
    case LibraryColumn::location: return text(r.location());
    case LibraryColumn::myTag: {
        std::string joined;  // std::set iterates in byte order, the plain scalar order of UTF-8
        for (const auto& t : r.myTags) {
            if (!joined.empty()) joined += ' ';
            joined += t;
        }
        return text(joined);
    }
    case LibraryColumn::key: return camelotKey(r.key);
    case LibraryColumn::bpm: return num(r.bpm);
    case LibraryColumn::time: return num(r.duration);
    case LibraryColumn::color: return inum(r.color);
    case LibraryColumn::year: return inum(r.year);
    case LibraryColumn::trackNumber: return inum(r.trackNumber);
    case LibraryColumn::discNumber: return inum(r.discNumber);
    case LibraryColumn::bitrate: return inum(r.info.bitrate);
    case LibraryColumn::sampleRate: return inum(r.info.sampleRate);
    case LibraryColumn::bitDepth: return inum(r.info.bitDepth);
    case LibraryColumn::fileSize: return inum(r.info.fileSize);
    case LibraryColumn::rating: return r.rating < 1 ? Key{} : Key::makeNumber(double(r.rating));
    case LibraryColumn::added:
        return r.added && !std::isnan(*r.added) ? Key::makeNumber(unixSecondsFromReference(*r.added)) : Key{};
    case LibraryColumn::playCount: return Key::makeNumber(double(r.playCount));
    case LibraryColumn::fileType: return Key::makeNumber(double(r.fileType()));
    case LibraryColumn::hotCue: return Key::makeNumber(r.hotCueAutoLoad ? 0.0 : 1.0);
    case LibraryColumn::artwork: return {};
    }
    return {};
}

std::vector<uint32_t> LibrarySort::sorvaneOrder(const std::vector<const TrackRecord*>& records,
                                                LibraryColumn column, bool ascending) {
    std::vector<Key> keys;
    keys.reserve(records.size());
    for (const auto* r : records) keys.push_back(sortKey(*r, column));
    std::vector<uint32_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) {
        const Key& a = keys[i];
        const Key& b = keys[j];
        const bool ae = a.kind == Key::Kind::empty;
        const bool be = b.kind == Key::Kind::empty;
        if (ae || be) return !ae && be;  // empties last, in input order (the sort is stable)
        const int c = compare(a, b);
        if (c == 0) return false;
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

std::vector<TrackRecord> LibrarySort::sorvaneSorted(const std::vector<TrackRecord>& records, LibraryColumn column,
                                                    bool ascending) {
    std::vector<TrackRecord> out;
    out.reserve(records.size());
    std::vector<const TrackRecord*> refs;
    refs.reserve(records.size());
    for (const auto& r : records) refs.push_back(&r);
    for (uint32_t i : sorvaneOrder(refs, column, ascending)) out.push_back(records[i]);
    return out;
}

const std::vector<Field>& LibrarySort::chain(LibraryColumn column) {
    static const std::array<std::vector<Field>, allLibraryColumns.size()> chains = [] {
        std::array<std::vector<Field>, allLibraryColumns.size()> t;
        auto withArtist = [](Field f) {
            std::vector<Field> c = {f};
            c.insert(c.end(), artistTail().begin(), artistTail().end());
            return c;
        };
        auto withTitle = [](Field f) { return std::vector<Field>{f, Field::title, Field::id}; };
        using C = LibraryColumn;
        t[size_t(C::title)] = {Field::title, Field::discNumber, Field::trackNumber, Field::id};
        t[size_t(C::artist)] = {Field::artist, Field::album, Field::discNumber, Field::trackNumber, Field::id};
        t[size_t(C::album)] = {Field::album, Field::discNumber, Field::trackNumber, Field::id};
        const std::pair<C, Field> artistChains[] = {
            {C::genre, Field::genre},           {C::bpm, Field::bpm},
            {C::key, Field::key},               {C::rating, Field::rating},
            {C::color, Field::color},           {C::label, Field::label},
            {C::composer, Field::composer},     {C::remixer, Field::remixer},
            {C::year, Field::year},             {C::playCount, Field::playCount},
            {C::albumArtist, Field::albumArtist}, {C::originalArtist, Field::originalArtist},
            {C::mixName, Field::mixName},       {C::lyricist, Field::lyricist},
            {C::releaseDate, Field::releaseDate}, {C::dateCreated, Field::dateCreated},
            {C::fileType, Field::fileType},     {C::hotCue, Field::hotCue}};
        for (const auto& [c, f] : artistChains) t[size_t(c)] = withArtist(f);
        const std::pair<C, Field> titleChains[] = {
            {C::time, Field::time},         {C::comment, Field::comment},       {C::fileName, Field::fileName},
            {C::trackNumber, Field::trackNumber}, {C::bitrate, Field::bitrate}, {C::sampleRate, Field::sampleRate},
            {C::bitDepth, Field::bitDepth}, {C::fileSize, Field::fileSize},     {C::location, Field::location}};
        for (const auto& [c, f] : titleChains) t[size_t(c)] = withTitle(f);
        t[size_t(C::added)] = {Field::added, Field::id};
        t[size_t(C::grouping)] = {Field::grouping, Field::album, Field::discNumber, Field::trackNumber, Field::id};
        t[size_t(C::discNumber)] = {Field::discNumber, Field::album, Field::trackNumber, Field::id};
        t[size_t(C::myTag)] = {Field::id};
        t[size_t(C::artwork)] = {Field::id};
        return t;
    }();
    static const std::vector<Field> idOnly = {Field::id};
    const auto i = size_t(column);
    return i < chains.size() ? chains[i] : idOnly;
}

int LibrarySort::natcmp(std::string_view x, std::string_view y) {
    size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (isASCIIDigit(x[i]) && isASCIIDigit(y[j])) {
            // Runs compared by value without converting, so any length works.
            size_t ie = i, je = j;
            while (ie < x.size() && isASCIIDigit(x[ie])) ++ie;
            while (je < y.size() && isASCIIDigit(y[je])) ++je;
            size_t is = i, js = j;
            while (is + 1 < ie && x[is] == '0') ++is;
            while (js + 1 < je && y[js] == '0') ++js;
            const size_t xl = ie - is, yl = je - js;
            if (xl != yl) return xl < yl ? -1 : 1;
            if (const int c = std::memcmp(x.data() + is, y.data() + js, xl); c != 0) return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        const auto a = static_cast<unsigned char>(x[i]);
        const auto b = static_cast<unsigned char>(y[j]);
        if (a != b) return a < b ? -1 : 1;
        ++i;
        ++j;
    }
    if (i == x.size()) return j < y.size() ? -1 : 0;
    return 1;
}

int LibrarySort::compareKey(std::string_view a, std::string_view b, const ICUCollator& collator) {
    if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;
    if (isCamelotLike(a) && isCamelotLike(b)) return natcmp(upperASCII(a), upperASCII(b));
    return ICUCollator::compare(collator.sortKey(a), collator.sortKey(b));
}

int LibrarySort::compareIgnoreCase(std::string_view a, std::string_view b) {
    return bytesCompare(toLower(a), toLower(b));
}

std::string LibrarySort::fieldText(Field f, const TrackRecord& r) {
    switch (f) {
    case Field::title: return r.title;
    case Field::artist: return r.artist;
    case Field::album: return r.album;
    case Field::genre: return r.genre;
    case Field::comment: return r.comment;
    case Field::label: return r.label;
    case Field::composer: return r.composer;
    case Field::remixer: return r.remixer;
    case Field::fileName: return r.fileName();
    case Field::albumArtist: return r.info.albumArtist;
    case Field::originalArtist: return r.info.originalArtist;
    case Field::mixName: return r.info.mixName;
    case Field::lyricist: return r.info.lyricist;
    case Field::grouping: return r.info.grouping;
    case Field::location: return r.location();
    case Field::releaseDate: return r.info.releaseDate;
    case Field::dateCreated: return r.info.dateCreated;
    case Field::key: return r.key;
    default: return {};
    }
}

namespace {

int64_t numberOf(Field f, const TrackRecord& r, ZoneCalendar& zone) {
    switch (f) {
    case Field::bpm: return r.bpm ? guarded::rounded(*r.bpm * 100.0) : 0;
    case Field::rating: return r.rating;
    case Field::color: return r.color.value_or(0);
    case Field::year: return r.year.value_or(0);
    case Field::playCount: return r.playCount;
    case Field::time: return r.duration ? guarded::truncated(*r.duration) : 0;
    case Field::added: {
        if (!r.added || std::isnan(*r.added)) return std::numeric_limits<int64_t>::min();
        return SmartRule::localDay(*r.added, zone);
    }
    case Field::trackNumber: return r.trackNumber.value_or(0);
    case Field::discNumber: return r.discNumber.value_or(0);
    case Field::fileType: return r.fileType();
    case Field::bitrate: return r.info.bitrate.value_or(0);
    case Field::fileSize: return r.info.fileSize.value_or(0);
    case Field::sampleRate: return r.info.sampleRate.value_or(0);
    case Field::bitDepth: return r.info.bitDepth.value_or(0);
    case Field::hotCue: return r.hotCueAutoLoad ? 0 : 1;
    default: return 0;
    }
}

}  // namespace

int64_t LibrarySort::number(Field field, const TrackRecord& record, const TimeZone& zone) {
    ZoneCalendar cal(zone.identifier);
    return numberOf(field, record, cal);
}

std::vector<TrackRecord> LibrarySort::sorted(const std::vector<TrackRecord>& records, LibraryColumn column,
                                             bool ascending, const TimeZone& zone) {
    LibrarySortCache cache;
    return cache.sorted(records, column, ascending, zone);
}

// ------------------------------------------------------------------ the cache

struct LibrarySortCache::Cell {
    std::string source;
    bool empty = true;
    bool fits = true;
    uint32_t headBytes = 0;  // where the rest of the source begins
    std::string head;
    bool restMade = false;  // the rest's key is made when two heads first tie
    std::string rest;
};

// The distinct texts of one text field with their keys, which text each slot holds, and the rank
// of each text among all texts of the field. Records share a text's key (many records carry the
// same artist, album or title), and two records compare by their texts' ranks until a new text
// arrives, so a re-sort compares integers only.
struct LibrarySortCache::FieldStore {
    std::deque<Cell> texts;  // stable addresses: `byText` views their sources
    std::unordered_map<std::string_view, uint32_t> byText;
    std::vector<uint32_t> slotText;  // text index + 1; 0 while the slot holds none
    std::vector<uint32_t> textRank;
    bool ranksValid = false;
};

LibrarySortCache::LibrarySortCache() : collator_("en_US", false), stores_(kTextFields) {}
LibrarySortCache::~LibrarySortCache() = default;

void LibrarySortCache::clear() {
    kept_.clear();
    slots_.clear();
    lastHashes_.clear();
    lastSlots_.clear();
    for (auto& s : stores_) s.reset();
}

namespace {

void makeCell(LibrarySortCache::Cell& c, std::string_view text, size_t limit, const ICUCollator& collator) {
    c.source = std::string(text);
    c.empty = text.empty();
    c.rest.clear();
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = int32_t(text.size());
    int32_t i = 0;
    size_t count = 0;
    while (i < n && count < limit) {
        UChar32 ch;
        U8_NEXT(p, i, n, ch);
        ++count;
    }
    c.headBytes = uint32_t(i);
    c.fits = i == n;
    c.head = c.empty ? std::string() : collator.sortKey(text.substr(0, size_t(i)));
    c.restMade = c.fits;
}

const std::string& restOf(const LibrarySortCache::Cell& c, const ICUCollator& collator) {
    if (!c.restMade) {
        auto& m = const_cast<LibrarySortCache::Cell&>(c);
        m.rest = collator.sortKey(std::string_view(c.source).substr(c.headBytes));
        m.restMade = true;
    }
    return c.rest;
}

// Empty texts first; then the heads; with equal heads a text that fits comes after a longer one;
// then the rests.
int compareCells(const LibrarySortCache::Cell& a, std::string_view aHead, const LibrarySortCache::Cell& b,
                 std::string_view bHead, const ICUCollator& collator) {
    if (a.empty || b.empty) return a.empty == b.empty ? 0 : (a.empty ? -1 : 1);
    if (const int c = ICUCollator::compare(aHead, bHead); c != 0) return c;
    if (a.fits || b.fits) return a.fits == b.fits ? 0 : (a.fits ? 1 : -1);
    return ICUCollator::compare(restOf(a, collator), restOf(b, collator));
}

struct KeyForm {
    bool camelot = false;
    std::string upper;  // camelot-like keys: upper-cased for the natural comparison
    bool collMade = false;
    std::string coll;   // collation key, made when first compared with a text key
};

}  // namespace

void LibrarySortCache::cell(Field field, uint32_t slot, std::string_view text) {
    auto& store = stores_[size_t(textIndex(field))];
    if (!store) store = std::make_unique<FieldStore>();
    FieldStore& s = *store;
    if (s.slotText.size() <= slot) s.slotText.resize(std::max<size_t>(slot + 1, slots_.size()), 0);
    uint32_t& held = s.slotText[slot];
    if (held != 0 && s.texts[held - 1].source == text) return;
    if (const auto it = s.byText.find(text); it != s.byText.end()) {
        held = it->second + 1;
        return;
    }
    Cell& c = s.texts.emplace_back();
    makeCell(c, text, LibrarySort::headLimit(field), collator_);
    const auto index = uint32_t(s.texts.size() - 1);
    s.byText.emplace(std::string_view(c.source), index);
    held = index + 1;
    s.ranksValid = false;
}

void LibrarySortCache::rank(Field field) {
    FieldStore& store = *stores_[size_t(textIndex(field))];
    if (store.ranksValid) return;
    // The heads are copied next to each other first: the sort then reads one block of memory.
    struct Entry {
        uint64_t prefix;
        uint32_t offset;
        uint32_t length;
        uint32_t text;
    };
    std::vector<Entry> entries;
    entries.reserve(store.texts.size());
    size_t arenaSize = 0;
    for (const Cell& c : store.texts) arenaSize += c.head.size();
    std::string arena;
    arena.reserve(arenaSize);
    for (size_t t = 0; t < store.texts.size(); ++t) {
        const Cell& c = store.texts[t];
        uint64_t prefix = 0;
        for (size_t i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < c.head.size() ? uint8_t(c.head[i]) : 0u);
        entries.push_back({prefix, uint32_t(arena.size()), uint32_t(c.head.size()), uint32_t(t)});
        arena += c.head;
    }
    const ICUCollator& collator = collator_;
    auto compare = [&](const Entry& x, const Entry& y) {
        const Cell& a = store.texts[x.text];
        const Cell& b = store.texts[y.text];
        if (a.empty || b.empty) return a.empty == b.empty ? 0 : (a.empty ? -1 : 1);
        if (x.prefix != y.prefix) return x.prefix < y.prefix ? -1 : 1;
        return compareCells(a, std::string_view(arena).substr(x.offset, x.length), b,
                            std::string_view(arena).substr(y.offset, y.length), collator);
    };
    std::sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) { return compare(x, y) < 0; });
    store.textRank.assign(store.texts.size(), 0);
    uint32_t r = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && compare(entries[i - 1], entries[i]) != 0) ++r;
        store.textRank[entries[i].text] = r;
    }
    store.ranksValid = true;
}

std::vector<TrackRecord> LibrarySortCache::sorted(const std::vector<TrackRecord>& records, LibraryColumn column,
                                                  bool ascending, const TimeZone& zone) {
    std::vector<TrackRecord> out;
    out.reserve(records.size());
    for (uint32_t i : order(records, column, ascending, zone)) out.push_back(records[i]);
    return out;
}

std::vector<uint32_t> LibrarySortCache::order(const std::vector<TrackRecord>& records, LibraryColumn column,
                                              bool ascending, const TimeZone& zone) {
    std::vector<const TrackRecord*> refs;
    refs.reserve(records.size());
    for (const auto& r : records) refs.push_back(&r);
    return order(refs, column, ascending, zone);
}

namespace {

// A quick 64-bit hash of an identifier, eight bytes a step: every re-sort hashes every identifier
// of the list, so this is most of what a re-sort costs.
uint64_t idHash(std::string_view s) {
    uint64_t h = 0x9e3779b97f4a7c15ULL ^ uint64_t(s.size());
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdULL;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    if (i < s.size()) std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ w) * 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 29);
}

}  // namespace

const std::vector<uint32_t>& LibrarySortCache::slotsFor(const std::vector<const TrackRecord*>& records) {
    // Slots are found by a 64-bit hash of the identifier. Should two identifiers ever share one,
    // the cells still check their texts, so the order stays right and only keys are made again.
    std::vector<uint64_t> hashes(records.size());
    for (size_t i = 0; i < records.size(); ++i) hashes[i] = idHash(records[i]->id);
    if (hashes == lastHashes_) return lastSlots_;  // the same list as last time: the usual re-sort
    lastHashes_ = std::move(hashes);
    lastSlots_.clear();
    lastSlots_.reserve(records.size());
    slots_.reserve(slots_.size() + records.size());
    // A record whose identifier repeats in the list gets a slot of its own per repeat.
    std::vector<uint8_t> taken(slots_.size() + records.size(), 0);
    for (uint64_t h : lastHashes_) {
        uint64_t key = h;
        uint32_t slot = slots_.try_emplace(key, uint32_t(slots_.size())).first->second;
        while (slot < taken.size() && taken[slot]) {
            key = key * 0x9e3779b97f4a7c15ULL + 1;
            slot = slots_.try_emplace(key, uint32_t(slots_.size())).first->second;
        }
        if (slot >= taken.size()) taken.resize(slot + 1, 0);
        taken[slot] = 1;
        lastSlots_.push_back(slot);
    }
    return lastSlots_;
}

std::vector<uint32_t> LibrarySortCache::order(const std::vector<const TrackRecord*>& records, LibraryColumn column,
                                              bool ascending, const TimeZone& zone) {
    const size_t n = records.size();
    std::vector<uint32_t> positions(n);
    for (size_t i = 0; i < n; ++i) positions[i] = uint32_t(i);
    if (column == LibraryColumn::artwork) return positions;
    if (column == LibraryColumn::myTag) return LibrarySort::sorvaneOrder(records, column, ascending);

    const std::vector<Field>& chain = LibrarySort::chain(column);
    const bool needsText = std::any_of(chain.begin(), chain.end(), [](Field f) { return LibrarySort::isText(f); });
    const std::vector<uint32_t> noSlots;
    const std::vector<uint32_t>& slotOf = needsText ? slotsFor(records) : noSlots;

    struct Prepared {
        int kind = 0;  // 0 number (text fields by rank), 2 key, 3 day text, 4 id
        std::vector<int64_t> numbers;
        std::vector<KeyForm> keys;
        std::vector<std::string> lowered;
    };
    std::vector<Prepared> prepared;
    prepared.reserve(chain.size());
    ZoneCalendar calendar(zone.identifier);
    for (Field f : chain) {
        Prepared p;
        if (f == Field::id) {
            p.kind = 4;
        } else if (LibrarySort::isText(f)) {
            // Texts no slot holds any more are dropped once they outnumber the live ones.
            if (auto& store = stores_[size_t(textIndex(f))];
                store && store->texts.size() > 2 * std::max(n, slots_.size()) + 4096) {
                store.reset();
            }
            std::string derived;
            for (size_t i = 0; i < n; ++i) {
                // Most text fields are read in place; the derived ones are made.
                const TrackRecord& r = *records[i];
                const std::string* text = nullptr;
                switch (f) {
                case Field::title: text = &r.title; break;
                case Field::artist: text = &r.artist; break;
                case Field::album: text = &r.album; break;
                case Field::genre: text = &r.genre; break;
                case Field::comment: text = &r.comment; break;
                case Field::label: text = &r.label; break;
                case Field::composer: text = &r.composer; break;
                case Field::remixer: text = &r.remixer; break;
                case Field::albumArtist: text = &r.info.albumArtist; break;
                case Field::originalArtist: text = &r.info.originalArtist; break;
                case Field::mixName: text = &r.info.mixName; break;
                case Field::lyricist: text = &r.info.lyricist; break;
                case Field::grouping: text = &r.info.grouping; break;
                default:
                    derived = LibrarySort::fieldText(f, r);
                    text = &derived;
                }
                cell(f, slotOf[i], *text);
            }
            rank(f);
            const FieldStore& store = *stores_[size_t(textIndex(f))];
            p.numbers.resize(n);
            for (size_t i = 0; i < n; ++i) p.numbers[i] = store.textRank[store.slotText[slotOf[i]] - 1];
        } else if (f == Field::key) {
            p.kind = 2;
            p.keys.resize(n);
            for (size_t i = 0; i < n; ++i) {
                p.keys[i].camelot = isCamelotLike(records[i]->key);
                if (p.keys[i].camelot) p.keys[i].upper = upperASCII(records[i]->key);
            }
        } else if (f == Field::releaseDate || f == Field::dateCreated) {
            p.kind = 3;
            p.lowered.resize(n);
            for (size_t i = 0; i < n; ++i) p.lowered[i] = toLower(LibrarySort::fieldText(f, *records[i]));
        } else {
            p.numbers.resize(n);
            for (size_t i = 0; i < n; ++i) p.numbers[i] = numberOf(f, *records[i], calendar);
        }
        prepared.push_back(std::move(p));
    }

    // A column whose values are all numbers (texts by rank) sorts as it did when they are the same.
    const bool keepable = std::all_of(prepared.begin(), prepared.end(),
                                      [](const Prepared& p) { return p.kind == 0 || p.kind == 4; });
    if (keepable) {
        for (auto k = kept_.begin(); k != kept_.end(); ++k) {
            if (k->column != column || k->ascending.size() != n) continue;
            bool same = true;
            for (size_t f = 0; f < prepared.size() && same; ++f) same = k->values[f] == prepared[f].numbers;
            if (!same) continue;
            positions = k->ascending;
            if (!ascending) std::reverse(positions.begin(), positions.end());
            std::rotate(k, k + 1, kept_.end());  // the newest last
            return positions;
        }
    }
    auto keep = [&](const std::vector<uint32_t>& order) {
        if (!keepable) return;
        constexpr size_t kKeptColumns = 4;
        std::erase_if(kept_, [&](const KeptOrder& k) { return k.column == column; });
        if (kept_.size() >= kKeptColumns) kept_.erase(kept_.begin());
        KeptOrder k{column, {}, order};
        if (!ascending) std::reverse(k.ascending.begin(), k.ascending.end());
        for (auto& p : prepared) k.values.push_back(std::move(p.numbers));
        kept_.push_back(std::move(k));
    };

    const ICUCollator& collator = collator_;
    auto compareField = [&](Prepared& p, uint32_t i, uint32_t j) -> int {
        switch (p.kind) {
        case 0: return sign(p.numbers[i], p.numbers[j]);
        case 2: {
            KeyForm& a = p.keys[i];
            KeyForm& b = p.keys[j];
            const std::string& at = records[i]->key;
            const std::string& bt = records[j]->key;
            if (at.empty() || bt.empty()) return at.empty() ? (bt.empty() ? 0 : -1) : 1;
            if (a.camelot && b.camelot) return LibrarySort::natcmp(a.upper, b.upper);
            if (!a.collMade) {
                a.coll = collator.sortKey(at);
                a.collMade = true;
            }
            if (!b.collMade) {
                b.coll = collator.sortKey(bt);
                b.collMade = true;
            }
            return ICUCollator::compare(a.coll, b.coll);
        }
        case 3: return bytesCompare(p.lowered[i], p.lowered[j]);
        default: return sign(i, j);
        }
    };
    // The first field's numbers sit next to the positions, so most comparisons read one block of
    // memory; ties go on through the rest of the chain.
    struct Item {
        int64_t first;
        uint32_t position;
    };
    const bool firstIsNumber = !prepared.empty() && prepared[0].kind == 0;
    if (!firstIsNumber) {
        std::stable_sort(positions.begin(), positions.end(), [&](uint32_t i, uint32_t j) {
            for (auto& p : prepared) {
                const int c = compareField(p, i, j);
                if (c != 0) return ascending ? c < 0 : c > 0;
            }
            return false;
        });
        keep(positions);
        return positions;
    }
    std::vector<Item> items(n);
    for (size_t i = 0; i < n; ++i) items[i] = {prepared[0].numbers[i], uint32_t(i)};
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.first != b.first) return ascending ? a.first < b.first : a.first > b.first;
        for (size_t k = 1; k < prepared.size(); ++k) {
            const int c = compareField(prepared[k], a.position, b.position);
            if (c != 0) return ascending ? c < 0 : c > 0;
        }
        return false;
    });
    for (size_t i = 0; i < n; ++i) positions[i] = items[i].position;
    keep(positions);
    return positions;
}

}  // namespace sorvane
