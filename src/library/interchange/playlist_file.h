#pragma once
// Playlist files: reading M3U, M3U8 and PLS lists, writing M3U8 and the tab-separated text list,
// and the columns of a text export.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/browse/track_record.h"
#include "library/store/library_column.h"
#include "platform/result.h"

namespace sorvane {

struct PlaylistFile {
    struct ReadError {
        std::string path;
        std::string message;
    };

    // The files a playlist file lists, in order, as standardised absolute paths. The whole file
    // is UTF-8, else ISO Latin-1; a file URL's escapes are the path's bytes. Entries holding NUL are
    // refused. Nothing is checked on disk: callers decide what an entry may become.
    static Result<std::vector<std::filesystem::path>, ReadError> read(const std::filesystem::path& file);
    // The same over bytes already read; `file` names the list (its folder anchors relative
    // entries, its extension picks PLS).
    static std::vector<std::filesystem::path> parse(const std::string& bytes, const std::filesystem::path& file);

    // Extended M3U, CR LF line ends. TAB, CR and LF never reach a field: a title cannot inject
    // an entry. A path that would not read back as itself (control characters, bytes that are not
    // UTF-8, edge spaces, "://") is written as a percent-escaped file URL, so the list stays UTF-8.
    static std::string m3u8(const std::vector<TrackRecord>& rows);
    static std::string m3u8Data(const std::vector<TrackRecord>& rows) { return m3u8(rows); }
    // Tab-separated list with a header, LF line ends; TAB, CR and LF in fields become spaces.
    static std::string txt(const std::vector<TrackRecord>& rows);
    // The same list over chosen columns: a header line "#" and the titles, then per record its
    // number and one cell per column. `cell` may give a column's text; none takes the writer's
    // own. TAB, CR and LF never reach a header or a cell, whoever gave the text.
    using HeaderText = std::function<std::string(LibraryColumn)>;
    using CellText = std::function<std::optional<std::string>(const TrackRecord&, LibraryColumn)>;
    static std::string txt(const std::vector<TrackRecord>& rows, const std::vector<LibraryColumn>& columns,
                           const HeaderText& header, const CellText& cell);
    // The writer's own text of a cell.
    static std::string cellText(const TrackRecord& record, LibraryColumn column);
    // UTF-16 little-endian with a byte-order mark.
    static std::string txtData(const std::string& text);

    // In the outside software's column numbering.
    static std::vector<int64_t> txtColumnIDs(const std::vector<int64_t>& ids);
    static std::vector<LibraryColumn> txtColumns(const std::vector<LibraryColumn>& columns);
};

}  // namespace sorvane
