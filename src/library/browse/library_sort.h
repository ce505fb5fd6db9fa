#pragma once
// Ordering track lists by a column: each column compares a fixed chain of fields ending with the
// input position, so every order is total and the descending order is the exact reverse.
//
// Text fields compare ICU collation keys ("en_US", tertiary) of a head of 15 scalars (96 for the
// location) and then of the rest. `LibrarySortCache` keeps those keys per record and field until
// the field's text changes, so a re-sort, a flip of direction or a return to a column already
// keyed makes no keys again.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/browse/track_record.h"
#include "library/store/history.h"
#include "library/store/icu_collator.h"

namespace sorvane {

struct LibrarySort {
    enum class Field {
        title, artist, album, genre, comment, label, composer, remixer, fileName, bpm, rating, color, year,
        playCount, time, added, trackNumber, discNumber, key, id, albumArtist, originalArtist, mixName, lyricist,
        grouping, location, releaseDate, dateCreated, fileType, bitrate, fileSize, sampleRate, bitDepth, hotCue,
    };

    struct TextCell {
        bool empty = true;
        bool fits = true;
        std::string head;  // collation key of the first scalars up to the head limit
        std::string rest;  // collation key of the scalars after it; empty when the text fits
        bool operator==(const TextCell&) const = default;
    };

    // One part of a natural text key: digit runs are numbers, everything else text.
    struct TextPart {
        bool isNumber = false;
        double number = 0;
        std::string text;  // folded, NFC
        bool operator==(const TextPart&) const = default;
    };
    struct TextKey {
        std::vector<TextPart> parts;
        bool operator==(const TextKey&) const = default;
    };
    // empty < number < text.
    struct Key {
        enum class Kind { empty, number, text };
        Kind kind = Kind::empty;
        double number = 0;
        TextKey text;
        bool operator==(const Key&) const = default;
        static Key makeNumber(double v) { return Key{Kind::number, v, {}}; }
    };
    static int compare(const TextPart& a, const TextPart& b);
    static int compare(const TextKey& a, const TextKey& b);
    static int compare(const Key& a, const Key& b);

    static constexpr size_t headLimit(Field f) { return f == Field::location ? 96 : 15; }
    static bool isText(Field f);

    // The records in the column's order (a fresh collator per call; nothing kept).
    static std::vector<TrackRecord> sorted(const std::vector<TrackRecord>& records, LibraryColumn column,
                                           bool ascending, const TimeZone& zone = TimeZone::current());
    // The key-based sort (the myTag column): empty keys last in both directions.
    static std::vector<TrackRecord> sorvaneSorted(const std::vector<TrackRecord>& records, LibraryColumn column,
                                                  bool ascending);
    static std::vector<uint32_t> sorvaneOrder(const std::vector<const TrackRecord*>& records, LibraryColumn column,
                                              bool ascending);
    static Key sortKey(const TrackRecord& record, LibraryColumn column);
    static Key text(std::string_view text);  // natural text key
    static Key camelotKey(std::string_view key);
    static const std::vector<Field>& chain(LibraryColumn column);
    static int compareKey(std::string_view a, std::string_view b, const ICUCollator& collator);
    static int compareIgnoreCase(std::string_view a, std::string_view b);
    // The integer a numeric field gives (`Field.number`); `added` is the local day in the zone.
    static int64_t number(Field field, const TrackRecord& record, const TimeZone& zone = TimeZone::current());
    // The text a text field reads.
    static std::string fieldText(Field field, const TrackRecord& record);
    // Natural comparison of bytes: digit runs by value (of any length), other bytes unsigned.
    static int natcmp(std::string_view a, std::string_view b);
};

// The collation keys of one list's records, kept between sorts (one browser list holds one). A key
// is made once per distinct text of a field and again only for a text not seen before. For use by
// one thread at a time.
class LibrarySortCache {
public:
    LibrarySortCache();
    ~LibrarySortCache();
    LibrarySortCache(const LibrarySortCache&) = delete;
    LibrarySortCache& operator=(const LibrarySortCache&) = delete;

    // Positions of `records` in the order of `LibrarySort::sorted`.
    std::vector<uint32_t> order(const std::vector<TrackRecord>& records, LibraryColumn column, bool ascending,
                                const TimeZone& zone = TimeZone::current());
    // The same over records held elsewhere (a filtered part of a list): positions into `records`.
    std::vector<uint32_t> order(const std::vector<const TrackRecord*>& records, LibraryColumn column,
                                bool ascending, const TimeZone& zone = TimeZone::current());
    std::vector<TrackRecord> sorted(const std::vector<TrackRecord>& records, LibraryColumn column, bool ascending,
                                    const TimeZone& zone = TimeZone::current());
    // Drops the keys of records no longer listed.
    void clear();
    size_t recordCount() const { return slots_.size(); }

    struct Cell;  // the keys of one distinct text of a field

private:
    struct FieldStore;
    void cell(LibrarySort::Field field, uint32_t slot, std::string_view text);
    void rank(LibrarySort::Field field);
    const std::vector<uint32_t>& slotsFor(const std::vector<const TrackRecord*>& records);

    ICUCollator collator_;
    std::unordered_map<uint64_t, uint32_t> slots_;
    std::vector<uint64_t> lastHashes_;
    std::vector<uint32_t> lastSlots_;
    std::vector<std::unique_ptr<FieldStore>> stores_;  // one per text field, made on first use
    // The last orders of a few columns with the values they were sorted by: the same values sort
    // the same way again, and the descending order is the exact reverse of the ascending one.
    struct KeptOrder {
        LibraryColumn column;
        std::vector<std::vector<int64_t>> values;  // per field of the column's chain
        std::vector<uint32_t> ascending;
    };
    std::vector<KeptOrder> kept_;  // newest last
};

}  // namespace sorvane
