#pragma once
// Editing track-list cells in place: which columns edit with which editor, how typed text becomes
// a value, and what a click on a cell does.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "library/store/library_column.h"

namespace sorvane {

struct InlineEdit {
    enum class Editor { text, textWithNames, genre, key, rating, color, checkBox };

    struct Value {
        enum class Kind { text, number, bpmHundredths };
        Kind kind = Kind::text;
        std::string text;
        int64_t number = 0;  // number or tempo in hundredths
        static Value ofText(std::string t) { return {Kind::text, std::move(t), 0}; }
        static Value ofNumber(int64_t n) { return {Kind::number, {}, n}; }
        static Value ofBpmHundredths(int64_t n) { return {Kind::bpmHundredths, {}, n}; }
        bool operator==(const Value&) const = default;
    };

    static bool canEdit(int64_t cratelineID);
    static std::optional<Editor> editor(int64_t cratelineID);
    static std::optional<Editor> editor(LibraryColumn c) { return editor(cratelineID(c)); }

    // The stored value of a typed text, or none when the column rejects it.
    static std::optional<Value> value(const std::string& text, LibraryColumn column);

    static bool isDigit(const std::string& text);
    static bool isBpmDigit(const std::string& text);
    static int64_t intValue(const std::string& text);
    static int64_t toBpm(const std::string& text);
    static std::string truncated(const std::string& text);  // at most 256 scalars
    static int64_t stars(int64_t x);                        // click x in the rating cell → 0 to 5
};

struct InlineClick {
    enum class Action { none, editAfterDelay, editNow, load, closeEditor };
    static constexpr double extraDelay = 0.1;

    static Action action(LibraryColumn column, bool doubleClick, bool shift, bool command, bool alt,
                         bool soleSelection, bool editOnDoubleClick);
};

}  // namespace sorvane
