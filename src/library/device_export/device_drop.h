#pragma once
// Drops on a medium (dropped files and folders sorted, a folder as a new playlist) and the plan of
// the automatic re-export: which imported files go to which connected medium. Any thread; `plan`
// and `holds` read the medium and run in the background.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/device_export/device_exporter.h"

namespace sorvane {

struct DeviceDrop {
    struct Split {
        std::vector<std::filesystem::path> files, folders;
        bool operator==(const Split&) const = default;
    };
    static Split split(const std::vector<std::filesystem::path>& dropped);
    struct FolderPlaylist {
        DeviceExporter::Node node;
        std::vector<std::filesystem::path> files;
    };
    static FolderPlaylist playlist(const std::filesystem::path& folder);
    // The source key of a file: its standardised path in NFC.
    static std::string sourceKey(const std::filesystem::path& file);
};

struct DeviceAutoReExport {
    static constexpr const char* settingKey = "autoReExport";
    static constexpr bool settingDefault = false;
    using Path = std::filesystem::path;
    using Plan = std::vector<std::pair<Path, std::vector<Path>>>;
    static Plan plan(const std::vector<Path>& imported, const std::vector<Path>& drives,
                     const std::function<bool(const Path&, const Path&)>& holds);
    static bool isChild(const Path& child, const Path& parent);
    static bool holds(const Path& root, const Path& file);
};

}  // namespace sorvane
