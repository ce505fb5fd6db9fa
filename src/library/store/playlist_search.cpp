#include "library/store/playlist_search.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/unicode.h"

namespace sorvane {

namespace {

void collect(const std::vector<std::string>& words, const std::vector<PlaylistNode>& nodes,
             std::vector<PlaylistNode>& out) {
    for (const auto& n : nodes) {
        const std::string name = foldCaseAndWidth(n.name);
        bool all = true;
        for (const auto& w : words) {
            if (name.find(w) == std::string::npos) {
                all = false;
                break;
            }
        }
        if (all) out.push_back(n);
        else if (n.children) collect(words, *n.children, out);
    }
}

}  // namespace

std::vector<std::string> PlaylistSearch::words(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    int32_t i = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!current.empty()) out.push_back(foldCaseAndWidth(current));
            current.clear();
        } else {
            current.append(text, size_t(start), size_t(i - start));
        }
    }
    if (!current.empty()) out.push_back(foldCaseAndWidth(current));
    return out;
}

std::vector<PlaylistNode> PlaylistSearch::matches(const std::string& text, const std::vector<PlaylistNode>& nodes) {
    const auto w = words(text);
    if (w.empty()) return nodes;
    std::vector<PlaylistNode> out;
    collect(w, nodes, out);
    return out;
}

}  // namespace sorvane
