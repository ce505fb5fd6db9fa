#include "link/link_widget_line.h"

#include <algorithm>

#include "platform/defaults.h"

namespace sorvane {

LinkWidgetLine::LinkWidgetLine(const std::function<std::optional<int64_t>(const std::string&)>& integer,
                               const std::function<std::optional<bool>(const std::string&)>& flag) {
    for (int n = 1; n <= 6; ++n) positions[324 + n] = integer(*settingKey(324 + n)).value_or(n - 1);
    positions[mixer] = integer(*settingKey(mixer)).value_or(0);
    mixerAuto = flag(mixerAutoKey).value_or(true);
}

LinkWidgetLine::LinkWidgetLine(std::map<int64_t, int64_t> p, bool automatic)
    : positions(std::move(p)), mixerAuto(automatic) {}

LinkWidgetLine LinkWidgetLine::cratelineDefault() {
    return LinkWidgetLine([](const std::string&) { return std::optional<int64_t>(); },
                          [](const std::string&) { return std::optional<bool>(); });
}

LinkWidgetLine LinkWidgetLine::load(const Defaults& d) {
    return LinkWidgetLine([&](const std::string& key) { return d.intValue(defaultsKey(key)); },
                          [&](const std::string& key) { return d.boolValue(defaultsKey(key)); });
}

void LinkWidgetLine::store(Defaults& d, const Saved& saved) {
    if (const int64_t* v = std::get_if<int64_t>(&saved.value)) d.set(defaultsKey(saved.key), *v);
    else d.set(defaultsKey(saved.key), std::get<bool>(saved.value));
}

std::optional<std::string> LinkWidgetLine::settingKey(int64_t widget) {
    if (widget >= firstPlayer && widget <= firstPlayer + 5) return "WidgetLinkPlayer" + std::to_string(widget - 324);
    if (widget == mixer) return std::string("WidgetLinkMixer");
    return std::nullopt;
}

int64_t LinkWidgetLine::position(int64_t widget) const {
    auto it = positions.find(widget);
    return it == positions.end() ? 0 : it->second;
}

std::vector<int64_t> LinkWidgetLine::line(const std::set<int>& players, bool withMixer) const {
    std::vector<int64_t> out;
    for (int64_t p = 0; p <= 5; ++p)
        for (int n = 1; n <= 6; ++n)
            if (players.count(n) && position(324 + n) == p) out.push_back(324 + n);
    if (!withMixer) return out;
    size_t k = out.size();
    if (mixerAuto) {
        const auto c = size_t(std::count_if(players.begin(), players.end(), [](int n) { return n >= 1 && n <= 6; }));
        k = (c + 1) / 2;
    } else {
        const int64_t q = position(mixer);
        for (size_t i = 0; i < out.size(); ++i)
            if (position(out[i]) >= q) {
                k = i;
                break;
            }
    }
    out.insert(out.begin() + long(std::min(k, out.size())), mixer);
    return out;
}

bool LinkWidgetLine::changeWidgetPosition(int64_t moved, int64_t target, const std::vector<int64_t>& L,
                                          const std::function<void(const Saved&)>& save) {
    auto at = [&](int64_t w) { return std::find(L.begin(), L.end(), w); };
    if (at(moved) == L.end() || at(target) == L.end()) return false;
    std::vector<int64_t> shifted;
    if (moved == mixer || target == mixer) {
        mixerAuto = false;
        save({mixerAutoKey, false});
        const long m = long(at(mixer) - L.begin());
        const int64_t P = moved == mixer ? target : moved;
        const long p = long(at(P) - L.begin());
        if (m - p == 1 || p - m == 1) {
            positions[mixer] = position(P) + (m < p ? 1 : 0);
        } else if (p < m) {
            for (long i = p + 1; i < m; ++i) {
                positions[L[size_t(i)]] = position(L[size_t(i)]) - 1;
                shifted.push_back(L[size_t(i)]);
            }
            positions[mixer] = p;
            positions[P] = m - 1;
        } else {
            for (long i = m + 1; i < p; ++i) {
                positions[L[size_t(i)]] = position(L[size_t(i)]) + 1;
                shifted.push_back(L[size_t(i)]);
            }
            positions[mixer] = p;
            positions[P] = m;
        }
    } else {
        const int64_t a = position(moved), b = position(target);
        positions[moved] = b;
        positions[target] = a;
    }
    for (int64_t w : {moved, target})
        if (auto key = settingKey(w)) save({*key, position(w)});
    for (int64_t w : shifted)
        if (auto key = settingKey(w)) save({*key, position(w)});
    return true;
}

}  // namespace sorvane
