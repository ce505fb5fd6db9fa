#pragma once
// Whether a path is a regular file that opens and reads, asked without waiting on a FIFO or device.
#include <filesystem>

namespace sorvane {

bool isReadableRegularFile(const std::filesystem::path& path);

}  // namespace sorvane
