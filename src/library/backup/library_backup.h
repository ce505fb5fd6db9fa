#pragma once
// Library backups: the data folders (library, cues, analyses) and optionally music files in one
// ZIP archive with a manifest, and their restore. Archives are written and read in-process.
//
// Archive layout: "manifest.json"; one folder per data folder that existed ("Library", "Cues",
// "Analysis"); "Music" with "%06d-<file name>" copies when music was asked for. A source path that
// is not UTF-8 is written in "music" with U+FFFD and exactly (base64) in "musicPathBytes"; the file
// name in its archive name carries U+FFFD likewise.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/result.h"

namespace sorvane {

struct LibraryBackup {
    struct DataFolders {
        std::map<std::string, std::filesystem::path> folders;  // archive name → live location
    };

    struct Summary {
        int64_t dataFiles = 0;
        int64_t musicFiles = 0;
        // backup: listed files that were missing; restore: not copied back (occupied target, outside
        // the confirmed folders, not an audio file, or a failed copy)
        int64_t musicSkipped = 0;
        bool operator==(const Summary&) const = default;
    };

    struct Failure {
        enum class Kind {
            archive,            // the ZIP archive cannot be written or read
            unreadableLibrary,  // the library file in the backup cannot be used
            notABackup,         // no valid manifest
            unsafeArchive,      // an entry or manifest name would lead outside the restored places
            file,               // a file operation failed
        };
        Kind kind = Kind::file;
        std::string message;
        std::string description() const;
    };

    struct Manifest {
        std::string format = "sorvane-backup";
        int64_t version = 1;
        std::string created;                      // ISO 8601, whole seconds, "Z"
        std::vector<std::string> folders;         // sorted
        std::map<std::string, std::string> music; // archive name → absolute standardised source path
    };

    // The folders the backup's music files go back to (each file's folder, sorted, without
    // repeats), read from the manifest alone: the application shows them and asks before a
    // restore, and passes the ones the user confirms.
    static Result<std::vector<std::filesystem::path>, Failure> musicFolders(const std::filesystem::path& archive);

    // `now`: seconds since 2001-01-01 UTC. An existing archive at `destination` is replaced only
    // once the new one is complete.
    static Result<Summary, Failure> create(const std::filesystem::path& destination, const DataFolders& data,
                                           const std::vector<std::filesystem::path>& music, double now);
    // Replaced live folders go to `keepOldIn`/<name>. A failure while placing folders puts every
    // folder back as it was. Music files go back only below `confirmedMusicFolders`, only with
    // an audio file extension, never over an existing file and never through a link below the
    // confirmed folder; any other music entry is skipped and counted.
    static Result<Summary, Failure> restore(const std::filesystem::path& archive, const DataFolders& data,
                                            const std::filesystem::path& keepOldIn,
                                            const std::vector<std::filesystem::path>& confirmedMusicFolders);

    // Regular files below a folder (links not followed); 0 when it cannot be listed.
    static int64_t count(const std::filesystem::path& folder);
    // Whether an archive name is one the backup writes for a music file: "%06d-<name>", one component.
    static bool isMusicName(const std::string& name);
};

}  // namespace sorvane
