#include "audio/output/device_rules.h"

#include <cctype>
#include <string_view>

namespace sorvane::DeviceRules {

namespace {
struct Row {
    const char* name;
    MixerMode mode;
};
constexpr MixerMode I = MixerMode::fixedInternal, E = MixerMode::fixedExternal, S = MixerMode::selectable;
constexpr Row kDevices[] = {
    {"KDC-SR", I},      {"KDC-SB2", I},      {"KDC-SB", I},       {"KDC-SX", I},        {"KDC-SX2", I},
    {"KDC-ERGO", I},    {"KDC-WEGA4", I},    {"KDC-WEGA3", I},    {"KDC-WEGA2", I},     {"KDC-WEGA", I},
    {"KDC-SZ", E},      {"KDC-RX", I},       {"KDC_RX", I},       {"KDC-RZ", I},        {"KDC-RZX", I},
    {"KDC-RB", I},      {"KDC-RR", I},       {"KDC-1000", I},     {"KDC-800", I},       {"KDC-FLX10", I},
    {"KDC-FLX6", I},    {"KDC-FLX4", I},     {"KDC-FLX2", I},     {"KDC-400", I},       {"KDC-200", I},
    {"KDC-REV7", E},    {"KDC-REV5", I},     {"KDC-GRV6", I},     {"KXP-XZ", E},        {"KXP-AZ", E},
    {"KXP-RX2", S},     {"KXP-RX3", S},      {"KXP-RR", S},       {"KXP-RX", I},        {"KXP-AERO", I},
    {"KXP-R1", I},      {"ORBA-QUAD", E},    {"OMBRA-DUO", S},    {"KXP-AN", S},        {"KMX-2000", E},
    {"KMX-V5", E},      {"SYMPHRIA", E},     {"KMX-A9", E},       {"KMX-V10", E},       {"KMX-900NVS2", E},
    {"KMX-TOUR1", E},   {"KMX-450", E},      {"KMX-250MK2", E},   {"KMX-S9", E},        {"KMX-S11", E},
    {"KMX-S7", E},      {"INTERFACE2", E},   {"KMX-750MK2", E},   {"KMX-T1", E},        {"KMX", E},
    {"RMX", S},         {"KXP-700", S},      {"KXP-1000", S},     {"KXP-1000MK2", S},   {"KPL-400", S},
    {"KPL-350", S},     {"KPL-850", S},      {"KPL-900", S},      {"KPL-900NOVUS", S},  {"KPL-2000", S},
    {"KPL-2000NOVUS", S}, {"KPL-2000NVS2", S}, {"KPL-TOUR1", S},  {"KPL-3000", S},      {"KPL-3000X", S},
    {"KPL-1500X", S},   {"CASTELLANE KPL/KXP", S}, {"CRATELINE AGGREGATE DEVICE", S}, {"MIX ASIO", S},
};
static_assert(std::size(kDevices) == 74);

struct ChannelRow {
    const char* names[6];
    std::array<int, 12> channels;
};
const ChannelRow kChannels[] = {
    {{"KMX-900SRT", "KMX-900NVS2", "KMX-TOUR1", "KMX-750MK2", "KMX-A9"}, {2, 3, 4, 5, 0, 1, 6, 7, -1, -1, -1, -1}},
    {{"KMX-900NOVUS", "KMX-850", "KMX-750"}, {0, 1, 6, 7, 2, 3, 4, 5, -1, -1, -1, -1}},
    {{"SYMPHRIA"}, {0, 1, 2, 3, 4, 5, 6, 7, -1, -1, -1, -1}},
    {{"KMX-V10"}, {4, 5, 6, 7, 0, 1, 10, 11, 2, 3, -1, -1}},
    {{"KMX-V5"}, {0, 1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1}},
    {{"KMX-T1", "KMX-450", "KMX-250MK2", "KMX-S9", "KMX-S7", "KDC-REV7"}, {0, 1, 2, 3, -1, -1, -1, -1, 4, 5, -1, -1}},
    {{"KDC-SZ", "KXP-XZ", "KXP-AZ", "KMX-S11", "ORBA-QUAD"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1}},
    {{"INTERFACE2", "KXP-RX2", "KXP-RX3", "KXP-RR", "OMBRA-DUO", "KXP-AN"}, {0, 1, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1}},
};
constexpr std::array<int, 12> kDefaultChannels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1};

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}
bool matches(std::string_view entry, const std::string& upperName) {
    if (upperName.empty()) return false;
    return upperName.find(entry) != std::string::npos || std::string_view(entry).find(upperName) != std::string_view::npos;
}
const Row* findRow(const std::string& device) {
    const std::string n = upper(device);
    for (const Row& r : kDevices)
        if (matches(r.name, n)) return &r;
    return nullptr;
}
}  // namespace

MixerMode mixerMode(const std::string& device) {
    const Row* r = findRow(device);
    return r ? r->mode : MixerMode::selectable;
}

bool isHalvornAudio(const std::string& device) {
    return upper(device).find("KDC") != std::string::npos || findRow(device) != nullptr;
}

bool isMonoSplitController(const std::string& controller) {
    const std::string n = upper(controller);
    if (n.empty()) return false;
    return n.find("KDC-200") != std::string::npos || std::string_view("KDC-200").find(n) != std::string_view::npos;
}

bool monoSplitOffered(bool performance, const std::optional<std::string>& controller,
                      const std::optional<std::string>& audioDevice, bool externalMixer) {
    if (!performance || externalMixer || !controller || !audioDevice) return false;
    if (!isMonoSplitController(*controller)) return false;
    return !isHalvornAudio(*audioDevice);
}

std::array<int, 12> externalDefaultChannels(const std::string& device) {
    const std::string n = upper(device);
    for (const ChannelRow& row : kChannels)
        for (const char* name : row.names)
            if (name && matches(name, n)) return row.channels;
    return kDefaultChannels;
}

}  // namespace sorvane::DeviceRules
