#pragma once
// A whole prepared medium written from a library file and read back: "HALVORN/crateline/export.pdb",
// "exportExt.pdb" and the analysis files of every track under a folder, and the check that reading
// them with the system's own readers gives the same tracks, playlists, cues and grids. Used by the
// developer tool sorvane-export-medium; any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/device_export/device_analysis.h"
#include "library/device_export/device_records.h"
#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct DeviceMedium {
    struct Source {
        DeviceLibrary library;
        std::vector<DeviceAnalysis> analyses;  // one per track, in track order
    };
    // A device library's JSON whose track objects may also carry "beats" and "cues" (their JSON
    // forms). With a playlist name only the playlists of that name and their tracks stay.
    static Result<Source, std::string> fromJson(const Json& json, const std::optional<std::string>& playlist);
    // The analysis folder of a track, chosen from its id (never from outside text).
    static std::string analysisFolder(uint32_t trackID);
    // Writes the medium's files below `root`; the first failure as text.
    static Result<Ok, std::string> write(const Source& source, const std::filesystem::path& root);
    // Reads the medium back; with a source, compares tracks, playlists, cues and grids with it.
    // Lines of findings; empty when everything reads back.
    static std::vector<std::string> check(const std::filesystem::path& root, const Source* expected);
};

}  // namespace sorvane
