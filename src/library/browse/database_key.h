#pragma once
// A key text of the outside library, trimmed, with the key it names.
#include <string>

#include "analysis/musical_key.h"

namespace sorvane {

struct DatabaseKey {
    std::string text;
    MusicalKey key;
    bool operator==(const DatabaseKey&) const = default;
};

}  // namespace sorvane
