#pragma once
// A menu as data: the model decides what a menu holds and what each item does; the views only
// draw the items and run the chosen one. Built afresh each time a menu opens.
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

struct MenuItem {
    enum class Kind { button, check, divider, submenu, section };
    Kind kind = Kind::button;
    std::string key;  // the localisation key; empty where the label is a name shown as it is
    QString label;
    bool enabled = true;
    bool checked = false;  // check items
    std::vector<MenuItem> items;  // submenus
    std::function<void()> run;    // buttons and check items

    static MenuItem button(std::string key, QString label, std::function<void()> run);
    static MenuItem divider() { return {Kind::divider, {}, {}, true, false, {}, {}}; }
    static MenuItem submenu(std::string key, QString label, std::vector<MenuItem> items);
    // A titled divider that opens a group of items.
    static MenuItem section(std::string key, QString label);

    // The first item with this key, depth first; nullptr when there is none.
    static const MenuItem* find(const std::vector<MenuItem>& items, std::string_view key);
    // The keys of the top level, dividers as "-" (tests and the self-check read menus this way).
    static std::vector<std::string> keys(const std::vector<MenuItem>& items);
};

}  // namespace sorvane
