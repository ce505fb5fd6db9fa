#pragma once
// The status line of a track list, the played-track marks and the sidebar's open folders.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "library/browse/browser_listing.h"
#include "library/browse/library_tree_rows.h"
#include "library/browse/track_file_info.h"
#include "library/browse/track_record.h"

namespace sorvane {

class Defaults;

struct BrowserStatusText {
    struct Words {
        std::string tracks = "Tracks";
        std::string list = "List";
        std::string lists = "Lists";
        std::string selected = "Selected";
        std::string minutes = "minutes";
        std::string hours = "hours";
        TrackColumnText::SizeUnits size;
        std::string locale = "en_US";
        bool operator==(const Words&) const = default;
    };
    static std::string tracks(int64_t count, int64_t seconds, uint64_t bytes, bool selected, const Words& words);
    static std::string lists(int64_t count, uint64_t bytes, const Words& words);
};

struct BrowserStatusLine {
    enum class ListKind { playlist, folder, other };

    std::string text;
    bool operator==(const BrowserStatusLine&) const = default;

    // Whole seconds: each row's duration held to 0…65535 and rounded down.
    static int64_t seconds(const std::vector<TrackRecord>& rows);
    static uint64_t bytes(const std::vector<TrackRecord>& rows);
    // The same over records held elsewhere (a list's shared records).
    static int64_t seconds(const std::vector<const TrackRecord*>& rows);
    static uint64_t bytes(const std::vector<const TrackRecord*>& rows);

    void listShown(ListKind kind, const std::vector<TrackRecord>& rows, const BrowserStatusText::Words& words);
    void listShown(ListKind kind, const std::vector<const TrackRecord*>& rows, const BrowserStatusText::Words& words);
    void folderCounted(const BrowserFolderCount::Result& result, const BrowserStatusText::Words& words);
    void selectionChanged(const std::vector<TrackRecord>& rows, const BrowserStatusText::Words& words);
    void selectionChanged(const std::vector<const TrackRecord*>& rows, const BrowserStatusText::Words& words);
};

struct PlayedTrackMarks {
    static constexpr const char* playedKey = "sorvane.browser.playedTracks";
    static constexpr const char* optionKey = "PlayedTrackOption";
    static constexpr bool cratelineDefault = true;

    std::set<std::string> played;
    bool colouring = cratelineDefault;

    bool operator==(const PlayedTrackMarks&) const = default;
    void historyAdded(const std::string& id) { played.insert(id); }
    void reset() {
        played.clear();
        colouring = cratelineDefault;
    }
    bool isColoured(const std::string& id) const { return colouring && played.contains(id); }
    static PlayedTrackMarks load(const Defaults& defaults);
    void save(Defaults& defaults) const;
};

struct TreeOpenStateStore {
    static constexpr const char* key = "sorvane.browser.treeOpen";
    static void save(const TreeFolders& folders, Defaults& defaults);
    static TreeFolders load(const Defaults& defaults);
};

}  // namespace sorvane
