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

    // A key as the deck views show it: empty without a key; the library's own text when it is
    // wanted, the key is not shifted and the text names that key; else the key's name (classic) or
    // its Camelot code (alphanumeric).
    std::string text(const std::optional<MusicalKey>& key, const std::optional<DatabaseKey>& database,
                     bool shifted) const;
    // A deck's key shift: empty when nothing is loaded, "-" outside -12...12, "±0", else "%+d".
    static std::string deckShiftText(int semitones, bool loaded);
};

}  // namespace sorvane
