#include "library/store/playlist_node.h"

namespace sorvane {

PlaylistNode::PlaylistNode(std::string name_, Kind kind_, std::vector<std::string> trackIDs_,
                           std::optional<SmartPlaylist> smart_, std::string id_)
    : id(std::move(id_)), name(std::move(name_)), kind(kind_), trackIDs(std::move(trackIDs_)) {
    if (kind == Kind::folder) children = std::vector<PlaylistNode>{};
    if (kind == Kind::smart) smart = smart_ ? std::move(*smart_) : SmartPlaylist{};
}

const char* PlaylistNode::kindText(Kind k) {
    switch (k) {
        case Kind::folder: return "folder";
        case Kind::playlist: return "playlist";
        case Kind::smart: return "smart";
    }
    return "playlist";
}

std::optional<PlaylistNode::Kind> PlaylistNode::kindFromText(std::string_view text) {
    if (text == "folder") return Kind::folder;
    if (text == "playlist") return Kind::playlist;
    if (text == "smart") return Kind::smart;
    return std::nullopt;
}

const PlaylistNode* PlaylistNode::find(std::string_view id, const std::vector<PlaylistNode>& nodes) {
    for (const auto& n : nodes) {
        if (n.id == id) return &n;
        if (n.children) {
            if (const auto* hit = find(id, *n.children)) return hit;
        }
    }
    return nullptr;
}

PlaylistNode* PlaylistNode::find(std::string_view id, std::vector<PlaylistNode>& nodes) {
    return const_cast<PlaylistNode*>(find(id, static_cast<const std::vector<PlaylistNode>&>(nodes)));
}

std::vector<std::string> PlaylistNode::allIDs() const {
    std::vector<std::string> out{id};
    if (children) {
        for (const auto& c : *children) {
            auto sub = c.allIDs();
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    return out;
}

std::vector<std::string> PlaylistNode::flatTrackIDs() const {
    if (kind != Kind::folder) return trackIDs;
    std::vector<std::string> out;
    if (children) {
        for (const auto& c : *children) {
            auto sub = c.flatTrackIDs();
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    return out;
}

std::vector<const PlaylistNode*> PlaylistNode::smartNodes() const {
    std::vector<const PlaylistNode*> out;
    if (kind == Kind::smart) out.push_back(this);
    if (children) {
        for (const auto& c : *children) {
            auto sub = c.smartNodes();
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    return out;
}

PlaylistNode PlaylistNode::inserting(const PlaylistNode& node, const PlaylistNode& newNode,
                                     std::string_view parentID, bool& added) {
    PlaylistNode copy = node;
    if (node.id == parentID && node.kind == Kind::folder) {
        if (!copy.children) copy.children = std::vector<PlaylistNode>{};
        copy.children->push_back(newNode);
        added = true;
        return copy;
    }
    if (copy.children) {
        for (auto& c : *copy.children) c = inserting(c, newNode, parentID, added);
    }
    return copy;
}

PlaylistNode PlaylistNode::updating(const PlaylistNode& node, std::string_view id,
                                    const std::function<void(PlaylistNode&)>& change) {
    PlaylistNode copy = node;
    if (node.id == id) {
        change(copy);
        return copy;
    }
    if (copy.children) {
        for (auto& c : *copy.children) c = updating(c, id, change);
    }
    return copy;
}

std::vector<PlaylistNode> PlaylistNode::removing(std::string_view id, const std::vector<PlaylistNode>& nodes) {
    std::vector<PlaylistNode> out;
    out.reserve(nodes.size());
    for (const auto& n : nodes) {
        if (n.id == id) continue;
        PlaylistNode copy = n;
        if (copy.children) copy.children = removing(id, *copy.children);
        out.push_back(std::move(copy));
    }
    return out;
}

PlaylistNode PlaylistNode::removingTracks(const std::set<std::string>& ids) const {
    PlaylistNode copy = *this;
    std::erase_if(copy.trackIDs, [&](const std::string& t) { return ids.count(t) != 0; });
    if (copy.children) {
        for (auto& c : *copy.children) c = c.removingTracks(ids);
    }
    return copy;
}

}  // namespace sorvane
