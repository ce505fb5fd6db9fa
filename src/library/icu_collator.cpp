#include "library/icu_collator.h"

#include <algorithm>
#include <cstdint>

#include <unicode/ucol.h>

#include "platform/unicode.h"

namespace sorvane {

ICUCollator::ICUCollator(const std::string& locale, bool primary) {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        if (collator_ != nullptr) ucol_close(collator_);
        collator_ = nullptr;
        return;
    }
    if (primary) ucol_setStrength(collator_, UCOL_PRIMARY);
}

ICUCollator::~ICUCollator() {
    if (collator_ != nullptr) ucol_close(collator_);
}

std::string ICUCollator::sortKey(std::string_view text) const {
    if (collator_ == nullptr) return std::string(text);
    const std::u16string u = toUTF16(text);
    std::string key(u.size() * 4 + 16, '\0');
    int32_t n = ucol_getSortKey(collator_, reinterpret_cast<const UChar*>(u.data()), int32_t(u.size()),
                                reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (n > int32_t(key.size())) {
        key.resize(size_t(n));
        n = ucol_getSortKey(collator_, reinterpret_cast<const UChar*>(u.data()), int32_t(u.size()),
                            reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    // The key ends with a zero byte that is not part of the comparison.
    key.resize(n > 0 ? size_t(n - 1) : 0);
    return key;
}

int ICUCollator::compare(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace sorvane
