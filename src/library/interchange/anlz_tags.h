#pragma once
// Pieces shared by the readers of the outside software's analysis files ("PMAI" files of
// big-endian tags): number reads, the recorded track path and the name key tracks are matched by.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sorvane::anlz {

// Callers check the bounds.
inline uint32_t u32(std::span<const uint8_t> d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | uint32_t(d[at + 3]);
}
inline uint16_t u16(std::span<const uint8_t> d, size_t at) { return uint16_t(uint16_t(d[at]) << 8 | d[at + 1]); }

// The four-character code at `at` equals `code`.
inline bool isCode(std::span<const uint8_t> d, size_t at, const char (&code)[5]) {
    return d[at] == uint8_t(code[0]) && d[at + 1] == uint8_t(code[1]) && d[at + 2] == uint8_t(code[2]) &&
           d[at + 3] == uint8_t(code[3]);
}

// The text of a "PPTH" tag (its bytes from the tag start, at least 16): big-endian UTF-16 of
// the stated length (at most what the tag holds), NUL characters trimmed from both ends; none
// when the text cannot be decoded (odd length, broken surrogate pair).
std::optional<std::string> recordedPath(std::span<const uint8_t> tag);

// The last path component without its extension, lower-cased; canonically equivalent texts give
// one key.
std::string nameKey(const std::string& path);

}  // namespace sorvane::anlz
