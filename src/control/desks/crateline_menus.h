#pragma once
// The outside DJ software's track and playlist menus, entry by entry, with the command of this
// system that carries each entry out (none: not carried out here, so not shown).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct CratelineMenus {
    struct Item {
        int64_t commandID = 0;
        std::string name;                    // the outside software's entry
        std::optional<std::string> command;  // ours
        bool operator==(const Item&) const = default;
    };
    static const std::vector<Item>& track();
    static const std::vector<Item>& playlist();
    // The entries that name a command of ours, in the same order.
    static std::vector<Item> wired(const std::vector<Item>& items);
};

}  // namespace sorvane
