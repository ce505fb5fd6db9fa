#pragma once
// Export items made from audio files alone: the file's own tags (title, artist, album, genre and
// cover picture) and its length, keyed by the file's source key. Used where
// nothing richer is at hand: the queue of the device export window and the developer tool. Any
// thread (reads the files).
#include <filesystem>
#include <string>
#include <vector>

#include "library/device_export/device_exporter.h"

namespace sorvane {

struct DeviceExportItems {
    static DeviceExporter::Item fromFile(const std::filesystem::path& file);
    // A playlist of the files, in their order, under a source identifier of the caller's.
    static DeviceExporter::Node playlist(const std::string& sourceID, const std::string& name,
                                         const std::vector<DeviceExporter::Item>& items);
};

}  // namespace sorvane
