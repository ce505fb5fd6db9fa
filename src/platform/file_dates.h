#pragma once
// A file's creation (birth) and content modification times, in seconds since 1970 UTC.
#include <filesystem>
#include <optional>

namespace sorvane {

struct FileDates {
    std::optional<double> created;   // statx birth time, where the file system keeps one
    std::optional<double> modified;
};

// Both absent when the file cannot be examined. Links are not followed.
FileDates fileDates(const std::filesystem::path& file);

}  // namespace sorvane
