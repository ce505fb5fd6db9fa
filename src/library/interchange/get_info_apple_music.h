#pragma once
// Taking a file's information from the Apple Music library onto the library's track edits, and
// the setting that makes Apple Music's grouping the label.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "library/interchange/apple_music_library.h"
#include "library/browse/track_record.h"
#include "library/store/track_edit.h"

namespace sorvane {

class Defaults;

struct AppleMusicGroupingSetting {
    static constexpr const char* key = "library.itunes.convertGrouping";
    static constexpr bool cratelineDefault = false;
    static bool load(const Defaults& defaults);  // false when absent or not a Boolean
    static std::optional<std::string> importedLabel(const AppleMusicLibrary::Track& track, bool convert);
};

struct GetInfoFromAppleMusic {
    struct Fields {
        std::string title, artist, album, genre, comment, albumArtist, composer, label;
        int64_t discNumber = 0, trackNumber = 0, rating = 0, year = 0;
        Fields() = default;
        explicit Fields(const TrackRecord& record);
        bool operator==(const Fields&) const = default;
    };

    // The first Apple Music track whose location has the file's path key.
    static const AppleMusicLibrary::Track* match(const std::filesystem::path& file,
                                                 const std::map<std::string, AppleMusicLibrary::Track>& tracks);
    // The fields with Apple Music's values where they differ; none when nothing would change.
    static std::optional<Fields> updated(const Fields& current, const AppleMusicLibrary::Track& track,
                                         bool convertGrouping);
    // Writes each field that differs into the edit as an override (0 and empty texts included).
    static void apply(const Fields& updated, const Fields& over, TrackEdit& edit);
};

}  // namespace sorvane
