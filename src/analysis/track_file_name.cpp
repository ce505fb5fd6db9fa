#include "analysis/track_file_name.h"

#include <cinttypes>
#include <cstdio>

#include "platform/hashing.h"
#include "platform/paths.h"
#include "platform/unicode.h"

namespace sorvane {

std::string trackFileName(const std::filesystem::path& audioFile) {
    const std::string path = paths::standardized(audioFile.string());
    // A Linux file name need not be UTF-8. Normalising such a path would turn every invalid byte
    // into U+FFFD, so tracks whose names differ only there would share one file; their bytes are
    // hashed as they are instead.
    const bool utf8 = sanitizeUTF8(path) == path;
    const std::string key = utf8 ? toNFC(path) : path;
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIx64 ".json", fnv1a64(key));
    return name;
}

}  // namespace sorvane
