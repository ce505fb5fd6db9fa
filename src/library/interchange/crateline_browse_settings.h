#pragma once
// The one setting read from the outside software's browser settings file.
#include <array>
#include <filesystem>
#include <optional>

namespace sorvane {

struct CratelineBrowseSettings {
    static constexpr std::array<const char*, 1> keys = {"writeMytag"};
    // <home>/Library/Application Support/Halvorn/crateline6/crateline3.settings
    static std::filesystem::path defaultURL();
    // The "writeMytag" value: true for a non-zero integer, false for 0, none otherwise.
    static std::optional<bool> writeMyTag(const std::filesystem::path& file);
};

}  // namespace sorvane
