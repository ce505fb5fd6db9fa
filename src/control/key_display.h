#pragma once
// How keys are shown, and the key a track takes from the outside library's key text when the user
// asks for the library's own keys.
#include <optional>
#include <string>

#include "analysis/musical_key.h"
#include "library/browse/database_key.h"

namespace sorvane {

struct KeyDisplay {
    enum class Format { classic, alphanumeric };
    Format format = Format::classic;
    bool fromDatabase = false;

    // None unless the library's keys are wanted and the text, trimmed of white space and line
    // breaks, names a key.
    std::optional<DatabaseKey> databaseKey(const std::optional<std::string>& text) const;
};

}  // namespace sorvane
