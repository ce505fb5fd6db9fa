#include "control/desks/library_navigator.h"

#include <algorithm>

namespace sorvane {

const std::set<std::string>& LibraryNavigator::functions() {
    static const std::set<std::string> names{"Forward", "Back", "RelatedTracks", "SwitchActiveWindow", "PanelForward"};
    return names;
}

std::optional<LibraryNavigator::Panel> LibraryNavigator::panelOfRaw(int raw) {
    if (raw < 0 || raw > 4) return std::nullopt;
    return Panel(raw);
}

std::optional<LibraryNavigator::Panel> LibraryNavigator::panelAfter(std::optional<Panel> panel, bool videoAvailable) {
    if (!panel) return Panel::fx;
    switch (*panel) {
    case Panel::fx: return Panel::sampler;
    case Panel::sampler: return Panel::mixer;
    case Panel::mixer: return Panel::rec;
    case Panel::rec: return videoAvailable ? std::optional(Panel::video) : std::nullopt;
    case Panel::video: return std::nullopt;
    }
    return std::nullopt;
}

LibraryNavigator::Effect LibraryNavigator::browse(int steps, std::optional<int> current, int sourceCount) const {
    Effect e;
    if (focus == Focus::tracks) {
        if (steps != 0) {
            e.kind = Effect::Kind::moveTracks;
            e.steps = steps;
        }
        return e;
    }
    if (sourceCount <= 0) return e;
    const int64_t base = current ? std::clamp<int64_t>(*current, 0, sourceCount - 1) : 0;
    e.kind = Effect::Kind::selectSource;
    e.steps = int(std::clamp<int64_t>(base + steps, 0, sourceCount - 1));
    return e;
}

LibraryNavigator::Effect LibraryNavigator::press(const std::string& name, std::optional<Panel> shown,
                                                 bool videoAvailable, std::optional<Folder> folder) {
    Effect e;
    auto moveFocus = [&](Focus to) {
        focus = to;
        e.kind = Effect::Kind::focus;
        e.focus = to;
    };
    if (name == "Forward" || name == "Back") {
        const bool forward = name == "Forward";
        if (focus == Focus::tracks) moveFocus(Focus::tree);
        else if (forward && folder == Folder::closed) e.kind = Effect::Kind::openFolder;
        else if (!forward && folder == Folder::open) e.kind = Effect::Kind::closeFolder;
        else moveFocus(Focus::tracks);
    } else if (name == "RelatedTracks") {
        focus = Focus::tree;
        e.kind = Effect::Kind::showRelated;
    } else if (name == "SwitchActiveWindow") {
        e.kind = Effect::Kind::toggleBrowseView;
    } else if (name == "PanelForward") {
        e.kind = Effect::Kind::showPanel;
        e.panel = panelAfter(shown, videoAvailable);
    }
    return e;
}

std::optional<std::filesystem::path> LibraryNavigator::trackStep(int steps, const LibraryNavigator& navigator,
                                                                 const std::vector<std::filesystem::path>& order,
                                                                 const std::optional<std::filesystem::path>& selection) {
    if (navigator.focus != Focus::tracks || steps == 0 || order.empty()) return std::nullopt;
    int64_t at = 0;
    if (selection)
        if (auto it = std::find(order.begin(), order.end(), *selection); it != order.end()) at = it - order.begin();
    return order[size_t(std::clamp<int64_t>(at + steps, 0, int64_t(order.size()) - 1))];
}

}  // namespace sorvane
