#include "library/store/icu_collator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <unicode/ucol.h>
#include <unicode/usearch.h>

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
    // Short ASCII texts (most names) go through stack buffers: sorting a large list makes one key
    // per record and field, so the allocations would cost more than the keys.
    if (text.size() <= 128 &&
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        UChar u[128];
        for (size_t i = 0; i < text.size(); ++i) u[i] = static_cast<UChar>(text[i]);
        uint8_t buf[640];
        const int32_t n = ucol_getSortKey(collator_, u, int32_t(text.size()), buf, int32_t(sizeof buf));
        if (n <= 0) return {};
        if (n <= int32_t(sizeof buf)) return std::string(reinterpret_cast<const char*>(buf), size_t(n - 1));
    }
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
    if (n > 0) {
        const int c = std::memcmp(a.data(), b.data(), n);  // unsigned bytes
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::optional<ICUCollator::Match> ICUCollator::search(std::string_view pattern, std::string_view text,
                                                     bool last) const {
    const std::u16string p = toUTF16(pattern);
    const std::u16string t = toUTF16(text);
    if (p.empty() || t.empty()) return std::nullopt;
    if (collator_ == nullptr) {
        const size_t at = last ? t.rfind(p) : t.find(p);
        if (at == std::u16string::npos) return std::nullopt;
        return Match{int64_t(at), int64_t(p.size()), int64_t(t.size())};
    }
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch* s = usearch_openFromCollator(reinterpret_cast<const UChar*>(p.data()), int32_t(p.size()),
                                                reinterpret_cast<const UChar*>(t.data()), int32_t(t.size()),
                                                collator_, nullptr, &status);
    if (U_FAILURE(status) || s == nullptr) {
        if (s != nullptr) usearch_close(s);
        return std::nullopt;
    }
    const int32_t at = last ? usearch_last(s, &status) : usearch_first(s, &status);
    std::optional<Match> result;
    if (U_SUCCESS(status) && at != USEARCH_DONE) {
        result = Match{at, usearch_getMatchedLength(s), int64_t(t.size())};
    }
    usearch_close(s);
    return result;
}

}  // namespace sorvane
