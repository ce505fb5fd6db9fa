#pragma once
// Where the browser's focus is (the library tree or the track list), the panel cycle, and the
// navigation the controllers' and the keyboard's browse functions mean. Pure values; main thread.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvane {

struct LibraryNavigator {
    enum class Focus { tree, tracks };
    enum class Panel { fx = 0, sampler = 1, mixer = 2, rec = 3, video = 4 };
    enum class Folder { closed, open };
    struct Effect {
        enum class Kind { selectSource, moveTracks, showPanel, focus, showRelated, toggleBrowseView, openFolder,
                          closeFolder, none };
        Kind kind = Kind::none;
        int steps = 0;               // selectSource (the row), moveTracks
        std::optional<Panel> panel;  // showPanel; none hides the panels
        Focus focus = Focus::tracks;  // focus
        bool operator==(const Effect&) const = default;
    };

    Focus focus = Focus::tracks;
    bool operator==(const LibraryNavigator&) const = default;

    // The names `press` knows.
    static const std::set<std::string>& functions();
    static std::optional<Panel> panelOfRaw(int raw);
    // none, fx, sampler, mixer, rec, (video), none.
    static std::optional<Panel> panelAfter(std::optional<Panel> panel, bool videoAvailable);
    // A browse step: rows of the track list, or the tree row to select (clamped, never wrapping).
    Effect browse(int steps, std::optional<int> current, int sourceCount) const;
    // A press of one of `functions`; may move the focus.
    Effect press(const std::string& name, std::optional<Panel> shown, bool videoAvailable,
                 std::optional<Folder> folder);
    // The track to select after a step of the track list; none when nothing changes.
    static std::optional<std::filesystem::path> trackStep(int steps, const LibraryNavigator& navigator,
                                                          const std::vector<std::filesystem::path>& order,
                                                          const std::optional<std::filesystem::path>& selection);
};

}  // namespace sorvane
