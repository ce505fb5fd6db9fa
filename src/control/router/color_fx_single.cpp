#include "control/router/color_fx_single.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace sorvane {

namespace {

// The units that carry their own row of colour effect buttons.
const std::set<std::string>& ownButtonUnits() {
    static const std::set<std::string> units{"KDC-RX",  "KDC_RX 2IN2OUT", "KDC-RZ",  "KDC-RZX", "KXP-RX2", "KXP-RR",
                                             "KDC-1000", "KDC-800",       "KXP-RX", "KXP-R1",  "KXP-RX3", "KDC-FLX10"};
    return units;
}

std::string cfxName(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(s.begin());
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    for (const char* prefix : {"HALVORN DJ ", "HALVORN "})
        if (s.rfind(prefix, 0) == 0) s.erase(0, std::char_traits<char>::length(prefix));
    return s;
}

std::string selectionKey(ColorFxSingleSetting::Mode mode, const std::string& unit) {
    return std::to_string(int(mode)) + "|" + unit;
}

}  // namespace

bool ColorFxSingleSetting::hasOwnCfxButtons(const std::optional<std::string>& name) {
    return name && !name->empty() && ownButtonUnits().count(cfxName(*name)) != 0;
}

std::string ColorFxSingleSetting::userKey(const std::optional<std::string>& name) {
    return hasOwnCfxButtons(name) ? *name : std::string();
}

std::vector<ColorEffect> ColorFxSingleSetting::userPreset(const std::string& unit,
                                                          const std::vector<ColorEffect>& defaults) const {
    if (auto it = user.find(unit); it != user.end()) {
        const size_t wanted = defaults.size() > 1 ? defaults.size() : 1;
        if (it->second.size() == wanted) return it->second;
    }
    std::vector<ColorEffect> list = defaults.empty() ? std::vector<ColorEffect>{ColorEffect::filter} : defaults;
    if (legacy) list[0] = *legacy;
    return list;
}

std::vector<ColorEffect> ColorFxSingleSetting::buttons(const std::string& unit,
                                                       const std::vector<ColorEffect>& defaults) const {
    return mode == Mode::user ? userPreset(unit, defaults) : defaults;
}

int ColorFxSingleSetting::selectedButton(const std::string& unit, const std::vector<ColorEffect>& defaults) const {
    const auto list = buttons(unit, defaults);
    auto it = selected.find(selectionKey(mode, unit));
    const int stored = it == selected.end() ? 0 : it->second;
    if (list.empty()) return 0;
    return std::clamp(stored, 0, int(list.size()) - 1);
}

ColorEffect ColorFxSingleSetting::playing(const std::string& unit, const std::vector<ColorEffect>& defaults) const {
    const auto list = buttons(unit, defaults);
    const int i = selectedButton(unit, defaults);
    return i >= 0 && size_t(i) < list.size() ? list[size_t(i)] : ColorEffect::filter;
}

void ColorFxSingleSetting::select(int index, const std::string& unit, const std::vector<ColorEffect>& defaults) {
    const auto list = buttons(unit, defaults);
    if (index < 0 || size_t(index) >= list.size()) return;
    selected[selectionKey(mode, unit)] = index;
}

void ColorFxSingleSetting::setUser(ColorEffect effect, int button, const std::string& unit,
                                   const std::vector<ColorEffect>& defaults) {
    auto list = userPreset(unit, defaults);
    if (button < 0 || size_t(button) >= list.size()) return;
    list[size_t(button)] = effect;
    user[unit] = std::move(list);
}

DefaultsDictionary ColorFxSingleSetting::persisted() const {
    DefaultsDictionary users;
    for (const auto& [unit, list] : user) {
        DefaultsArray values;
        for (ColorEffect e : list) values.emplace_back(int64_t(e));
        users[unit] = values;
    }
    DefaultsDictionary chosen;
    for (const auto& [key, index] : selected) chosen[key] = int64_t(index);
    return {{"mode", int64_t(mode)}, {"user", users}, {"selected", chosen}, {"legacy", int64_t(legacy ? int(*legacy) : -1)}};
}

ColorFxSingleSetting ColorFxSingleSetting::fromPersisted(const DefaultsDictionary* stored, std::optional<ColorEffect> legacy) {
    ColorFxSingleSetting s;
    s.legacy = legacy;
    if (!stored) return s;
    if (const int64_t* m = dictionaryEntry<int64_t>(*stored, "mode"); m && *m == 1) s.mode = Mode::user;
    if (const DefaultsDictionary* users = dictionaryEntry<DefaultsDictionary>(*stored, "user")) {
        for (const auto& [unit, value] : *users) {
            const auto* list = std::get_if<DefaultsArray>(&value.v);
            if (!list || list->empty()) continue;
            std::vector<ColorEffect> effects;
            for (const auto& v : *list) {
                const int64_t* raw = std::get_if<int64_t>(&v.v);
                if (!raw || *raw < 0 || *raw >= kColorEffectCount) break;
                effects.push_back(ColorEffect(int(*raw)));
            }
            if (effects.size() == list->size()) s.user[unit] = std::move(effects);
        }
    }
    if (const DefaultsDictionary* chosen = dictionaryEntry<DefaultsDictionary>(*stored, "selected")) {
        for (const auto& [key, value] : *chosen)
            if (const int64_t* i = std::get_if<int64_t>(&value.v); i && *i >= 0 && *i <= 7) s.selected[key] = int(*i);
    }
    if (const int64_t* l = dictionaryEntry<int64_t>(*stored, "legacy"); l && *l >= 0 && *l < kColorEffectCount)
        s.legacy = ColorEffect(int(*l));
    return s;
}

}  // namespace sorvane
