#pragma once
// The computer's internal battery, read from the kernel's power supply folder
// (/sys/class/power_supply, one folder per supply with one value per file).
#include <filesystem>
#include <optional>

namespace sorvane::power {

// The default folder of the running system.
std::filesystem::path defaultRoot();

// The internal battery's charge in percent (0...100) while the computer runs on it; none on mains
// power, without an internal battery, or when its capacities cannot be read. Supplies are taken in
// name order; peripherals (scope "Device": mice, headsets, UPS units) are skipped.
std::optional<int> batteryPercent(const std::filesystem::path& root);

}  // namespace sorvane::power
