#pragma once
// Where a my tag dropped in a tag column goes.
#include <cstdint>
#include <optional>
#include <string>

#include "library/store/my_tag.h"

namespace sorvane {

struct MyTagDrop {
    // Insert at the top of a category, or directly below a tag.
    struct Below {
        enum class Kind { category, tag };
        Kind kind = Kind::category;
        std::string id;
        static Below category(std::string id) { return {Kind::category, std::move(id)}; }
        static Below tag(std::string id) { return {Kind::tag, std::move(id)}; }
        bool operator==(const Below&) const = default;
    };
    static constexpr int64_t columnLimit = 50;  // most tags a category takes by a move

    // `tag`: the tag under the drop point (none: the category header); `upperHalf`: the drop
    // point lies in the upper half of that tag's row.
    static Below below(const std::optional<std::string>& tag, const MyTagCategory& category, bool upperHalf);
};

}  // namespace sorvane
