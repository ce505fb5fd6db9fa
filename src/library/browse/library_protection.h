#pragma once
// The library protection switch and the tables that say which actions it refuses or ignores.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace sorvane {

class Defaults;

struct LibraryProtection21BB {
    static constexpr const char* key = "LibraryProtection";
    static constexpr bool defaultOn = false;
    enum class Refusal { editOrDelete, importTracks };

    static bool isOn(const Defaults& defaults);
    static std::optional<Refusal> refusal(int64_t command);
    static std::optional<Refusal> refusal(int64_t command, bool on) { return on ? refusal(command) : std::nullopt; }
};

struct LibraryProtection21BO {
    using Refusal = LibraryProtection21BB::Refusal;
    struct Outcome {
        enum class Kind { refused, runs, ignored };
        Kind kind = Kind::runs;
        Refusal refusal = Refusal::editOrDelete;  // refused only
        static Outcome refused(Refusal r) { return {Kind::refused, r}; }
        static Outcome runs() { return {Kind::runs, Refusal::editOrDelete}; }
        static Outcome ignored() { return {Kind::ignored, Refusal::editOrDelete}; }
        bool operator==(const Outcome& o) const { return kind == o.kind && (kind != Kind::refused || refusal == o.refusal); }
    };

    enum class ListMenuItem : int64_t {
        analyzeTrack = -1, reloadTag = -2, addToTagList = -3, removeFromCollection = -4, removeFromTagList = -6,
        resetPlayCount = -7, showInFinder = -8, importToCollection = -9, analyzeMissingData = -10, analyzeKey = -11,
        getInfoFromITunes = -12, showProperty = -13, relocate = -15, removeFromList = -17, autoLoadHotCueOn = -18,
        autoLoadHotCueOff = -19, analysisLockOn = -24, analysisLockOff = -25, loadToDeck1 = -31, addToAutomix = -139,
    };
    static const std::array<ListMenuItem, 20>& allListMenuItems();
    static std::optional<ListMenuItem> listMenuItem(int64_t raw);

    enum class TreeAction : int64_t {
        startEditItem = 0, startEditItemAtPalette = 1, endEditItem = 2, editSmartList = 3, addItem = 4,
        deleteItem = 5, sortItem = 6, moveItem = 7, saveItemAsText = 8, saveItemAsM3U8 = 9, addTrackToList = 10,
        convertToPlaylist = 13, importHistory = 15, deleteHistory = 16, importAsPlaylist = 17, importTrack = 19,
        importTrackToPlaylist = 20, addArtwork = 32, deleteArtwork = 33, updateCollection = 35, importFolder = 43,
        importFolderToPlaylist = 44, assignShortcut = 45, editCriteria = 46, copyList = 48, showInSubPanel = 49,
        selectAsAutomixPlaylist = 50, addItemAndAddTrackToList = 51, loadToSamplerBank = 69,
        analysisCuePersonalTrend = 70,
    };
    static const std::array<TreeAction, 30>& allTreeActions();
    static std::optional<TreeAction> treeAction(int64_t raw);

    enum class Site {
        listDeleteKey, listInlineEdit, listItemDropped, listFilesDropped, listDragSort, treeItemDrop, trackInfoEdit,
        myTagDrop, paletteRename, missingFileEdit, relatedCriteria,
    };
    static constexpr std::array<Site, 11> allSites = {
        Site::listDeleteKey, Site::listInlineEdit, Site::listItemDropped, Site::listFilesDropped,
        Site::listDragSort,  Site::treeItemDrop,   Site::trackInfoEdit,   Site::myTagDrop,
        Site::paletteRename, Site::missingFileEdit, Site::relatedCriteria};

    static const std::set<int64_t>& refusedListResults();
    static const std::set<int64_t>& treeMessagesRunWhileProtected();

    static Outcome listMenu(int64_t result, bool addsToPlaylist, bool on);
    static Outcome listMenu(ListMenuItem item, bool on) { return listMenu(int64_t(item), false, on); }
    static Outcome outcome(Site site, bool on);
    static Outcome tree(TreeAction action, bool on);
    static bool endsEditing(bool turnedOn) { return turnedOn; }
};

struct LibraryProtection21BV {
    using Refusal = LibraryProtection21BB::Refusal;
    enum class Site {
        ratingCell, colourCell, hotCueCell, colourMenu, convertMemoryCues, sortHotCues, addToPalette, paletteMove,
        paletteRemove, deviceImportMySettings, deviceDeleteMySettings, deviceUpdateCollection, deviceAddToShortcut,
        deviceOther, treeShortcut,
    };
    static constexpr std::array<Site, 15> allSites = {
        Site::ratingCell,   Site::colourCell,  Site::hotCueCell,   Site::colourMenu,  Site::convertMemoryCues,
        Site::sortHotCues,  Site::addToPalette, Site::paletteMove, Site::paletteRemove,
        Site::deviceImportMySettings, Site::deviceDeleteMySettings, Site::deviceUpdateCollection,
        Site::deviceAddToShortcut, Site::deviceOther, Site::treeShortcut};
    static const std::map<int64_t, Site>& deviceRootResults();
    static std::optional<Refusal> refusal(Site site, bool on);
};

}  // namespace sorvane
