#pragma once
// The player strip's rules, apart from drawing: which boxes it shows in which order, their
// widths, the gap between them, what each player box shows, and the drag payload of a box.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_status.h"
#include "link/link_widget_line.h"

namespace sorvane {

namespace LinkStrip {

inline constexpr int boxHeight = 68;
inline constexpr std::string_view payloadPrefix = "sorvane.linkWidget:";

struct Item {
    bool mixer = false;
    uint8_t player = 0;  // device number, for a player box
    int64_t widget() const { return mixer ? LinkWidgetLine::mixer : 324 + int64_t(player); }
    bool operator==(const Item&) const = default;
};

// The boxes, left to right: players 1 to 6 of device type 1, and the mixer when member 33 is there.
std::vector<Item> line(const LinkServiceStatus& status, const LinkWidgetLine& order);
int width(const Item& item, const LinkServiceStatus& status);
// The gap between boxes for the strip's width in points.
int gap(double stripWidth);

struct PlayerLook {
    enum class State { playing, paused, neutral };
    enum class Slot { none, play, pause, cue, end, midiHid };
    State state = State::neutral;
    Slot slot = Slot::none;
    bool master = false, sync = false;
    bool otherTrack = false;  // the loaded track comes from another device
    bool operator==(const PlayerLook&) const = default;
};
PlayerLook playerLook(const std::optional<LinkPlayerStatus>& status, uint8_t ownID);
bool mixerMaster(const LinkServiceStatus& status);

std::string payload(int64_t widget);
// The widget a dropped text names; none for any other text.
std::optional<int64_t> widgetOf(std::string_view payload);

}  // namespace LinkStrip

}  // namespace sorvane
