#pragma once
// Columns of a text playlist export.
#include <cstdint>
#include <vector>

#include "library/library_column.h"

namespace sorvane {

struct PlaylistFile {
    // In the outside software's column numbering.
    static std::vector<int64_t> txtColumnIDs(const std::vector<int64_t>& ids);
    static std::vector<LibraryColumn> txtColumns(const std::vector<LibraryColumn>& columns);
};

}  // namespace sorvane
