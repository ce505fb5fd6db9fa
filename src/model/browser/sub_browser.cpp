#include "model/browser/sub_browser.h"

#include <algorithm>

#include "library/browse/library_tree_rows.h"
#include "library/store/library_store.h"
#include "platform/strings.h"

namespace sorvane {

std::vector<SubBrowserItem> SubBrowserMenuItems::build(const LibraryStore& store, int64_t trackCount,
                                                       bool hasAppleMusic, bool appleMusicShown) {
    const SubBrowserMenu menu(store.playlists, store.histories, hasAppleMusic);
    std::vector<SubBrowserItem> out;
    out.push_back({SubBrowserItem::Kind::item, L("browser.collection", {trackCount}), BrowserSource::collection()});
    out.push_back({SubBrowserItem::Kind::section, L("browser.playlists"), {}});
    for (const auto& p : menu.playlists) {
        const size_t depth = size_t(std::clamp<int64_t>(p.depth, 0, 64));
        out.push_back({SubBrowserItem::Kind::item, std::string(depth * 4, ' ') + p.name, BrowserSource::playlist(p.id)});
    }
    if (!menu.histories.empty()) {
        out.push_back({SubBrowserItem::Kind::section, L("browser.histories"), {}});
        for (const auto& d : menu.histories)
            out.push_back({SubBrowserItem::Kind::item, d.name, BrowserSource::history(d.day)});
    }
    if (menu.hasAppleMusic && appleMusicShown)
        out.push_back({SubBrowserItem::Kind::item, L("browser.itunes"), BrowserSource::appleAll()});
    return out;
}

std::string SubBrowserMenuItems::title(const BrowserSource& source, const LibraryStore& store, int64_t trackCount) {
    const auto t = SubBrowserMenu::title(source, [&store](const std::string& id) -> std::optional<std::string> {
        if (const PlaylistNode* node = store.node(id)) return node->name;
        return std::nullopt;
    });
    switch (t.kind) {
        case SubBrowserMenu::Title::Kind::playlist:
        case SubBrowserMenu::Title::Kind::history: return t.text;
        case SubBrowserMenu::Title::Kind::appleMusic: return L("browser.itunes");
        case SubBrowserMenu::Title::Kind::collection: break;
    }
    return L("browser.collection", {trackCount});
}

}  // namespace sorvane
