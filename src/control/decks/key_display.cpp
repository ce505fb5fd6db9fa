#include "control/decks/key_display.h"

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

std::string KeyDisplay::text(const std::optional<MusicalKey>& key, const std::optional<DatabaseKey>& database,
                             bool shifted) const {
    if (!key) return {};
    if (fromDatabase && !shifted && database && database->key == *key) return database->text;
    return format == Format::classic ? key->name() : key->camelot();
}

std::string KeyDisplay::deckShiftText(int semitones, bool loaded) {
    if (!loaded) return {};
    if (semitones < -12 || semitones > 12) return "-";
    if (semitones == 0) return "\u00B10";
    return (semitones > 0 ? "+" : "") + std::to_string(semitones);
}

}  // namespace sorvane
