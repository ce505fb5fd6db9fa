#pragma once
// What the MyTag panel shows for the library's selection: each category with its tags, and for
// each tag whether all, some or none of the selected tracks carry it. Worked out anew each time
// the store or the selection changes; the panel keeps no state of its own.
#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

class LibraryController;

struct MyTagPanelState {
    static constexpr double rowHeight = 18;

    struct Tag {
        std::string id, name;
        bool checked = false;  // every selected track carries it
        bool mixed = false;    // some do: the name is dimmed
        bool enabled = false;  // a selection exists
    };
    struct Category {
        std::string id, name;
        std::vector<Tag> tags;
    };
    int64_t selected = 0;  // selected files, those outside the library included
    std::vector<Category> categories;

    static MyTagPanelState of(const LibraryController& library);
    // A drop at this height within a tag's row lands in its upper half.
    static bool upperHalf(double y) { return y < rowHeight / 2; }
    static std::string dragText(const std::string& tagID);
};

}  // namespace sorvane
