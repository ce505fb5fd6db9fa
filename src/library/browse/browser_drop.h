#pragma once
// What a drop of locations does on a track list, a playlist row of the sidebar, or a deck.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/browse/browser_source.h"
#include "library/store/playlist_node.h"

namespace sorvane {

// One dropped location: a file, or a link with a scheme (a sampler sequence, for example).
struct DropLocation {
    std::string scheme;  // "file" for files; empty when the text has none
    std::string text;    // the file path, or the whole link

    static DropLocation file(std::string path) { return {"file", std::move(path)}; }
    // A link: its scheme is the text before the first ':' when that is a valid scheme.
    static DropLocation link(std::string url);
    bool isFile() const { return scheme == "file"; }
    bool operator==(const DropLocation&) const = default;
};

struct BrowserDrop {
    struct Action {
        enum class Kind { addToPlaylist, importIntoCollection, nothing };
        Kind kind = Kind::nothing;
        std::string id;                     // addToPlaylist
        std::vector<DropLocation> urls;     // both kinds that carry locations
        std::optional<std::string> before;  // addToPlaylist: the row to insert in front of
        bool operator==(const Action&) const = default;
    };
    struct DeckAction {
        enum class Kind { load, loadSequence, nothing };
        Kind kind = Kind::nothing;
        std::optional<DropLocation> url;  // load
        bool inCollection = false;        // load
        bool operator==(const DeckAction&) const = default;
    };
    using InCollection = std::function<bool(const DropLocation&)>;

    static Action onList(const std::vector<DropLocation>& urls, const BrowserSource& source,
                         std::optional<PlaylistNode::Kind> kind, bool inSourceOrder,
                         const std::optional<std::string>& beforeKey, const InCollection& inCollection);
    static Action onPlaylistRow(const std::vector<DropLocation>& urls, const std::string& id,
                                std::optional<PlaylistNode::Kind> kind);
    static DeckAction onDeck(const std::vector<DropLocation>& urls, const std::string& sequenceScheme,
                             const std::set<std::string>& audioExtensions, const InCollection& inCollection);
};

}  // namespace sorvane
