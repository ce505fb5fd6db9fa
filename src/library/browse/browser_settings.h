#pragma once
// The library side's small settings: played-time threshold, preview cue, relocation folders, media
// browser roots, beat-count display pair and the browser's text size.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/deck_display_math.h"
#include "library/browse/library_tree_rows.h"
#include "platform/json_fwd.h"

namespace sorvane {

class Defaults;

struct PlaybackTimeSetting {
    static constexpr const char* key = "playedTime";
    static constexpr int64_t cratelineDefault = 60;
    static constexpr int64_t rangeMin = 1, rangeMax = 60;
    static int64_t seconds(std::optional<int64_t> stored) {
        return stored && *stored >= rangeMin && *stored <= rangeMax ? *stored : cratelineDefault;
    }
    static int64_t load(const Defaults& defaults);  // an integer under the key, else the default
};

struct PreviewCueSetting {
    static constexpr const char* key = "showPreviewCue";
    static constexpr bool cratelineDefault = true;
};

struct AutoRelocateFolderChoice {
    bool music = true;
    bool movies = true;
    bool desktop = true;
    bool userFolders = false;

    struct Keys {
        static constexpr const char* music = "AutoRelocateSelectMusicFolder";
        static constexpr const char* movies = "AutoRelocateSelectMovieFolder";
        static constexpr const char* desktop = "AutoRelocateSelectDesktopFolder";
        static constexpr const char* userFolders = "AutoRelocateSelectUserFolder";
    };
    static AutoRelocateFolderChoice cratelineDefault() { return {}; }

    bool operator==(const AutoRelocateFolderChoice&) const = default;

    static AutoRelocateFolderChoice initial(bool hasSavedSearchFolders) {
        return hasSavedSearchFolders ? AutoRelocateFolderChoice{true, true, true, true} : cratelineDefault();
    }
    // The first use (no user-folder key yet) writes the initial choice.
    static AutoRelocateFolderChoice load(Defaults& defaults, bool hasSavedSearchFolders);
    void save(Defaults& defaults) const;
    std::vector<std::filesystem::path> searchFolders(const std::vector<std::filesystem::path>& saved) const {
        return userFolders ? saved : std::vector<std::filesystem::path>{};
    }
    std::vector<std::filesystem::path> standardFolders(const std::optional<std::filesystem::path>& musicFolder,
                                                       const std::optional<std::filesystem::path>& moviesFolder,
                                                       const std::optional<std::filesystem::path>& desktopFolder) const;

    // All four keys are required.
    static std::optional<AutoRelocateFolderChoice> fromJson(const Json& value);
    Json toJson() const;
};

struct MediaBrowserVisibility {
    bool iTunes = true;
    bool cratelineXML = false;
    bool relatedTracks = true;
    bool trackSuggestion = true;
    bool explorer = true;

    struct Keys {
        static constexpr const char* iTunes = "showItune";
        static constexpr const char* cratelineXML = "showClXml";
        static constexpr const char* relatedTracks = "showAdvancedRelatedTracks";
        static constexpr const char* trackSuggestion = "showTrackSuggestion";
        static constexpr const char* explorer = "showExplore";
    };
    static MediaBrowserVisibility cratelineDefault() { return {}; }

    bool operator==(const MediaBrowserVisibility&) const = default;
    // A missing "showClXml" is written as whether an XML file is set.
    static MediaBrowserVisibility load(Defaults& defaults, bool hasCratelineXML);
    void save(Defaults& defaults) const;
    LibraryTree::Inputs applied(LibraryTree::Inputs inputs) const;
};

struct BeatCountDisplaySetting {
    static constexpr const char* modeKey = "BeatCountDisplayMode";
    static constexpr const char* styleKey = "BeatCountDisplayStyle";
    static constexpr std::pair<int64_t, int64_t> cratelineDefault = {0, 0};
    using Mode = DeckDisplayMath::BeatCountMode;

    static Mode display(int64_t mode, int64_t style);
    static std::pair<int64_t, int64_t> stored(Mode after, std::pair<int64_t, int64_t> from);
    static int64_t countdownType(int64_t mode, int64_t style);
};

struct BrowserTextSetting {
    int64_t fontSizeID = 1;
    bool bold = false;
    int64_t lineSpaceID = 0;

    struct Keys {
        static constexpr const char* fontSize = "sourceFontSize";
        static constexpr const char* fontStyle = "sourceFontStyle";
        static constexpr const char* lineSpace = "lineSpaceSize";
    };
    static constexpr int64_t positionsMin = 0, positionsMax = 7;
    static BrowserTextSetting cratelineDefault() { return {}; }

    bool operator==(const BrowserTextSetting&) const = default;

    static BrowserTextSetting load(const Defaults& defaults);
    void save(Defaults& defaults) const;

    static double fontHeightOf(int64_t id);
    static int64_t lineSpacePixelsOf(int64_t id);
    static int64_t fontSizeIDAt(int64_t position);
    static int64_t fontSizePositionOf(int64_t id);
    static int64_t lineSpaceIDAt(int64_t position);
    static int64_t lineSpacePositionOf(int64_t id);

    double fontHeight() const { return fontHeightOf(fontSizeID); }
    int64_t lineSpacePixels() const { return lineSpacePixelsOf(lineSpaceID); }
    int64_t rowHeight() const;
    int64_t fontSizePosition() const { return fontSizePositionOf(fontSizeID); }
    void setFontSizePosition(int64_t position) { fontSizeID = fontSizeIDAt(position); }
    int64_t lineSpacePosition() const { return lineSpacePositionOf(lineSpaceID); }
    void setLineSpacePosition(int64_t position) { lineSpaceID = lineSpaceIDAt(position); }
};

}  // namespace sorvane
