#pragma once
// The plain-text log of the tracks an export left out: the numbered reasons, then one line per
// failure with its title and path. Written into a folder, one file per application and day.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/device_export/device_exporter.h"

namespace sorvane {

struct DeviceExportLog {
    struct Words {
        std::string header, reasonsHeader;
        std::vector<std::string> reasons;
        std::string title, location;
        bool operator==(const Words&) const = default;
    };
    static DeviceExporter::Failure failure(const std::string& path, DeviceExporter::Reason reason) {
        return {path, reason};
    }
    static std::string label(DeviceExporter::Reason reason);
    static std::optional<std::string> text(const std::vector<DeviceExporter::Failure>& failures, const Words& words,
                                           const std::function<std::string(const std::string&)>& title);
    static std::string fileName(const std::string& app, double unixSeconds);
    static std::optional<std::filesystem::path> write(const std::optional<std::string>& text,
                                                      const std::filesystem::path& folder, const std::string& app,
                                                      double unixSeconds);
};

}  // namespace sorvane
