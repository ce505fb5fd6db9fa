#include "link/link_strip_layout.h"

#include <cmath>
#include <set>

namespace sorvane {

namespace {

bool isPlayer(const LinkPeer& p) { return p.id >= 1 && p.id <= 6 && p.deviceType == 1; }

// Only bits 4 and 5 may be set.
bool onlySyncBits(int flags) { return (flags & ~0x30) == 0; }

}  // namespace

std::vector<LinkStrip::Item> LinkStrip::line(const LinkServiceStatus& status, const LinkWidgetLine& order) {
    std::set<int> players;
    bool mixer = false;
    for (const auto& p : status.players) {
        if (isPlayer(p)) players.insert(p.id);
        if (p.id == 33) mixer = true;
    }
    std::vector<Item> out;
    for (int64_t w : order.line(players, mixer))
        out.push_back(w == LinkWidgetLine::mixer ? Item{true, 0} : Item{false, uint8_t(w - 324)});
    return out;
}

int LinkStrip::width(const Item& item, const LinkServiceStatus& status) {
    int m = 0, u = 0;
    for (const auto& p : status.players) {
        if (isPlayer(p)) ++m;
        if (p.deviceType == 2 || p.deviceType == 3) ++u;
    }
    if (item.mixer) return m <= 4 ? 149 : 105;
    if (m <= 4) return m > 0 && u == 0 ? 272 : 230;
    return u == 0 ? 176 : 164;
}

int LinkStrip::gap(double w) {
    if (!std::isfinite(w) || w < 1280) return 0;
    if (w >= 1920) return 50;
    return int(std::floor(w * 50 / 640 - 100));
}

LinkStrip::PlayerLook LinkStrip::playerLook(const std::optional<LinkPlayerStatus>& s, uint8_t ownID) {
    PlayerLook look;
    if (!s) return look;
    using St = PlayerLook::State;
    using Sl = PlayerLook::Slot;
    switch (s->playState) {
    case 3: look = {St::playing, Sl::play}; break;
    case 5: look = {St::paused, Sl::pause}; break;
    case 6: look = {St::paused, Sl::cue}; break;
    case 17: look = {St::paused, Sl::end}; break;
    case 16: look = {St::neutral, Sl::midiHid}; break;
    default: break;
    }
    look.master = s->syncMasterMode == 1 && onlySyncBits(s->syncFlags) && (s->syncFlags & 0x20);
    look.sync = onlySyncBits(s->syncFlags) && (s->syncFlags & 0x10);
    look.otherTrack = s->trackID != 0 && s->sourcePlayer != 0 && s->sourcePlayer != ownID;
    return look;
}

bool LinkStrip::mixerMaster(const LinkServiceStatus& status) {
    auto it = status.status.find(33);
    return it != status.status.end() && (it->second.syncFlags & ~0x10) == 0x20;
}

std::string LinkStrip::payload(int64_t widget) { return std::string(payloadPrefix) + std::to_string(widget); }

std::optional<int64_t> LinkStrip::widgetOf(std::string_view text) {
    if (!text.starts_with(payloadPrefix)) return std::nullopt;
    const std::string_view digits = text.substr(payloadPrefix.size());
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace sorvane
