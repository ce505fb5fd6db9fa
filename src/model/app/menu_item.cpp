#include "model/app/menu_item.h"

namespace sorvane {

MenuItem MenuItem::button(std::string key, QString label, std::function<void()> run) {
    MenuItem m;
    m.key = std::move(key);
    m.label = std::move(label);
    m.run = std::move(run);
    return m;
}

MenuItem MenuItem::submenu(std::string key, QString label, std::vector<MenuItem> items) {
    MenuItem m;
    m.kind = Kind::submenu;
    m.key = std::move(key);
    m.label = std::move(label);
    m.items = std::move(items);
    return m;
}

MenuItem MenuItem::section(std::string key, QString label) {
    MenuItem m;
    m.kind = Kind::section;
    m.key = std::move(key);
    m.label = std::move(label);
    m.enabled = false;
    return m;
}

const MenuItem* MenuItem::find(const std::vector<MenuItem>& items, std::string_view key) {
    for (const auto& i : items) {
        if (i.kind != Kind::divider && i.key == key) return &i;
        if (const MenuItem* inner = find(i.items, key)) return inner;
    }
    return nullptr;
}

std::vector<std::string> MenuItem::keys(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.kind == Kind::divider ? std::string("-") : i.key);
    return out;
}

}  // namespace sorvane
