#pragma once
// The failure of a per-track store's write: the file system's error, or a value that cannot be
// encoded (a number that is not finite).
#include "platform/atomic_file.h"
#include "platform/json_fwd.h"

namespace sorvane {

struct StoreError {
    enum class Kind { file, encoding };
    Kind kind = Kind::file;
    FileError file;                            // kind == file
    JsonError encoding = JsonError::nonFinite; // kind == encoding

    static StoreError fromFile(FileError e) { return {Kind::file, std::move(e), JsonError::nonFinite}; }
    static StoreError fromEncoding(JsonError e) { return {Kind::encoding, {}, e}; }
};

}  // namespace sorvane
