#include "library/device_export/device_pdb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/unicode.h"

namespace sorvane {

namespace {

using PdbBytes = DevicePDB::Bytes;
using PdbView = DevicePDB::View;
using ColumnType = DevicePDB::ColumnType;

constexpr int64_t pdbHeapStart = 40;
constexpr int64_t pdbPageRoom = 4056;  // heap and row index together
constexpr int pdbMaxPageChain = 10000;

int64_t align4(int64_t v) { return (v + 3) & ~int64_t(3); }

int columnWidth(ColumnType t) {
    switch (t) {
        case ColumnType::b4: return 4;
        case ColumnType::b2: return 2;
        case ColumnType::b1: return 1;
        case ColumnType::text: return 0;
    }
    return 0;
}

void put16(PdbBytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(PdbBytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
    b[at + 2] = uint8_t(v >> 16);
    b[at + 3] = uint8_t(v >> 24);
}

// Little-endian reads inside the bytes only.
bool inside(PdbView d, int64_t at, int64_t length) {
    return at >= 0 && length >= 0 && at <= int64_t(d.size()) && length <= int64_t(d.size()) - at;
}
std::optional<uint32_t> readLE(PdbView d, int64_t at, int width) {
    if (!inside(d, at, width)) return std::nullopt;
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | d[size_t(at + i)];
    return v;
}
uint32_t u16Or0(PdbView d, int64_t at) { return readLE(d, at, 2).value_or(0); }
// A 32-bit field read in halves: a field cut off by the end reads as its low half or 0.
uint32_t halvesU32(PdbView d, int64_t at) { return u16Or0(d, at) | u16Or0(d, at + 2) << 16; }

std::string decodeUTF16LE(PdbView d, int64_t from, int64_t length) {
    std::u16string units;
    units.reserve(size_t(length / 2));
    for (int64_t i = 0; i + 1 < length; i += 2)
        units.push_back(char16_t(d[size_t(from + i)] | d[size_t(from + i + 1)] << 8));
    return fromUTF16(units);
}

std::string utf8Bytes(PdbView d, int64_t from, int64_t length) {
    return sanitizeUTF8(std::string_view(reinterpret_cast<const char*>(d.data()) + from, size_t(length)));
}

}  // namespace

// --- Schemas ---------------------------------------------------------------------------------------

DevicePDB::Schema::Schema(uint16_t schemaID, std::vector<ColumnType> cols) : id(schemaID), columns(std::move(cols)) {
    const int n = int(columns.size());
    // Counting sort by type; within a type the first declared column stands last.
    int counts[4] = {0, 0, 0, 0};
    for (auto t : columns) ++counts[int(t)];
    int ends[4];
    int running = 0;
    for (int t = 0; t < 4; ++t) {
        running += counts[t];
        ends[t] = running;
    }
    order.assign(size_t(n), 0);
    for (int c = 0; c < n; ++c) order[size_t(--ends[int(columns[size_t(c)])])] = c;

    auto place = [&](int from) {
        offsets.assign(size_t(n), 0);
        int offset = from;
        int placed = n;
        for (int p = 0; p < n; ++p) {
            const ColumnType t = columns[size_t(order[size_t(p)])];
            if (t == ColumnType::text) {
                offset = int(align4(offset));
                offsets[size_t(p)] = offset;
                placed = p + 1;
                break;
            }
            offsets[size_t(p)] = offset;
            offset += columnWidth(t);
        }
        return placed;
    };
    placedCount = place(4);
    headered = true;
    if (placedCount >= n) {
        placedCount = place(0);
        headered = false;
    }
    endsWithText = n > 0 && columns[size_t(order[size_t(n - 1)])] == ColumnType::text;
    const bool hasText = counts[int(ColumnType::text)] > 0;
    if (hasText) fixedEnd = offsets[size_t(placedCount - 1)];
    else if (n > 0) fixedEnd = offsets[size_t(n - 1)] + columnWidth(columns[size_t(order[size_t(n - 1)])]);
    else fixedEnd = 0;
}

int DevicePDB::Schema::positionOf(int column) const {
    if (column < 0 || column >= int(columns.size())) return -1;
    for (size_t p = 0; p < order.size(); ++p)
        if (order[p] == column) return int(p);
    return -1;
}

namespace {
using S = DevicePDB::Schema;
constexpr ColumnType B4 = ColumnType::b4, B2 = ColumnType::b2, B1 = ColumnType::b1, TX = ColumnType::text;
}  // namespace

const S& DevicePDB::content() {
    static const S s(1, {B4, TX, TX, TX, TX, B4, B4, B4, B4, B2, B4, B4, B2, TX, B1, B1, B2, B4, B4, B4, B4, TX, B1, B2, B4,
                         B4, B4, TX, TX, B4, B2, B4, TX, B4, B1, B1, TX, TX, B4, TX, TX, TX, TX, TX, TX, TX, TX, TX, TX, TX});
    return s;
}
const S& DevicePDB::genre() { static const S s(2, {B4, TX}); return s; }
const S& DevicePDB::artist() { static const S s(3, {B4, TX, TX}); return s; }
const S& DevicePDB::album() { static const S s(4, {B4, TX, B4, B4, B1, TX}); return s; }
const S& DevicePDB::label() { static const S s(5, {B4, TX}); return s; }
const S& DevicePDB::key() { static const S s(6, {B4, TX, B1}); return s; }
const S& DevicePDB::color() { static const S s(7, {B1, B4, B1, TX}); return s; }
const S& DevicePDB::playlist() { static const S s(8, {B4, B4, TX, B4, B1, B4}); return s; }
const S& DevicePDB::songPlaylist() { static const S s(9, {B4, B4, B4}); return s; }
const S& DevicePDB::historyList() { static const S s(12, {B4, TX}); return s; }
const S& DevicePDB::songHistory() { static const S s(13, {B4, B2, B4, B1}); return s; }
const S& DevicePDB::image() { static const S s(14, {B4, TX}); return s; }
const S& DevicePDB::menuItems() { static const S s(17, {B2, B1, TX}); return s; }
const S& DevicePDB::category() { static const S s(18, {B2, B2, B1, B1, B1}); return s; }
const S& DevicePDB::sort() { static const S s(19, {B2, B2, B1, B1}); return s; }
const S& DevicePDB::property() { static const S s(20, {TX, TX, B4, TX, B1, B1}); return s; }

const std::vector<std::string>& DevicePDB::colorNames() {
    static const std::vector<std::string> names = {"Pink", "Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Purple"};
    return names;
}

// --- Strings and rows ------------------------------------------------------------------------------

PdbBytes DevicePDB::string(std::string_view text) {
    const std::u16string units = toUTF16(text);
    const bool wide = std::any_of(units.begin(), units.end(), [](char16_t u) { return u > 127; });
    PdbBytes out;
    if (wide) {
        size_t kept = std::min<size_t>(units.size(), 32765);
        // Never keep the first half of a pair without its second.
        if (kept < units.size() && kept > 0 && units[kept - 1] >= 0xD800 && units[kept - 1] <= 0xDBFF) --kept;
        const uint32_t length = uint32_t(kept * 2 + 4);
        out.reserve(kept * 2 + 4);
        out.push_back(0x90);
        out.push_back(uint8_t(length));
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(length >> 16));
        for (size_t i = 0; i < kept; ++i) {
            out.push_back(uint8_t(units[i]));
            out.push_back(uint8_t(units[i] >> 8));
        }
    } else if (units.size() > 126) {
        const size_t kept = std::min<size_t>(units.size(), 0xFFFB);
        const uint32_t length = uint32_t(kept + 4);
        out.reserve(kept + 4);
        out.push_back(0x40);
        out.push_back(uint8_t(length));
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(length >> 16));
        for (size_t i = 0; i < kept; ++i) out.push_back(uint8_t(units[i]));
    } else {
        out.reserve(units.size() + 1);
        out.push_back(uint8_t(units.size() * 2 + 3));
        for (char16_t u : units) out.push_back(uint8_t(u));
    }
    return out;
}

std::string DevicePDB::shortened(const std::string& text, int64_t maxBytes) {
    if (int64_t(string(text).size()) <= maxBytes) return text;
    const std::vector<std::string> characters = graphemeClusters(text);
    std::vector<size_t> ends(characters.size() + 1, 0);
    for (size_t i = 0; i < characters.size(); ++i) ends[i + 1] = ends[i] + characters[i].size();
    auto prefix = [&](size_t count) { return text.substr(0, ends[count]); };
    size_t low = 0, high = characters.size();
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (int64_t(string(prefix(mid)).size()) <= maxBytes) low = mid;
        else high = mid - 1;
    }
    return prefix(low);
}

DevicePDB::Row DevicePDB::form(const Schema& schema, const std::vector<Value>& values) {
    const size_t n = schema.columns.size();
    if (values.size() != n) return {};
    std::vector<PdbBytes> encoded(n);
    for (size_t c = 0; c < n; ++c)
        if (schema.columns[c] == ColumnType::text)
            if (const auto* text = std::get_if<std::string>(&values[c])) encoded[c] = string(*text);

    const int placed = schema.placedCount;
    const int64_t k = int64_t(n) - placed;
    int64_t estimate = schema.fixedEnd;
    if (schema.endsWithText)
        for (size_t p = size_t(placed - 1); p < n; ++p) estimate = align4(estimate) + int64_t(encoded[size_t(schema.order[p])].size());
    int w = 0;
    if (k > 0) {
        if (estimate + align4(k) + 4 < 256) w = 1;
        else if (estimate + align4(2 * k) + 4 < 65536) w = 2;
        else w = 4;
    }
    Row row;
    row.headered = schema.headered;
    row.bytes.assign(size_t(estimate + align4(k * w)), 0);
    auto ensure = [&](int64_t end) {
        if (end > int64_t(row.bytes.size())) row.bytes.resize(size_t(end), 0);
    };
    int64_t cursor = 0;
    if (schema.headered) {
        ensure(4);
        put32(row.bytes, 0, uint32_t(schema.id) * 32 + (w == 2 ? 4 : 0) + (w == 4 ? 8 : 0));
        cursor = 4;
    }
    int64_t arrayStart = 0;
    for (size_t p = 0; p < n; ++p) {
        if (int(p) == placed && k > 0) {
            if (w == 4) cursor = align4(cursor);
            else if (w == 2) cursor = (cursor + 1) & ~int64_t(1);
            arrayStart = cursor;
            cursor += k * w;
            ensure(cursor);
        }
        const size_t c = size_t(schema.order[p]);
        const ColumnType t = schema.columns[c];
        if (t != ColumnType::text) {
            const int width = columnWidth(t);
            ensure(cursor + width);
            if (const auto* v = std::get_if<uint32_t>(&values[c]))
                for (int i = 0; i < width; ++i) row.bytes[size_t(cursor + i)] = uint8_t(*v >> (8 * i));
            cursor += width;
            continue;
        }
        const PdbBytes& s = encoded[c];
        if (int(p) == placed - 1) {
            cursor = align4(cursor);
        } else {
            if (!s.empty() && !(s[0] & 1)) cursor = align4(cursor);
            const int64_t entry = arrayStart + (int64_t(p) - placed) * w;
            for (int i = 0; i < w; ++i) row.bytes[size_t(entry + i)] = uint8_t(uint64_t(cursor) >> (8 * i));
        }
        ensure(cursor + int64_t(s.size()));
        std::copy(s.begin(), s.end(), row.bytes.begin() + cursor);
        cursor += int64_t(s.size());
    }
    return row;
}

// --- Pages -----------------------------------------------------------------------------------------

PdbBytes DevicePDB::headerPageBytes(uint32_t index, uint32_t type, uint32_t next) {
    PdbBytes page(pageSize, 0);
    put32(page, 4, index);
    put32(page, 8, type);
    put32(page, 12, next);
    put32(page, 16, 1);
    page[27] = 0x64;
    put16(page, 32, 0x1FFF);
    put16(page, 34, 0x1FFF);
    put16(page, 36, 0x03EC);
    put32(page, 40, index);
    put32(page, 44, 0x03FFFFFF);
    put32(page, 48, 0x03FFFFFF);
    put16(page, 58, 0x1FFF);
    for (size_t i = 0; i < 1004; ++i) put32(page, 60 + 4 * i, 0x1FFFFFF8);
    return page;
}

PdbBytes DevicePDB::dataPageBytes(uint32_t index, uint32_t type, uint32_t next, const std::vector<Row>& rows, uint32_t sequence) {
    PdbBytes page(pageSize, 0);
    const uint32_t n = uint32_t(std::min<size_t>(rows.size(), 2047));
    put32(page, 4, index);
    put32(page, 8, type);
    put32(page, 12, next);
    put32(page, 16, sequence);
    const uint32_t counts = n + n * 8192;
    page[24] = uint8_t(counts);
    page[25] = uint8_t(counts >> 8);
    page[26] = uint8_t(counts >> 16);
    page[27] = 0x24;
    int64_t used = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Row& row = rows[i];
        const int64_t at = pdbHeapStart + used;
        const int64_t length = int64_t(row.bytes.size());
        // Packing keeps rows inside the page; a caller handing too many bytes loses the rest.
        const int64_t room = std::max<int64_t>(0, std::min<int64_t>(length, int64_t(pageSize) - at));
        if (room > 0) std::copy(row.bytes.begin(), row.bytes.begin() + room, page.begin() + at);
        if (row.headered && length >= 4 && room >= 4) {
            const uint32_t old = uint32_t(row.bytes[0]) | uint32_t(row.bytes[1]) << 8 | uint32_t(row.bytes[2]) << 16 |
                                 uint32_t(row.bytes[3]) << 24;
            put32(page, size_t(at), (i << 21) + (old & 0x001FFFFF));
        }
        const size_t g = i / 16, r = i % 16;
        put16(page, size_t(4090 - 36 * g - 2 * r), uint32_t(used));
        used += align4(length);
    }
    const uint32_t groups = (n + 15) / 16;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint32_t inGroup = std::min<uint32_t>(16, n - 16 * g);
        const uint32_t bits = inGroup == 16 ? 0xFFFF : (1u << inGroup) - 1;
        put16(page, size_t(4092 - 36 * g), bits);
        put16(page, size_t(4094 - 36 * g), bits);
    }
    const int64_t freeBytes = pdbPageRoom - used - 2 * int64_t(n) - 4 * int64_t(groups);
    put16(page, 28, uint32_t(std::clamp<int64_t>(freeBytes, 0, 0xFFFF)));
    put16(page, 30, uint32_t(std::clamp<int64_t>(used, 0, 0xFFFF)));
    put16(page, 32, n);
    return page;
}

std::vector<std::vector<DevicePDB::Row>> DevicePDB::packRows(const std::vector<Row>& rows, int64_t& dropped) {
    std::vector<std::vector<Row>> pages;
    std::vector<Row> current;
    int64_t budget = pdbPageRoom;
    for (const Row& row : rows) {
        const int64_t rounded = align4(int64_t(row.bytes.size()));
        const int64_t cost = rounded + 2 + (current.size() % 16 == 0 ? 4 : 0);
        if (!current.empty() && current.size() < 2048 && budget >= cost) {
            current.push_back(row);
            budget -= cost;
        } else if (rounded + 6 > pdbPageRoom) {
            ++dropped;
        } else {
            if (!current.empty()) pages.push_back(std::move(current));
            current.clear();
            current.push_back(row);
            budget = pdbPageRoom - (rounded + 6);
        }
    }
    if (!current.empty()) pages.push_back(std::move(current));
    return pages;
}

PdbBytes DevicePDB::layout(const std::vector<Table>& tables, int64_t& dropped) {
    struct Pointer {
        uint32_t type, empty, first, last;
    };
    const uint32_t T = uint32_t(tables.size());
    std::vector<std::pair<uint32_t, PdbBytes>> written;
    std::vector<Pointer> pointers;
    std::vector<size_t> indexPage;
    for (uint32_t t = 0; t < T; ++t) {
        pointers.push_back({tables[t].type, 2 * t + 2, 2 * t + 1, 2 * t + 1});
        indexPage.push_back(written.size());
        written.emplace_back(2 * t + 1, headerPageBytes(2 * t + 1, tables[t].type, 2 * t + 2));
    }
    uint32_t counter = 2 * T + 1;
    uint32_t sequence = 1;
    for (uint32_t t = 0; t < T; ++t) {
        const auto pages = packRows(tables[t].rows, dropped);
        Pointer& ptr = pointers[t];
        for (uint32_t l = 0; l < pages.size(); ++l) {
            const uint32_t number = ptr.empty;
            written.emplace_back(number, dataPageBytes(number, tables[t].type, counter + l, pages[l], sequence + l + 1));
            ptr.last = number;
            ptr.empty = counter + l;
            PdbBytes& index = written[indexPage[t]].second;
            if (index[44] == 0xFF && index[45] == 0xFF && index[46] == 0xFF && index[47] == 0x03) put32(index, 44, number);
        }
        counter += uint32_t(pages.size());
        sequence += uint32_t(pages.size());
    }
    PdbBytes header(pageSize, 0);
    put32(header, 4, pageSize);
    put32(header, 8, T);
    put32(header, 12, counter);
    put32(header, 16, 5);
    put32(header, 20, sequence + 1);
    for (uint32_t t = 0; t < T && 28 + 16 * t + 16 <= pageSize; ++t) {
        put32(header, 28 + 16 * t, pointers[t].type);
        put32(header, 32 + 16 * t, pointers[t].empty);
        put32(header, 36 + 16 * t, pointers[t].first);
        put32(header, 40 + 16 * t, pointers[t].last);
    }
    uint32_t highest = 0;
    for (const auto& [number, bytes] : written) highest = std::max(highest, number);
    PdbBytes file(size_t(highest + 1) * pageSize, 0);
    std::copy(header.begin(), header.end(), file.begin());
    for (const auto& [number, bytes] : written) std::copy(bytes.begin(), bytes.end(), file.begin() + size_t(number) * pageSize);
    return file;
}

// --- Numbers ---------------------------------------------------------------------------------------

uint32_t DevicePDB::clampedU32(double value) {
    if (!std::isfinite(value) || value <= 0) return 0;
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    return uint32_t(std::round(value));
}

uint32_t DevicePDB::fnv32(std::string_view text) {
    uint32_t h = 0x811C9DC5u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// --- Readers ---------------------------------------------------------------------------------------

std::vector<int64_t> DevicePDB::rowOffsets(PdbView file, uint32_t type) {
    std::vector<int64_t> rows;
    const int64_t size = int64_t(file.size());
    const int64_t page = halvesU32(file, 4);
    const int64_t tables = halvesU32(file, 8);
    if (page < 512 || page > 65536 || tables < 1 || tables > 63) return rows;
    if (size < 28 + 16 * tables) return rows;
    int64_t pointer = -1;
    for (int64_t t = 0; t < tables; ++t)
        if (halvesU32(file, 28 + 16 * t) == type) {
            pointer = 28 + 16 * t;
            break;
        }
    if (pointer < 0) return rows;
    int64_t current = halvesU32(file, pointer + 8);
    const int64_t last = halvesU32(file, pointer + 12);
    for (int walked = 0; walked < pdbMaxPageChain; ++walked) {
        const int64_t start = current * page;
        const int64_t end = start + page;
        if (end > size) break;
        const uint8_t flags = file[size_t(start + 27)];
        if (!(flags & 0x40)) {
            const int64_t count = int64_t(file[size_t(start + 24)]) + 256 * int64_t(file[size_t(start + 25)] & 0x1F);
            for (int64_t g = 0; 16 * g < count; ++g) {
                const int64_t blockEnd = end - 36 * g;
                if (blockEnd - 36 < start) break;
                const uint32_t bits = u16Or0(file, blockEnd - 4);
                for (int64_t r = 0; r < 16 && 16 * g + r < count; ++r) {
                    if (!(bits >> r & 1)) continue;
                    const int64_t position = start + pdbHeapStart + u16Or0(file, blockEnd - 6 - 2 * r);
                    if (position < end) rows.push_back(position);
                }
            }
        }
        if (current == last) break;
        current = halvesU32(file, start + 12);
    }
    return rows;
}

std::optional<DevicePDB::StoredString> DevicePDB::readString(PdbView file, int64_t at) {
    if (!inside(file, at, 1)) return std::nullopt;
    const uint8_t b = file[size_t(at)];
    if (b & 1) {
        if (b <= 1) return std::nullopt;
        const int64_t length = b / 2;
        if (!inside(file, at, length)) return std::nullopt;
        return StoredString{utf8Bytes(file, at + 1, length - 1), length};
    }
    if (!inside(file, at, 4)) return std::nullopt;
    const int64_t length = int64_t(*readLE(file, at + 1, 3));
    if (length <= 3 || !inside(file, at, length)) return std::nullopt;
    if (b == 0x90) return StoredString{decodeUTF16LE(file, at + 4, length - 4), length};
    if (b == 0x40) return StoredString{utf8Bytes(file, at + 4, length - 4), length};
    return std::nullopt;
}

std::optional<std::string> DevicePDB::textColumn(PdbView file, int64_t row, const Schema& schema, int column) {
    if (column < 0 || column >= int(schema.columns.size()) || schema.columns[size_t(column)] != ColumnType::text)
        return std::nullopt;
    if (!inside(file, row, 1)) return std::nullopt;
    const int p = schema.positionOf(column);
    const int inlinePosition = schema.placedCount - 1;
    if (p < 0 || inlinePosition < 0) return std::nullopt;
    const int64_t inlineOffset = schema.offsets[size_t(inlinePosition)];
    if (p == inlinePosition) {
        auto s = readString(file, row + inlineOffset);
        if (!s) return std::nullopt;
        return std::move(s->text);
    }
    if (p < inlinePosition || !schema.headered || schema.columns[size_t(schema.order[size_t(inlinePosition)])] != ColumnType::text)
        return std::nullopt;
    const auto first = readString(file, row + inlineOffset);
    if (!first) return std::nullopt;
    const uint8_t flag = file[size_t(row)] & 0x0C;
    const int w = flag == 8 ? 4 : flag == 4 ? 2 : 1;
    int64_t array = inlineOffset + first->storedLength;
    if (w == 4) array = align4(array);
    else if (w == 2) array = (array + 1) & ~int64_t(1);
    const auto entry = readLE(file, row + array + int64_t(p - schema.placedCount) * w, w);
    if (!entry) return std::nullopt;
    auto s = readString(file, row + int64_t(*entry));
    if (!s) return std::nullopt;
    return std::move(s->text);
}

std::optional<uint32_t> DevicePDB::intColumn(PdbView file, int64_t row, const Schema& schema, int column) {
    if (column < 0 || column >= int(schema.columns.size())) return std::nullopt;
    const ColumnType t = schema.columns[size_t(column)];
    if (t == ColumnType::text) return std::nullopt;
    const int p = schema.positionOf(column);
    if (p < 0 || p >= schema.placedCount) return std::nullopt;
    if (row < 0) return std::nullopt;
    return readLE(file, row + schema.offsets[size_t(p)], columnWidth(t));
}

int64_t DevicePDB::rowCount(PdbView file, uint32_t table) { return int64_t(rowOffsets(file, table).size()); }
int64_t DevicePDB::trackRowCount(PdbView file) { return rowCount(file, 0); }

std::string DevicePDB::deviceName(PdbView file) {
    const auto rows = rowOffsets(file, 19);
    if (rows.empty()) return {};
    return textColumn(file, rows.front(), property(), 0).value_or(std::string());
}

std::optional<std::string> DevicePDB::propertyDate(PdbView file) {
    const auto rows = rowOffsets(file, 19);
    if (rows.empty()) return std::nullopt;
    return textColumn(file, rows.front(), property(), 3);
}

DeviceHistory DevicePDB::history(PdbView file) {
    DeviceHistory h;
    for (int64_t row : rowOffsets(file, 11)) {
        if (!inside(file, row + 4, 1)) continue;
        const uint8_t b = file[size_t(row + 4)];
        const int64_t n = (b & 1) ? b / 2 : int64_t(u16Or0(file, row + 5));
        if (n == 0 || !inside(file, row, 4 + n)) continue;
        h.playlists.emplace_back(file.begin() + row, file.begin() + row + 4 + n);
    }
    for (int64_t row : rowOffsets(file, 12))
        if (inside(file, row, 12)) h.entries.emplace_back(file.begin() + row, file.begin() + row + 12);
    return h;
}

std::vector<DevicePDB::ContentRow> DevicePDB::contentRows(PdbView file) {
    std::vector<ContentRow> out;
    const Schema& s = content();
    for (int64_t row : rowOffsets(file, 0)) {
        const auto id = intColumn(file, row, s, 0);
        if (!id) continue;
        ContentRow c;
        c.id = *id;
        c.title = textColumn(file, row, s, 4).value_or(std::string());
        c.folderPath = textColumn(file, row, s, 1).value_or(std::string());
        c.playCount = intColumn(file, row, s, 23).value_or(0);
        c.masterDBID = intColumn(file, row, s, 25).value_or(0);
        c.masterContentID = intColumn(file, row, s, 26).value_or(0);
        out.push_back(std::move(c));
    }
    return out;
}

bool DevicePDB::isOwnRow(const ContentRow& row) {
    return row.masterDBID == sorvaneMasterDBID && row.masterContentID != 0 && row.masterContentID == fnv32(row.folderPath);
}

std::vector<DevicePDB::HistoryRow> DevicePDB::historyRows(PdbView file) {
    std::vector<HistoryRow> out;
    for (int64_t row : rowOffsets(file, 11)) {
        const auto id = intColumn(file, row, historyList(), 0);
        if (!id) continue;
        out.push_back({*id, textColumn(file, row, historyList(), 1).value_or(std::string())});
    }
    std::stable_sort(out.begin(), out.end(), [](const HistoryRow& a, const HistoryRow& b) { return a.id < b.id; });
    return out;
}

std::vector<uint32_t> DevicePDB::historyTrackIDs(PdbView file, uint32_t historyID) {
    struct Entry {
        uint32_t seq, track;
    };
    std::vector<Entry> kept;
    for (int64_t row : rowOffsets(file, 12)) {
        const auto id = intColumn(file, row, songHistory(), 0);
        if (!id || *id != historyID) continue;
        const auto seq = intColumn(file, row, songHistory(), 1);
        const auto track = intColumn(file, row, songHistory(), 2);
        if (!seq || !track) continue;
        kept.push_back({*seq, *track});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
    std::vector<uint32_t> out;
    out.reserve(kept.size());
    for (const auto& e : kept) out.push_back(e.track);
    return out;
}

PdbBytes DevicePDB::historyListRow(uint32_t id, const std::string& name) {
    return form(historyList(), {Value(id), Value(name)}).bytes;
}

PdbBytes DevicePDB::songHistoryRow(uint32_t historyID, uint16_t seq, uint32_t contentID, uint8_t onAir) {
    PdbBytes row = form(songHistory(), {Value(historyID), Value(uint32_t(seq)), Value(contentID), Value(uint32_t(onAir))}).bytes;
    row.resize(size_t(align4(int64_t(row.size()))), 0);
    return row;
}

}  // namespace sorvane
