#include "control/key_display.h"

namespace sorvane {

std::optional<DatabaseKey> KeyDisplay::databaseKey(const std::optional<std::string>& text) const {
    if (!fromDatabase || !text) return std::nullopt;
    const char* space = " \t\n\r\v\f";
    const size_t first = text->find_first_not_of(space);
    if (first == std::string::npos) return std::nullopt;
    const std::string trimmed = text->substr(first, text->find_last_not_of(space) - first + 1);
    const auto key = MusicalKey::parse(trimmed);
    if (!key) return std::nullopt;
    return DatabaseKey{trimmed, *key};
}

}  // namespace sorvane
