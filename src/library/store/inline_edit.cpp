#include "library/store/inline_edit.h"

#include <algorithm>
#include <limits>

namespace sorvane {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Appends a digit to a magnitude, saturating at the largest 64-bit integer.
int64_t pushDigit(int64_t value, int digit) {
    if (value > (kMax - digit) / 10) return kMax;
    return value * 10 + digit;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool InlineEdit::canEdit(int64_t id) {
    switch (id) {
        case 1: case 20: case 36: case 37: case 38: case 39: case 41: case 42: case 43: case 44: case 51:
        case 52: case 53: case 58: case 59: case 60: case 61: case 64: case 68: case 69: case 70: case 73:
        case 74: case 75:
            return false;
        default:
            return true;
    }
}

std::optional<InlineEdit::Editor> InlineEdit::editor(int64_t id) {
    if (!canEdit(id) || id < 21 || id > 72) return std::nullopt;
    switch (id) {
        case 22: case 23: return Editor::textWithNames;
        case 24: return Editor::genre;
        case 27: return Editor::rating;
        case 34: return Editor::key;
        case 35: return Editor::color;
        case 65: case 66: return Editor::checkBox;
        default: return Editor::text;
    }
}

bool InlineEdit::isDigit(const std::string& text) {
    if (text.empty()) return false;
    if (!(text[0] == '-' || isAsciiDigit(text[0]))) return false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i])) return false;
    }
    if (text.size() > 1 && text[0] == '-') return intValue(text) != 0;
    return true;
}

bool InlineEdit::isBpmDigit(const std::string& text) {
    auto ok = [](char c) { return isAsciiDigit(c) || c == '.' || c == ','; };
    if (text.empty()) return false;
    if (!(text[0] == '-' || ok(text[0]))) return false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (!ok(text[i])) return false;
    }
    if (text.size() > 1 && text[0] == '-') return toBpm(text) != 0;
    return true;
}

int64_t InlineEdit::intValue(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    int64_t v = 0;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) v = pushDigit(v, text[i] - '0');
    return negative ? -v : v;
}

int64_t InlineEdit::toBpm(const std::string& text) {
    std::string digits;
    bool separator = false;
    size_t decimals = 0;
    for (const char c : text) {
        if (isAsciiDigit(c)) {
            digits += c;
            if (separator) ++decimals;
        } else if (c == '.' || c == ',') {
            separator = true;
            decimals = 0;
        }
        // Any other byte (parts of other scalars included) is skipped.
    }
    // Decimals past the hundredths are cut off before the digits are read, so a long run of them
    // cannot push the whole number into saturation and shrink the tempo.
    if (decimals > 2) {
        digits.resize(digits.size() - (decimals - 2));
        decimals = 2;
    }
    int64_t number = 0;
    for (const char c : digits) number = pushDigit(number, c - '0');
    int64_t scaled;
    if (decimals == 0) scaled = number > kMax / 100 ? kMax : number * 100;
    else if (decimals == 1) scaled = number > kMax / 10 ? kMax : number * 10;
    else scaled = number;
    if (!text.empty() && text[0] == '-') scaled = -scaled;
    return scaled;
}

std::string InlineEdit::truncated(const std::string& text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (n == 256) return text.substr(0, i);
            ++n;
        }
    }
    return text;
}

int64_t InlineEdit::stars(int64_t x) {
    if (x < 6) return 0;
    return std::min<int64_t>((x - 5) / 16 + 1, 5);
}

std::optional<InlineEdit::Value> InlineEdit::value(const std::string& text, LibraryColumn column) {
    auto limited = [](int64_t v, int64_t hi) { return std::clamp<int64_t>(v, 0, hi); };
    switch (column) {
        case LibraryColumn::bpm:
            if (!isBpmDigit(text)) return std::nullopt;
            return Value::ofBpmHundredths(limited(toBpm(text), 99999));
        case LibraryColumn::year:
            if (!isDigit(text)) return std::nullopt;
            return Value::ofNumber(limited(intValue(text), 9999));
        case LibraryColumn::playCount:
        case LibraryColumn::discNumber:
            if (!isDigit(text)) return std::nullopt;
            return Value::ofNumber(limited(intValue(text), 65535));
        case LibraryColumn::trackNumber:
            if (!isDigit(text)) return std::nullopt;
            return Value::ofNumber(std::max<int64_t>(intValue(text), 0));
        default:
            return Value::ofText(truncated(text));
    }
}

InlineClick::Action InlineClick::action(LibraryColumn column, bool doubleClick, bool shift, bool command, bool alt,
                                        bool soleSelection, bool editOnDoubleClick) {
    const auto e = InlineEdit::editor(column);
    const bool immediate = e && (*e == InlineEdit::Editor::rating || *e == InlineEdit::Editor::checkBox);
    if (!doubleClick) {
        if (editOnDoubleClick) return Action::closeEditor;
        if (command || shift || !soleSelection || !e) return Action::none;
        return immediate ? Action::editNow : Action::editAfterDelay;
    }
    if (!editOnDoubleClick || alt) return Action::load;
    if (!e) return Action::none;
    if (!soleSelection || shift || command) return Action::none;
    return immediate ? Action::editNow : Action::editAfterDelay;
}

}  // namespace sorvane
