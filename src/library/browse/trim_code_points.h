#pragma once
// Trimming UTF-8 text by code point class (sort keys trim horizontal space, tree rows all white
// space). An invalid sequence stops the trim, so broken text is never cut inside a character.
#include <cstdint>
#include <string>

#include <unicode/utf8.h>

namespace sorvane {

template <class IsTrimmed>
std::string trimCodePoints(const std::string& s, IsTrimmed isTrimmed) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const auto n = int32_t(s.size());
    int32_t start = 0;
    while (start < n) {
        int32_t i = start;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0 || !isTrimmed(c)) break;
        start = i;
    }
    int32_t end = n;
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        U8_PREV(p, 0, i, c);
        if (c < 0 || !isTrimmed(c)) break;
        end = i;
    }
    return s.substr(size_t(start), size_t(end - start));
}

}  // namespace sorvane
