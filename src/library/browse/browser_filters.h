#pragma once
// The three filters of a browser list: the search words, the category choice and the filter bar.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/browse/track_record.h"
#include "library/store/history.h"
#include "platform/calendar.h"

namespace sorvane {

struct SearchFilter {
    std::string text;
    std::optional<LibraryColumn> column;  // absent: the all-columns search

    bool operator==(const SearchFilter&) const = default;

    static constexpr std::array<LibraryColumn, 10> searchable = {
        LibraryColumn::title,   LibraryColumn::artist, LibraryColumn::album,    LibraryColumn::genre,
        LibraryColumn::key,     LibraryColumn::comment, LibraryColumn::label,   LibraryColumn::composer,
        LibraryColumn::remixer, LibraryColumn::fileName};
    static constexpr std::array<LibraryColumn, 12> allColumns = {
        LibraryColumn::title,       LibraryColumn::album,    LibraryColumn::artist,  LibraryColumn::genre,
        LibraryColumn::albumArtist, LibraryColumn::composer, LibraryColumn::remixer, LibraryColumn::originalArtist,
        LibraryColumn::label,       LibraryColumn::comment,  LibraryColumn::mixName, LibraryColumn::grouping};

    // Split at spaces, ideographic spaces and tabs; empty pieces dropped.
    static std::vector<std::string> words(std::string_view text);
    // NFKD, a few letters replaced by plain ones, single-scalar upper case; marks kept.
    static std::u32string searchForm(std::string_view text);
    // The same form in UTF-8: a substring of it is a substring of the scalar list.
    static std::string searchFormUTF8(std::string_view text);
    static std::string value(const TrackRecord& record, LibraryColumn column);

    bool isActive() const { return !words(text).empty(); }
    bool matches(const TrackRecord& record) const;
};

struct CategoryFilter {
    std::optional<std::string> genre;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> addedMonth;

    bool operator==(const CategoryFilter&) const = default;

    bool isActive() const { return genre || artist || album || addedMonth; }
    bool matches(const TrackRecord& record, const TimeZone& zone = TimeZone::current()) const;
    // "%04d-%02d" of the date (seconds since 2001) in the zone; empty without a date.
    static std::string month(std::optional<double> date, const TimeZone& zone = TimeZone::current());
    // The same with a calendar the caller keeps for many records.
    static std::string month(std::optional<double> date, ZoneCalendar& calendar);
    bool matches(const TrackRecord& record, ZoneCalendar& calendar) const;

    struct Values {
        std::vector<std::string> genres, artists, albums, months;
        bool operator==(const Values&) const = default;
    };
    // One pass; each list in the localized standard order (case-insensitive, digits by value),
    // the months newest first. `locale` empty means the process's current locale.
    static Values values(const std::vector<TrackRecord>& records, const std::optional<std::string>& genre,
                         const std::optional<std::string>& artist, const TimeZone& zone = TimeZone::current(),
                         const std::string& locale = "");
};

struct TrackFilter {
    bool bpmOn = false;
    double bpm = 128.0;
    double bpmRangePercent = 0.0;
    bool keyOn = false;
    std::set<std::string> keys;
    bool ratingOn = false;
    std::set<int64_t> ratings;
    bool colorOn = false;
    std::set<int64_t> colors;  // 0 stands for no colour
    std::set<std::string> myTags;
    bool myTagsAll = true;

    bool operator==(const TrackFilter&) const = default;

    void reset() { *this = TrackFilter(); }
    bool isActive() const { return bpmOn || keyOn || ratingOn || colorOn || !myTags.empty(); }
    bool matches(const TrackRecord& record) const;
    // In hundredths of a BPM, both ends included.
    static std::pair<int64_t, int64_t> bpmRange(double bpm, double percent);
    static std::set<std::string> compatibleKeys(std::string_view key);
};

// The search forms of one record: its searched columns' forms and the texts of the numeric rule.
// Made once per record and shared by every search index over it, so a list rebuilt after an edit
// makes only the edited records' forms again.
struct SearchEntry {
    static constexpr size_t columnCount = 14;  // the all-columns list, then key and file name

    std::string forms;  // every column's form, each followed by 0xFF
    std::array<uint32_t, columnCount + 1> offsets{};
    std::string year;   // the year's text; empty when no year or 0
    std::string tempo;  // "%d.%02d" of the tempo; empty when no finite, non-zero tempo

    static std::shared_ptr<const SearchEntry> of(const TrackRecord& record);
};

using SearchEntries = std::vector<std::shared_ptr<const SearchEntry>>;

// The search forms of one list's records, made once per search run (while the user types over the
// same records) so a keystroke only looks for the words.
class SearchIndex {
public:
    explicit SearchIndex(const std::vector<TrackRecord>& records);
    explicit SearchIndex(const std::vector<const TrackRecord*>& records);
    // Over entries made before, one per record in the list's order; none is null.
    explicit SearchIndex(SearchEntries entries) : entries_(std::move(entries)) {}
    size_t size() const { return entries_.size(); }
    bool matches(size_t index, const SearchFilter& filter) const;
    // Positions (ascending) of the records among `candidates` that the filter keeps.
    std::vector<uint32_t> filter(const SearchFilter& filter, const std::vector<uint32_t>& candidates) const;

    static constexpr size_t columnCount = SearchEntry::columnCount;

private:
    struct Prepared;
    bool matches(size_t index, const Prepared& p) const;

    SearchEntries entries_;
};

// The places of `texts` in the Finder's order (case- and width-insensitive, digit runs by value,
// in the locale; `locale` empty: the process's), equal texts in their given order.
std::vector<size_t> localizedStandardOrder(const std::vector<std::string>& texts, const std::string& locale = "");

}  // namespace sorvane
