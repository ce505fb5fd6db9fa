#pragma once
// The user's video settings and their file ("Settings.json" in the video folder). Only the touch
// effect choices are read and written here so far; every other key of the file is kept as it was
// read, so a newer file loses nothing when it is saved again.
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "video/touch_fx.h"

namespace sorvane {

struct VideoSettings {
    // Absent means the defaults.
    std::optional<TouchFxSettings> touchFx;
    // The file's other keys, in their order.
    nlohmann::ordered_json other = nlohmann::ordered_json::object();

    // None when the file is missing or is not a JSON object; a "touchFx" value that does not
    // decode is dropped (the defaults) and the rest kept.
    static std::optional<VideoSettings> load(const std::filesystem::path& file);
    // Writes atomically, creating the folder; false when it could not.
    bool save(const std::filesystem::path& file) const;
    bool operator==(const VideoSettings&) const = default;
};

}  // namespace sorvane
