#include "library/interchange/anlz_tags.h"

#include <algorithm>

#include "platform/unicode.h"

namespace sorvane::anlz {

std::optional<std::string> recordedPath(std::span<const uint8_t> tag) {
    if (tag.size() < 16) return std::nullopt;
    const size_t bytes = std::min<size_t>(tag.size() - 16, u32(tag, 12));
    if (bytes % 2 != 0) return std::nullopt;
    std::u16string units;
    units.reserve(bytes / 2);
    for (size_t i = 0; i < bytes; i += 2) units.push_back(char16_t(u16(tag, 16 + i)));
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
    }
    std::string text = fromUTF16(units);
    const size_t first = text.find_first_not_of('\0');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of('\0') - first + 1);
}

std::string nameKey(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = toNFC(slash == std::string::npos ? path : path.substr(slash + 1));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return toLower(name);
}

}  // namespace sorvane::anlz
