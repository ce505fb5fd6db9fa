#pragma once
// A track's file facts and further tag texts, the file-type codes, and the formatters of the
// file-fact column texts and day texts.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/store/history.h"
#include "platform/json_fwd.h"

namespace sorvane {

struct TrackFileInfo {
    std::string albumArtist;
    std::string originalArtist;
    std::string mixName;
    std::string lyricist;
    std::string grouping;
    std::string releaseDate;  // as ReleaseDateTag::normalised gives it
    std::string dateCreated;  // CratelineDateText::string of the file's creation, local zone
    std::optional<int64_t> bitrate;     // kbit/s
    std::optional<int64_t> sampleRate;  // Hz
    std::optional<int64_t> bitDepth;
    std::optional<int64_t> fileSize;    // bytes

    bool operator==(const TrackFileInfo&) const = default;
    size_t hash() const;

    // The seven texts are required; the numbers may be missing or null. A record that lacks a text
    // fails alone: callers decoding a list of records decode each one by itself.
    static std::optional<TrackFileInfo> fromJson(const Json& value);
    Json toJson() const;
};

struct TrackFileType {
    static constexpr int64_t unknown = 0, mp3 = 1, aac = 2, mp4 = 3, m4a = 4, flac = 5, alac = 6, wav = 11,
                             aiff = 12, video = 16;
    static int64_t code(std::string_view fileExtension);  // `code(forExtension:)`
    static int64_t code(const std::filesystem::path& file);
    static std::string xmlKind(int64_t code);
    static std::optional<int64_t> codeForXmlKind(std::string_view kind);
    static std::string columnText(int64_t code, std::string_view fileExtension);
};

struct TrackColumnText {
    struct SizeUnits {
        std::string byte = "byte";
        std::string bytes = "bytes";
        std::string kb = "KB";
        std::string mb = "MB";
        std::string gb = "GB";
        bool operator==(const SizeUnits&) const = default;
    };
    static std::string bitrate(std::optional<int64_t> value, int64_t fileType);
    static std::string sampleRate(std::optional<int64_t> value);
    static std::string bitDepth(std::optional<int64_t> value);
    static std::string discNumber(std::optional<int64_t> value);
    // Binary steps, one fraction digit at most, the locale's marks (ICU locale data).
    static std::string fileSize(std::optional<int64_t> bytes, const std::string& locale, const SizeUnits& units);
};

struct CratelineDateText {
    // "%d-%02d-%02d" of the moment (seconds since 2001 UTC) in the zone's Gregorian calendar.
    static std::string string(double date, const TimeZone& zone);
    // Days since 1970-01-01 of a "y-m-d" text; only positive counts.
    static std::optional<int64_t> day(std::string_view text);
};

struct ReleaseDateTag {
    static std::string normalised(std::string_view tag);
};

}  // namespace sorvane
