#include "model/browser/my_tag_panel.h"

#include <algorithm>
#include <map>

#include "model/library/library_controller.h"

namespace sorvane {

MyTagPanelState MyTagPanelState::of(const LibraryController& library) {
    MyTagPanelState s;
    const auto& selection = library.selectedURLs();
    s.selected = int64_t(selection.size());
    std::map<std::string, int64_t> carried;
    for (const auto& url : selection) {
        if (const StoredTrack* t = library.stored(url))
            for (const auto& tag : t->myTags) ++carried[tag];
    }
    for (const auto& c : library.store().myTagCategories) {
        Category category{c.id, c.name, {}};
        for (const auto& t : c.tags) {
            Tag tag{t.id, t.name};
            const auto it = carried.find(t.id);
            const int64_t n = it == carried.end() ? 0 : it->second;
            tag.enabled = s.selected > 0;
            tag.checked = s.selected > 0 && n == s.selected;
            tag.mixed = n > 0 && n < s.selected;
            category.tags.push_back(std::move(tag));
        }
        s.categories.push_back(std::move(category));
    }
    return s;
}

std::string MyTagPanelState::dragText(const std::string& tagID) { return LibraryController::myTagDragPrefix + tagID; }

}  // namespace sorvane
