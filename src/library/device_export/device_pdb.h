#pragma once
// The players' paged database ("export.pdb", and the page machinery of "exportExt.pdb"): string
// forms, row schemas and the row former, data and index pages, packing and file assembly, the
// writer of a whole library and the readers. Pure byte functions; any thread.
//
// Readers never read outside the bytes: every offset, count and length taken from a file is
// computed in 64 bits and checked against the size before use.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/device_export/device_records.h"

namespace sorvane {

struct DevicePDB {
    using Bytes = std::vector<uint8_t>;
    using View = std::span<const uint8_t>;

    static constexpr uint32_t pageSize = 4096;
    static constexpr uint32_t tableCount = 20;
    static constexpr int64_t maxRowBytes = 4048;
    static constexpr int64_t maxNameBytes = 1024;
    static constexpr size_t deviceNameLimit = 1024;  // Unicode scalars
    // Written into column 25 of every track row so history read-back knows the system's rows.
    static constexpr uint32_t sorvaneMasterDBID = 0x534F5256;  // "SORV"

    enum class ColumnType : uint8_t { b4 = 0, b2 = 1, b1 = 2, text = 3 };
    using Value = std::variant<uint32_t, std::string>;

    struct Row {
        Bytes bytes;
        bool headered = false;
        bool operator==(const Row&) const = default;
    };
    struct Table {
        uint32_t type = 0;
        std::vector<Row> rows;
    };

    struct Schema {
        uint16_t id = 0;
        std::vector<ColumnType> columns;  // declaration order
        std::vector<int> order;           // order[p]: declared index stored at physical position p
        std::vector<int> offsets;         // row offset per physical position, up to placedCount - 1
        int placedCount = 0;
        bool headered = false;
        int fixedEnd = 0;
        bool endsWithText = false;
        Schema() = default;
        Schema(uint16_t id, std::vector<ColumnType> columns);
        // Physical position of a declared column; -1 when out of range.
        int positionOf(int column) const;
    };

    // Schemas of the database's tables.
    static const Schema& content();
    static const Schema& genre();
    static const Schema& artist();
    static const Schema& album();
    static const Schema& label();
    static const Schema& key();
    static const Schema& color();
    static const Schema& playlist();
    static const Schema& songPlaylist();
    static const Schema& historyList();
    static const Schema& songHistory();
    static const Schema& image();
    static const Schema& menuItems();
    static const Schema& category();
    static const Schema& sort();
    static const Schema& property();

    static const std::vector<std::string>& colorNames();

    // --- Strings and rows ---
    // The DeviceSQL form of a string (short ASCII, long ASCII or UTF-16). The UTF-16 form is cut
    // on a scalar boundary, never inside a surrogate pair.
    static Bytes string(std::string_view text);
    // The longest prefix, in whole user-perceived characters, whose encoding fits `maxBytes`.
    static std::string shortened(const std::string& text, int64_t maxBytes);
    // The row of a schema from one value per declared column (a count mismatch is a programming
    // error and gives an empty row).
    static Row form(const Schema& schema, const std::vector<Value>& values);

    // --- Pages and file ---
    static Bytes headerPageBytes(uint32_t index, uint32_t type, uint32_t next);
    static Bytes dataPageBytes(uint32_t index, uint32_t type, uint32_t next, const std::vector<Row>& rows,
                               uint32_t sequence);
    static std::vector<std::vector<Row>> packRows(const std::vector<Row>& rows, int64_t& dropped);
    static Bytes layout(const std::vector<Table>& tables, int64_t& dropped);

    // --- Numbers ---
    static uint32_t clampedU32(double value);
    static uint32_t fnv32(std::string_view text);

    // --- Writer ---
    struct Report {
        Bytes data;
        std::vector<uint32_t> tracksLeftOut;
        std::vector<uint32_t> tracksShortened;
        int64_t rowsLeftOut = 0;
        bool operator==(const Report&) const = default;
    };
    static Report build(const DeviceLibrary& library, const DeviceHistory& history);
    static Bytes write(const DeviceLibrary& library, const DeviceHistory& history);
    // The track as it will be written (comment, then title cut to fit a page), or none.
    static std::optional<DeviceTrack> fitted(const DeviceTrack& track);
    // The track row's length rounded up to a multiple of 4.
    static int64_t trackRowBytes(const DeviceTrack& track);
    // At most 1024 scalars, and short enough in its encoding to keep its property row on a page.
    static std::string fittedDeviceName(const std::string& name);
    static Row historySyncRow(uint32_t tracks, const std::string& date, const std::string& name);
    static Bytes historyListRow(uint32_t id, const std::string& name);
    static Bytes songHistoryRow(uint32_t history, uint16_t seq, uint32_t content, uint8_t onAir);

    // --- Readers ---
    struct StoredString {
        std::string text;
        int64_t storedLength = 0;
        bool operator==(const StoredString&) const = default;
    };
    static std::vector<int64_t> rowOffsets(View file, uint32_t type);
    static std::optional<StoredString> readString(View file, int64_t at);
    static std::optional<std::string> textColumn(View file, int64_t row, const Schema& schema, int column);
    static std::optional<uint32_t> intColumn(View file, int64_t row, const Schema& schema, int column);
    static int64_t rowCount(View file, uint32_t table);
    static int64_t trackRowCount(View file);
    static std::string deviceName(View file);
    static std::optional<std::string> propertyDate(View file);
    static DeviceHistory history(View file);

    struct ContentRow {
        uint32_t id = 0;
        std::string title, folderPath;
        int64_t playCount = 0;
        uint32_t masterDBID = 0, masterContentID = 0;
        bool operator==(const ContentRow&) const = default;
    };
    struct HistoryRow {
        uint32_t id = 0;
        std::string name;
        bool operator==(const HistoryRow&) const = default;
    };
    static std::vector<ContentRow> contentRows(View file);
    static std::vector<HistoryRow> historyRows(View file);
    static std::vector<uint32_t> historyTrackIDs(View file, uint32_t history);
    // The row was written by this system for the file at its path.
    static bool isOwnRow(const ContentRow& row);

    // --- The tag database "exportExt.pdb" ---
    static constexpr uint32_t extTableCount = 9;
    static constexpr uint32_t extMyTagType = 3;
    static constexpr uint32_t extSongMyTagType = 4;
    static constexpr uint32_t extPropertyType = 7;
    static constexpr uint32_t sorvaneMyTagMasterDBID = sorvaneMasterDBID + 1;
    static const Schema& exMyTag();
    static const Schema& exSongMyTag();
    static const Schema& exDBPropertyOption();
    struct ExtMyTag {
        uint32_t id = 0, parentID = 0, seq = 0;
        bool isColumn = false;
        std::string name;
        bool operator==(const ExtMyTag&) const = default;
    };
    using TagTrack = std::pair<uint32_t, uint32_t>;  // tag id, track id
    static Bytes buildExt(const std::vector<ExtMyTag>& myTags, const std::vector<TagTrack>& trackTags, uint32_t masterDBID);
    static std::vector<ExtMyTag> extMyTags(View file);
    static std::vector<TagTrack> extSongMyTags(View file);
    static std::optional<uint32_t> extMyTagMasterDBID(View file);
};

}  // namespace sorvane
