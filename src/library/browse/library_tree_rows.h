#pragma once
// The sidebar's tree of browser sources, its history and Apple Music nodes, the recordings branch,
// the sub-browser's flat menu, and the questions the sidebar and the browse walk ask of the tree.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/interchange/apple_music_library.h"
#include "library/browse/browser_source.h"
#include "library/interchange/crateline_library.h"
#include "library/store/history.h"
#include "library/store/playlist_node.h"

namespace sorvane {

struct LibraryTreeRow {
    BrowserSource source;
    bool isFolder = false;
    std::vector<LibraryTreeRow> children;

    LibraryTreeRow() = default;
    LibraryTreeRow(BrowserSource source, bool isFolder, std::vector<LibraryTreeRow> children)
        : source(std::move(source)), isFolder(isFolder), children(std::move(children)) {}
    std::string id() const { return source.rowID(); }
    bool operator==(const LibraryTreeRow&) const = default;
};

struct TreeFolders {
    std::set<std::string> open;

    bool isOpen(const std::string& id) const { return open.contains(id); }
    void set(const std::string& id, bool isOpen) {
        if (isOpen) {
            open.insert(id);
        } else {
            open.erase(id);
        }
    }
    bool operator==(const TreeFolders&) const = default;
};

struct HistoryTree {
    std::string id;  // "y" + year, "m" + month, "d" + day
    std::string name;
    std::optional<std::string> day;
    int64_t count = 0;
    std::optional<std::vector<HistoryTree>> children;

    bool operator==(const HistoryTree&) const = default;
    static std::vector<HistoryTree> build(const std::vector<History>& histories);
};

struct AppleTree {
    std::string id;
    std::string name;
    bool isFolder = false;
    std::optional<std::vector<AppleTree>> children;

    bool operator==(const AppleTree&) const = default;
    static std::vector<AppleTree> build(const AppleMusicLibrary& library, const std::optional<std::string>& parent);
};

struct RecordingEntry {
    std::filesystem::path url;
    std::string title;
    std::string artist;
    std::string album;
    double date = 0;  // seconds since 2001-01-01 UTC: creation, else modification, else the distant past

    bool operator==(const RecordingEntry&) const = default;
};

struct RecordingsTree {
    static constexpr const char* rootKey = "rec";
    static std::string artistKey(const std::string& artist) { return "rec:a:" + artist; }
    static std::string albumKey(const std::string& artist, const std::string& album) {
        return "rec:b:" + artist + '\x01' + album;
    }

    struct Tags {
        std::string title, artist, album;
    };
    using InfoReader = std::function<Tags(const std::filesystem::path&)>;
    // The WAV files directly in the folder, hidden ones skipped, in listing order.
    static std::vector<RecordingEntry> scan(const std::filesystem::path& folder, const InfoReader& info);
    static LibraryTreeRow row(const std::vector<RecordingEntry>& entries);
    // Newest first; absent for a key that is not a recordings key.
    static std::optional<std::vector<std::filesystem::path>> files(const std::string& key,
                                                                   const std::vector<RecordingEntry>& entries);
    static std::optional<std::string> name(const std::string& key);
};

struct LibraryTree {
    struct Inputs {
        std::vector<PlaylistNode> playlists;
        std::vector<History> histories;
        std::map<BrowserSource::CategoryKind, std::vector<std::string>> categories;
        bool hasMissing = false;
        std::shared_ptr<const AppleMusicLibrary> apple;  // shared with the library that read it
        std::optional<std::vector<std::shared_ptr<CratelineLibrary::Playlist>>> crateline;
        std::optional<std::vector<RecordingEntry>> recordings;
        bool related = true;
        bool folder = true;
        bool playlistsAllTracks = true;  // the "showPlaylistAllTracks" choice
    };
    using IsOpen = std::function<bool(const std::string&)>;

    static std::vector<LibraryTreeRow> roots(const Inputs& inputs);
    static std::vector<LibraryTreeRow> visible(const std::vector<LibraryTreeRow>& roots, const IsOpen& isOpen);
    static std::optional<std::vector<LibraryTreeRow>> path(const BrowserSource& source,
                                                          const std::vector<LibraryTreeRow>& roots);
    static std::optional<LibraryTreeRow> row(const BrowserSource& source, const std::vector<LibraryTreeRow>& roots);
    static std::optional<std::pair<std::string, bool>> folderUnderCursor(const BrowserSource& source,
                                                                         const std::vector<LibraryTreeRow>& roots,
                                                                         const IsOpen& isOpen);
    static std::optional<size_t> cursor(const BrowserSource& source, const std::vector<LibraryTreeRow>& roots,
                                        const IsOpen& isOpen);
};

struct SubBrowserMenu {
    struct Playlist {
        std::string id;
        std::string name;
        int64_t depth = 0;
        bool operator==(const Playlist&) const = default;
    };
    struct Day {
        std::string day;
        std::string name;
        bool operator==(const Day&) const = default;
    };
    struct Title {
        enum class Kind { playlist, history, collection, appleMusic };
        Kind kind = Kind::collection;
        std::string text;  // playlist: its name; history: its label
        bool operator==(const Title&) const = default;
    };

    std::vector<Playlist> playlists;
    std::vector<Day> histories;
    bool hasAppleMusic = false;

    SubBrowserMenu(const std::vector<PlaylistNode>& playlists, const std::vector<History>& histories,
                   bool hasAppleMusic);
    bool operator==(const SubBrowserMenu&) const = default;

    using NameLookup = std::function<std::optional<std::string>(const std::string& id)>;
    static Title title(const BrowserSource& source, const NameLookup& playlistName);
};

}  // namespace sorvane
