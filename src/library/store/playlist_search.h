#pragma once
// Searching the playlist tree by words.
#include <string>
#include <vector>

#include "library/store/playlist_node.h"

namespace sorvane {

struct PlaylistSearch {
    // White-space separated words, folded for case and width (diacritics kept).
    static std::vector<std::string> words(const std::string& text);
    static bool isActive(const std::string& text) { return !words(text).empty(); }
    // Nodes whose name holds every word, taken whole; a node that does not match gives way to its
    // matching descendants. No words: the list unchanged.
    static std::vector<PlaylistNode> matches(const std::string& text, const std::vector<PlaylistNode>& nodes);
};

}  // namespace sorvane
