#pragma once
// The user's library as one value: tracks with their overrides, the playlist tree, play histories,
// my tags, the palette, the tag list and the related-track data. Every library edit is an operation
// on this value; its owner keeps the live copy on the main thread and saves it through
// LibraryStoreFile. Operations that name something that does not exist change nothing.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/store/history.h"
#include "library/store/my_tag.h"
#include "library/store/my_tag_drop.h"
#include "library/store/playlist_node.h"
#include "library/rules/related_condition.h"
#include "library/store/sampler_track_info.h"
#include "library/store/shared_map.h"
#include "library/store/stored_track.h"
#include "library/store/track_info_draft.h"

namespace sorvane {

class ICUCollator;

// Path key → track identifier; built after loading and kept current by ensureTrack.
using PathIndex = std::unordered_map<std::string, std::string>;

struct LibraryStore {
    static constexpr int64_t currentVersion = 1;

    int64_t version = currentVersion;
    // By identifier; copies of the store share the entries, so an edit of one track of a copy
    // costs what one track costs.
    SharedMap<std::string, StoredTrack> tracks;
    std::vector<PlaylistNode> playlists;
    std::vector<History> histories;
    std::vector<MyTagCategory> myTagCategories = MyTagCategory::defaults();
    std::vector<std::optional<std::string>> palette =
        std::vector<std::optional<std::string>>(12);
    int64_t paletteBank = 0;
    std::vector<std::string> tagList;
    std::vector<std::string> relocateFolders;
    std::optional<std::string> appleMusicLibrary;
    std::vector<RelatedCondition> relatedConditions;
    std::vector<RelatedFolder> relatedFolders;
    std::vector<MatchingPair> matchingPairs;
    bool relatedPresetsMade = false;
    std::map<std::string, SamplerTrackInfo> samplerInfo;

    // Values of the lenient keys that the file held but that could not be read (key → value as
    // read). Until the user edits the field (an edit through this value's operations, or any
    // value other than the default), the save writes the value back as it was, so a file from
    // elsewhere does not lose data by being opened here. Not part of equality.
    std::map<std::string, Json> unreadValues;

    bool operator==(const LibraryStore& o) const;

    // ------------------------------------------------------------ tracks and identity
    // Standardised path (".", ".." and repeated separators removed; links never resolved) in NFC.
    static std::string pathKey(const std::filesystem::path& file);
    static std::string standardizedPath(const std::filesystem::path& file);
    PathIndex pathIndex() const;
    // The track of a file, created when none has its path key. `added` defaults to now.
    std::string ensureTrack(const std::filesystem::path& file, PathIndex& index,
                            std::optional<double> added, bool inCollection);
    std::optional<std::string> trackID(const std::filesystem::path& file) const;
    void relocate(const std::string& trackID, const std::filesystem::path& file);
    bool makeRelatedPresetsOnce(const std::vector<RelatedCondition>& presets);

    // ------------------------------------------------------------ playlist tree
    const PlaylistNode* node(std::string_view id) const;  // valid until the tree changes
    std::vector<std::string> trackIDs(std::string_view nodeID) const;  // without repeats
    std::string add(const PlaylistNode& node, const std::optional<std::string>& parent);
    void update(std::string_view id, const std::function<void(PlaylistNode&)>& change);
    void move(const std::string& id, const std::optional<std::string>& parent,
              std::optional<int64_t> position);
    void deleteNode(const std::string& id);
    void addTracks(const std::vector<std::string>& ids, const std::string& nodeID, bool skipDuplicates);
    bool addingDuplicates(const std::vector<std::string>& ids, const std::string& nodeID) const;
    void removeTracks(const std::set<std::string>& ids, const std::string& nodeID);
    void moveTracks(const std::string& nodeID, const std::set<int64_t>& offsets, int64_t destination);

    // ------------------------------------------------------------ collection and history
    void recordPlay(const std::string& trackID, double at, const TimeZone& zone = TimeZone::current());
    void removeFromCollection(const std::set<std::string>& ids);
    std::optional<std::string> copyHistoryToPlaylist(const std::string& day, const std::string& name);

    // ------------------------------------------------------------ my tags
    void setMyTag(const std::string& tagID, const std::vector<std::string>& trackIDs, bool attached);
    void setMyTag(const std::string& tagID, const std::vector<std::string>& trackIDs, bool attached,
                  bool writeToComments);
    void deleteMyTag(const std::string& tagID);
    void deleteMyTag(const std::string& tagID, const std::vector<std::string>& selected, bool writeToComments);
    void renameMyTag(const std::string& tagID, const std::string& name,
                     const std::vector<std::string>& selected, bool writeToComments);
    std::optional<std::string> myTagName(const std::string& tagID) const;
    void writeMyTagsToComments(const std::vector<std::string>& trackIDs);
    // Writes or erases the tag block of every collection track with tags; the changed tracks'
    // identifiers, sorted.
    std::vector<std::string> writeOrEraseMyTagComments(bool write);
    // Moves a tag by drag and drop; true when it moved.
    bool moveMyTag(const std::string& tagID, const MyTagDrop::Below& below);

    // ------------------------------------------------------------ tag list and palette
    static constexpr int64_t tagListLimit = 100;
    static constexpr int64_t paletteBanks = 3;
    static constexpr int64_t paletteListsPerBank = 4;
    static constexpr int64_t paletteSlotCount = 12;
    struct TagListAdd {
        int64_t added = 0;
        int64_t already = 0;
        int64_t refused = 0;
        bool operator==(const TagListAdd&) const = default;
    };
    TagListAdd addToTagList(const std::vector<std::string>& ids);
    void removeFromTagList(const std::set<std::string>& ids);
    void clearTagList() {
        tagList.clear();
        unreadValues.erase("tagList");
    }
    void moveInTagList(const std::set<int64_t>& from, int64_t to);
    std::optional<std::string> saveTagListAsPlaylist(const std::string& name);
    static std::optional<int64_t> paletteSlot(int64_t bank, int64_t list);
    std::array<int64_t, 4> paletteSlotsShown() const;
    void selectPaletteBank(int64_t bank);
    void movePaletteList(int64_t from, int64_t to);
    std::optional<std::string> palettePlaylist(int64_t slot) const;  // slot 1 to 4 of the bank shown

    // ------------------------------------------------------------ track information
    std::optional<TrackInfoDraft::Problem> saveInfo(const TrackInfoDraft& draft, const TrackInfoDraft& start,
                                                    const std::string& trackID);
    void setArtwork(const std::optional<std::string>& name, const std::vector<std::string>& trackIDs);

    // ------------------------------------------------------------ list edits
    bool renameRefused(const std::string& id, const std::string& name) const;
    void sortItems(const std::string& folderID, const ICUCollator& collator);
    void resetPlayCount(const std::vector<std::string>& ids);
    void setHotCueAutoLoad(const std::vector<std::string>& ids, bool on);
    std::optional<std::string> copyRelatedCondition(const std::string& id, const std::string& copyWord);
    static std::string copyName(const std::string& name, const std::string& copyWord,
                                const std::vector<std::string>& taken);

    // ------------------------------------------------------------ placement and naming
    struct NewItemPlace {
        std::optional<std::string> parent;
        int64_t index = 0;
        bool operator==(const NewItemPlace&) const = default;
    };
    enum class SameNameAction { move, copy, exportItems, importItems };
    static const char* sameNameActionText(SameNameAction a);  // "move", "copy", "export", "import"
    static constexpr int64_t intelligentPlaylistLimit = 128;

    std::optional<NewItemPlace> location(std::string_view id) const;
    NewItemPlace newItemPlace(const std::optional<std::string>& selected) const;
    std::string add(const PlaylistNode& node, const NewItemPlace& place);
    std::optional<std::string> sameNameList(const std::string& name, const std::optional<std::string>& parent,
                                            const std::optional<std::string>& excluding) const;
    bool canMove(const std::string& id, const std::optional<std::string>& into) const;
    // Deletes the same-named node at the destination, then moves. Refused (false, nothing
    // changes) when the move is not allowed or that node holds the moved one.
    bool moveReplacing(const std::string& id, const std::optional<std::string>& into);
    std::optional<std::string> copyHistoryReplacing(const std::string& day, const std::string& name);
    std::string saveAutomixList(const std::vector<std::filesystem::path>& files, const std::string& base);
    static std::vector<std::string> renumberedTrackOrder(const std::vector<std::string>& stored,
                                                         const std::vector<std::string>& shown);
    void renumberTrackOrder(const std::string& id, const std::vector<std::string>& shown);
    int64_t intelligentPlaylistCount() const;
    bool canCreateIntelligentPlaylist() const { return intelligentPlaylistCount() < intelligentPlaylistLimit; }

    // ------------------------------------------------------------ sampler mode (browse/sampler_mode.cpp)
    SamplerTrackMode samplerMode(const std::string& trackID) const;  // normal without an entry
    // Entries are made only for modes other than normal and never removed; a track loaded in a
    // sampler slot is not set back to normal. The identifiers whose mode changed, in given order.
    std::vector<std::string> setSamplerMode(SamplerTrackMode mode, const std::vector<std::string>& trackIDs,
                                            const std::set<std::string>& loadedInSampler);
};

}  // namespace sorvane
