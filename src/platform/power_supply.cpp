#include "platform/power_supply.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace sorvane::power {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readValue(const fs::path& folder, const char* name) {
    std::error_code ec;
    const fs::path file = folder / name;
    // Small text files only; anything else is not a value.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > 4096 || ec) return std::nullopt;
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

std::optional<long long> readInteger(const fs::path& folder, const char* name) {
    auto text = readValue(folder, name);
    if (!text || text->empty()) return std::nullopt;
    long long v = 0;
    const char* end = text->data() + text->size();
    auto [ptr, err] = std::from_chars(text->data(), end, v);
    if (err != std::errc() || ptr != end) return std::nullopt;
    return v;
}

}  // namespace

fs::path defaultRoot() { return "/sys/class/power_supply"; }

std::optional<int> batteryPercent(const fs::path& root) {
    std::error_code ec;
    std::vector<fs::path> supplies;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) supplies.push_back(it->path());
    if (supplies.empty()) return std::nullopt;
    std::sort(supplies.begin(), supplies.end());

    // Mains (or a charger) that is online provides the power: the indicator hides.
    bool mainsSeen = false;
    for (const auto& s : supplies) {
        const auto type = readValue(s, "type");
        if (type == "Mains" || type == "USB") {
            mainsSeen = true;
            if (readInteger(s, "online").value_or(0) == 1) return std::nullopt;
        }
    }
    for (const auto& s : supplies) {
        if (readValue(s, "type") != "Battery") continue;
        if (readValue(s, "scope") == "Device") continue;  // a peripheral's battery
        // Without a mains supply to ask, the battery's own status says whether it powers the machine.
        if (!mainsSeen && readValue(s, "status") != "Discharging") return std::nullopt;
        std::optional<long long> now = readInteger(s, "energy_now"), full = readInteger(s, "energy_full");
        if (!now || !full) {
            now = readInteger(s, "charge_now");
            full = readInteger(s, "charge_full");
        }
        double percent;
        if (now && full && *full >= 1 && *now >= 0) {
            percent = double(*now) / double(*full) * 100;
        } else if (auto capacity = readInteger(s, "capacity")) {
            percent = double(*capacity);
        } else {
            continue;
        }
        return int(std::clamp(std::round(percent), 0.0, 100.0));
    }
    return std::nullopt;
}

}  // namespace sorvane::power
