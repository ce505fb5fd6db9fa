#pragma once
// The export of library tracks and playlists to a USB or SD medium for the players, and every later
// operation on such a medium: the request, the result and the errors; the manifest
// ".sorvane/device-library.json" that records what the system wrote there; the export run; the
// refusal test and room; the staged file replacement; removal, renaming and colour names; appending
// to a playlist; the player settings files. Plain values; the operations are synchronous and run on
// the caller's (background) thread. Every read-modify-write of one medium holds that medium's lock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "analysis/waveform.h"
#include "library/device_export/device_analysis.h"
#include "library/device_export/device_records.h"
#include "library/device_export/my_tag_sync.h"
#include "library/device_export/player_settings.h"
#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct DeviceExporter {
    using Path = std::filesystem::path;
    using Bytes = std::vector<uint8_t>;

    static constexpr const char* manifestPath = ".sorvane/device-library.json";
    static constexpr const char* databasePath = "HALVORN/crateline/export.pdb";
    static constexpr const char* extDatabasePath = "HALVORN/crateline/exportExt.pdb";
    static const std::vector<std::string>& foreignMarkers();
    static constexpr int64_t spaceReserve = 8000000;
    static constexpr int64_t artworkAllowance = 128000;
    static constexpr int64_t manifestVersion = 1;
    static constexpr size_t devicePlaylistTrackLimit = 10000;

    // ------------------------------------------------------------ request and result
    struct Item {
        std::string sourceKey;
        Path source;
        std::string title, artist, album, genre, label, composer, remixer, comment, keyName;
        std::optional<double> bpm;
        std::optional<int64_t> year;
        int64_t trackNumber = 0, playCount = 0, rating = 0, color = 0;
        std::optional<double> added;  // seconds since 1970; none means the export date
        int64_t discNumber = 0;
        std::string originalArtist, mixName, lyricist, releaseDate;
        std::string dateCreated;  // empty: the source file's creation day
        bool hotCueAutoLoad = false;
        double duration = 0;
        std::vector<DeviceBeat> beats;
        std::vector<DeviceCue> cues;
        std::optional<Waveform> waveform;
        double waveformShift = 0;
        std::optional<CratelineExportSections> cratelineSections;
        std::optional<DeviceVocal> vocal;
        std::optional<Bytes> artwork;

        Item() = default;
        Item(std::string key, Path source, std::string title, double duration)
            : sourceKey(std::move(key)), source(std::move(source)), title(std::move(title)), duration(duration) {}
    };

    struct Node {
        std::string sourceID, name;
        bool isFolder = false;
        std::vector<Node> children;
        std::vector<std::string> trackKeys;
    };

    struct Append {
        uint32_t playlistID = 0;
        std::vector<std::string> trackKeys;
        bool skipDuplicates = false;
    };
    struct AppendResult {
        int64_t added = 0, duplicatesSkipped = 0, overLimit = 0;
        bool playlistMissing = false;
        bool operator==(const AppendResult&) const = default;
    };

    struct MySettingsRequest {
        std::optional<DJSystemSettings> settings;  // none leaves the three DJ-system files alone
        DevSettings dev;
        static MySettingsRequest withWaveformColor(std::optional<DJSystemSettings> settings, int64_t color) {
            MySettingsRequest r{std::move(settings), {}};
            r.dev.waveformColor = color;
            return r;
        }
        bool operator==(const MySettingsRequest&) const = default;
    };

    struct Space {
        int64_t total = 0, free = 0;
    };

    struct Request {
        Path root;
        std::vector<Item> items;
        std::vector<Node> playlists;
        double date = 0;  // seconds since 1970
        std::optional<MySettingsRequest> mySettings;
        std::optional<MyTagSync> myTags;
        std::function<Space(const Path&)> volumeSpace;  // empty: the file system's own figures
        std::optional<Append> appendTo;
        std::set<uint32_t> replacePlaylists;
    };

    enum class Reason { missing, tooLarge, copyFailed, writeFailed, rowTooLarge, notEnoughSpace };
    static const char* reasonName(Reason reason);

    struct Failure {
        std::string path;
        Reason reason = Reason::missing;
        bool operator==(const Failure&) const = default;
    };

    struct Result {
        int64_t copied = 0, copySkipped = 0, analysisWritten = 0, analysisUnchanged = 0, tracksOnDevice = 0,
                playlistsOnDevice = 0;
        std::vector<Failure> failures;
        int64_t leftOutAfterNoRoom = 0, historyRowsLeftOut = 0;
        std::vector<std::string> mySettingsWritten, mySettingsLeft, mySettingsFailed;
        std::optional<AppendResult> appended;
        bool operator==(const Result&) const = default;
    };

    struct ExportError {
        enum class Kind {
            notEnoughSpace,
            unwritable,
            foreignLibrary,
            changedByAnotherApplication,
            cancelled,
            newerManifest,  // the manifest is of a later format: never rewritten in this one
        };
        Kind kind = Kind::unwritable;
        std::string path;  // unwritable
        int64_t needed = 0, available = 0;  // notEnoughSpace
        static ExportError of(Kind kind, std::string path = {}) { return {kind, std::move(path), 0, 0}; }
        std::string description() const;
        bool operator==(const ExportError&) const = default;
    };

    // ------------------------------------------------------------ manifest
    struct ManifestTrack {
        DeviceTrack track;
        uint64_t sourceSize = 0;
        double sourceModified = 0;
        std::string analysisHash;
        std::optional<bool> inPlace;
        std::optional<std::vector<std::string>> myTags;
        // The MP3 frame walk's count, kept so an unchanged file is not read again.
        std::optional<uint32_t> mp3SampleCount;
        bool operator==(const ManifestTrack&) const = default;
    };
    struct ManifestPlaylist {
        std::string sourceID;
        DevicePlaylist playlist;
        bool operator==(const ManifestPlaylist&) const = default;
    };
    struct Manifest {
        int64_t version = manifestVersion;
        std::map<std::string, ManifestTrack> tracks;  // by source key
        std::vector<ManifestPlaylist> playlists;      // creation order
        uint32_t nextTrackID = 1, nextPlaylistID = 1;
        std::optional<std::map<std::string, std::string>> mySettings;
        std::optional<std::string> deviceName;
        std::optional<std::vector<MyTagSync::Column>> myTagColumns;
        std::optional<std::vector<std::string>> exportExtHashes;
        std::optional<std::vector<std::string>> colorNames;

        std::optional<uint32_t> takeTrackID();
        std::optional<uint32_t> takePlaylistID();
        bool operator==(const Manifest&) const = default;
    };
    static Json toJson(const Manifest& manifest);
    static ::sorvane::Result<Manifest, JsonError> manifestFromJson(const Json& json);
    // Absent: missing, unreadable or undecodable.
    enum class ManifestState { absent, present, newer };
    struct ReadManifest {
        ManifestState state = ManifestState::absent;
        std::optional<Manifest> manifest;
    };
    static ReadManifest readManifest(const Path& root);
    static Status<ExportError> writeManifest(const Path& root, const Manifest& manifest);

    // ------------------------------------------------------------ the medium's lock
    // One holder per medium at a time: a mutex per root in this process and flock on the medium's
    // root folder between processes. Waits for the holder; `held()` is false only when the root
    // cannot be opened, in which case nothing will be written anyway.
    class MediumLock {
    public:
        explicit MediumLock(const Path& root);
        ~MediumLock();
        MediumLock(const MediumLock&) = delete;
        MediumLock& operator=(const MediumLock&) = delete;
        bool held() const { return fd_ >= 0; }

    private:
        std::string key_;
        int fd_ = -1;
    };

    // ------------------------------------------------------------ paths on the medium
    // A path stored for the medium ("/Contents/a.mp3") as a file beneath the root: refused for "."
    // or ".." parts, NUL, or a symbolic link on the way that leads out of the root.
    static std::optional<Path> onMedium(const Path& root, const std::string& path);
    // The path with its extension replaced ("/x/ANLZ0000.DAT" → ".EXT").
    static std::string withExtension(const std::string& path, const std::string& extension);

    // ------------------------------------------------------------ files on the medium
    struct FileStamp {
        uint64_t size = 0;
        double modified = 0;
        bool operator==(const FileStamp&) const = default;
    };
    // Target replaced by a staging file beside it; either the old or the new file is in place after
    // any outcome. The new file is synced, and its folder, before it counts as written.
    static Status<std::string> replaceFile(const Path& target, const Path& staging);
    static Status<std::string> replace(const Path& target, std::span<const uint8_t> bytes);
    static Status<std::string> copy(const Path& source, const Path& target);
    static Path stagingPath(const Path& target);
    static Path movedAsidePath(const Path& target);
    static std::optional<FileStamp> fileStamp(const Path& file);
    static std::string dayString(double unixSeconds);
    static std::string creationDay(const Path& file);
    static std::string sha(std::span<const uint8_t> bytes);
    static bool isHexDigest(const std::string& text);  // 64 lower-case hex digits
    // Flushes the medium's file system (syncfs) so a stick pulled after success keeps the files.
    static void syncMedium(const Path& root);
    // Artwork: an 80-pixel and a 240-pixel square JPEG. The image codec is the application's
    // (installed at start-up); without one no artwork is written.
    using ArtworkEncoder = std::function<std::optional<Bytes>(std::span<const uint8_t> image, int side)>;
    static void setArtworkEncoder(ArtworkEncoder encoder);
    static bool writeArtwork(std::span<const uint8_t> image, const Path& root, const std::string& path);

    // ------------------------------------------------------------ preconditions and room
    static std::optional<ExportError> refusal(const Path& root, const std::optional<Manifest>& manifest);
    static std::vector<std::string> othersInDatabaseFolder(const Path& root);
    static int64_t spaceNeeded(const std::vector<Item>& items, const Path& root);
    static int64_t spaceNeeded(const std::vector<Item>& items, const std::optional<Manifest>& manifest, const Path& root);

    // ------------------------------------------------------------ the run
    using Progress = std::function<void(double fraction, const std::string& title)>;
    using Cancelled = std::function<bool()>;
    static ::sorvane::Result<Result, ExportError> exportRun(const Request& request, const Progress& progress,
                                                            const Cancelled& isCancelled);
    static std::string uniqueDevicePath(const Item& item, std::set<std::string>& used,
                                        const std::function<bool(const std::string&)>& taken,
                                        const std::function<bool(const std::string&)>& folderFailed);
    static std::string uniqueAnalysisPath(const std::string& devicePath, std::set<std::string>& used,
                                          const std::function<bool(const std::string&)>& taken,
                                          const std::function<std::vector<std::string>(const std::string&)>& namesInFolder);
    static std::vector<std::string> filesInFolder(const Path& root, const std::string& folder);
    static std::string safeName(const std::string& name, const std::string& fallback);

    // ------------------------------------------------------------ drops and appending
    static AppendResult append(const Append& append, const std::map<std::string, uint32_t>& idOf, Manifest& manifest);
    static std::optional<uint32_t> topPlaylist(const std::string& name, const Path& root);
    static int64_t duplicateCount(const Path& root, uint32_t playlistID, const std::vector<std::string>& keys);

    // ------------------------------------------------------------ contents, removal, names
    struct Contents {
        std::vector<DevicePlaylist> playlists;  // tree order
        std::vector<DeviceTrack> tracks;        // by title
        bool operator==(const Contents&) const = default;
    };
    struct Removal {
        int64_t playlistsRemoved = 0, tracksRemoved = 0, filesRemoved = 0, tracksOnDevice = 0, playlistsOnDevice = 0;
        bool operator==(const Removal&) const = default;
    };
    static bool isSorvaneDrive(const Path& root);
    static std::optional<Contents> contents(const Path& root);
    static ::sorvane::Result<Removal, ExportError> remove(const Path& root, const std::set<uint32_t>& playlistIDs,
                                                          const std::set<uint32_t>& trackIDs, bool orphanedTracks,
                                                          double date);
    static std::optional<std::string> deviceName(const Path& root);
    static ::sorvane::Result<std::string, ExportError> rename(const Path& root, const std::string& name, double date);
    static std::vector<std::string> colorNames(const std::optional<std::vector<std::string>>& names);
    static std::optional<std::vector<std::string>> colorNames(const Path& root);
    static std::optional<std::string> colorNameToWrite(const std::string& typed, const std::string& stored);
    static ::sorvane::Result<std::vector<std::string>, ExportError> renameColor(const Path& root, int64_t id,
                                                                                const std::string& name, double date);
    // The first 1024 Unicode scalars.
    static std::string fittedName(const std::string& name);

    // ------------------------------------------------------------ player settings
    static std::string mySettingsFolder(const Path& root);
    static void writeMySettings(const MySettingsRequest& request, const Path& root, Manifest& manifest, Result& result);
    static std::vector<std::string> updateMySettings(const Path& root, const DJSystemSettings& settings,
                                                     const std::vector<std::string>& names);
    static std::optional<DJSystemSettings> importMySettings(const Path& root, const DJSystemSettings& base);
    static bool hiddenFolderIsOurs(const Path& root, const Manifest& manifest);

    // ------------------------------------------------------------ shared by the rewriting operations
    // The MyTag part of the manifest, and back.
    static MyTagManifest myTagPart(const Manifest& manifest);
    static void takeMyTagPart(const MyTagManifest& part, Manifest& manifest);
    // The device library the player database is built from.
    static DeviceLibrary library(const Manifest& manifest, const std::string& exportDate);
    // The file-system type name of the volume holding `path` (statfs), lower-cased; empty on failure.
    static std::string fileSystemTypeName(const Path& path);
};

}  // namespace sorvane
