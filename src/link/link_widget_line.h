#pragma once
// The order of the player strip's boxes: a stored position for each of the six players and the
// mixer, the rule that turns positions into the line shown, and the rule that moves one box onto
// another. Positions are kept in the user defaults ("link.strip." + setting key).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace sorvane {

class Defaults;

struct LinkWidgetLine {
    static constexpr int64_t firstPlayer = 325;  // player n is 324 + n
    static constexpr int64_t mixer = 331;
    static constexpr const char* mixerAutoKey = "WidgetMixerPosAuto";

    struct Saved {
        std::string key;
        std::variant<int64_t, bool> value;
        bool operator==(const Saved&) const = default;
    };

    std::map<int64_t, int64_t> positions;
    bool mixerAuto = true;
    bool operator==(const LinkWidgetLine&) const = default;

    // From look-ups of the setting keys; absent answers give the defaults.
    LinkWidgetLine(const std::function<std::optional<int64_t>(const std::string&)>& integer,
                   const std::function<std::optional<bool>(const std::string&)>& flag);
    LinkWidgetLine(std::map<int64_t, int64_t> positions, bool mixerAuto);
    static LinkWidgetLine cratelineDefault();
    static LinkWidgetLine load(const Defaults& defaults);
    static void store(Defaults& defaults, const Saved& saved);

    static std::optional<std::string> settingKey(int64_t widget);
    static std::string defaultsKey(const std::string& settingKey) { return "link.strip." + settingKey; }

    // The widgets shown, left to right, for the players present and whether the mixer is wanted.
    std::vector<int64_t> line(const std::set<int>& players, bool withMixer) const;
    // Moves `moved` onto `target`'s place in `shownLine`; false, changing nothing, when either is
    // not in it. Every changed setting goes to `save`.
    bool changeWidgetPosition(int64_t moved, int64_t target, const std::vector<int64_t>& shownLine,
                              const std::function<void(const Saved&)>& save);

private:
    int64_t position(int64_t widget) const;
};

}  // namespace sorvane
