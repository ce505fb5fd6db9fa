#pragma once
// What the DJ player link publishes about the players it is joined with: the members heard on
// the link and each player's last status frame.
#include <cstdint>
#include <map>
#include <vector>

namespace sorvane {

struct LinkPeer {
    uint8_t id = 0;          // device number: players 1 to 6, the mixer 33
    uint8_t deviceType = 0;  // 1 a player, 2 or 3 other units
    bool operator==(const LinkPeer&) const = default;
};

struct LinkPlayerStatus {
    int playState = 0;  // 3 playing, 5 paused, 6 cued, 17 ended, 16 under MIDI/HID control
    int syncMasterMode = 0;
    int syncFlags = 0;  // bit 4 synced, bit 5 tempo master
    uint32_t trackID = 0;
    uint8_t sourcePlayer = 0;  // the device the loaded track comes from
    bool operator==(const LinkPlayerStatus&) const = default;
};

struct LinkServiceStatus {
    bool joined = false;
    uint8_t ownID = 0;
    std::vector<LinkPeer> players;
    std::map<uint8_t, LinkPlayerStatus> status;
    bool operator==(const LinkServiceStatus&) const = default;
};

}  // namespace sorvane
