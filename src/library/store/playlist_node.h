#pragma once
// One node of the playlist tree: a folder, a playlist or a smart playlist.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/rules/smart_playlist.h"
#include "platform/json.h"

namespace sorvane {

struct PlaylistNode {
    enum class Kind { folder, playlist, smart };

    std::string id;
    std::string name;
    Kind kind = Kind::playlist;
    std::vector<std::string> trackIDs;  // list order, repeats allowed
    std::optional<std::vector<PlaylistNode>> children;
    std::optional<SmartPlaylist> smart;
    std::optional<std::string> artwork;
    // A "kind" the file held that names no kind (read as a playlist). It is written back while the
    // node stays a playlist, so a newer file's kind survives our saves. Not part of equality.
    std::optional<Json> unreadKind;

    PlaylistNode() = default;
    // A folder gets an empty child list, other kinds none; a smart node gets the given rules or
    // match-all with no rules; rules given for other kinds are dropped.
    PlaylistNode(std::string name, Kind kind, std::vector<std::string> trackIDs,
                 std::optional<SmartPlaylist> smart, std::string id);

    bool operator==(const PlaylistNode& o) const {
        return id == o.id && name == o.name && kind == o.kind && trackIDs == o.trackIDs &&
               children == o.children && smart == o.smart && artwork == o.artwork;
    }

    static const char* kindText(Kind k);
    static std::optional<Kind> kindFromText(std::string_view text);

    // Depth first in display order, each node before its children. The pointer is valid until the
    // list changes.
    static const PlaylistNode* find(std::string_view id, const std::vector<PlaylistNode>& nodes);
    static PlaylistNode* find(std::string_view id, std::vector<PlaylistNode>& nodes);

    std::vector<std::string> allIDs() const;
    std::vector<std::string> flatTrackIDs() const;
    std::vector<const PlaylistNode*> smartNodes() const;

    // Pure building blocks of the store's tree operations.
    static PlaylistNode inserting(const PlaylistNode& node, const PlaylistNode& newNode,
                                  std::string_view parentID, bool& added);
    static PlaylistNode updating(const PlaylistNode& node, std::string_view id,
                                 const std::function<void(PlaylistNode&)>& change);
    static std::vector<PlaylistNode> removing(std::string_view id, const std::vector<PlaylistNode>& nodes);
    PlaylistNode removingTracks(const std::set<std::string>& ids) const;
};

}  // namespace sorvane
