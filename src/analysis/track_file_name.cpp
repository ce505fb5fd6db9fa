#include "analysis/track_file_name.h"

#include <cinttypes>
#include <cstdio>

#include "platform/hashing.h"
#include "platform/paths.h"
#include "platform/unicode.h"

namespace sorvane {

std::string trackFileName(const std::filesystem::path& audioFile) {
    const std::string key = toNFC(paths::standardized(audioFile.string()));
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIx64 ".json", fnv1a64(key));
    return name;
}

}  // namespace sorvane
