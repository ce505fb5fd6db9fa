#include "platform/unicode.h"

#include <vector>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/usearch.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace sorvane {

namespace {

// UTF-8 to UTF-16, each invalid sequence becoming U+FFFD. When `byteOffsets` is given, it receives
// for every UTF-16 unit the byte offset of its code point, plus one final entry for the end.
icu::UnicodeString fromUtf8(std::string_view text, std::vector<size_t>* byteOffsets = nullptr) {
    icu::UnicodeString out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) c = 0xFFFD;
        out.append(c);
        if (byteOffsets) {
            size_t units = U16_LENGTH(c);
            for (size_t k = 0; k < units; ++k) byteOffsets->push_back(size_t(start));
        }
    }
    if (byteOffsets) byteOffsets->push_back(text.size());
    return out;
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);  // unpaired surrogates become U+FFFD
    return out;
}

std::string normalize(std::string_view text, const icu::Normalizer2* (*instance)(UErrorCode&)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = instance(status);
    if (U_FAILURE(status)) return sanitizeUTF8(text);
    icu::UnicodeString out = n->normalize(fromUtf8(text), status);
    if (U_FAILURE(status)) return sanitizeUTF8(text);
    return toUtf8(out);
}

}  // namespace

std::string toNFC(std::string_view text) { return normalize(text, &icu::Normalizer2::getNFCInstance); }
std::string toNFD(std::string_view text) { return normalize(text, &icu::Normalizer2::getNFDInstance); }
std::string toNFKD(std::string_view text) { return normalize(text, &icu::Normalizer2::getNFKDInstance); }
std::string toNFKC(std::string_view text) { return normalize(text, &icu::Normalizer2::getNFKCInstance); }

std::string foldCase(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    s.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(s);
}

std::string foldCaseAndWidth(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    s.foldCase(U_FOLD_CASE_DEFAULT);
    // Width folding only: the fullwidth and halfwidth forms and the ideographic space take their
    // compatibility form; other compatibility characters (ligatures, superscripts) stay.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return toUtf8(s);
    icu::UnicodeString folded;
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        i += U16_LENGTH(c);
        if (c == 0x3000 || (c >= 0xFF01 && c <= 0xFFEE)) {
            icu::UnicodeString one(c);
            icu::UnicodeString wide = nfkc->normalize(one, status);
            if (U_FAILURE(status)) return toUtf8(s);
            wide.foldCase(U_FOLD_CASE_DEFAULT);  // fullwidth capitals fold after widening
            folded.append(wide);
        } else {
            folded.append(c);
        }
    }
    // Halfwidth katakana with a separate voicing mark compose again.
    icu::UnicodeString out = nfc->normalize(folded, status);
    if (U_FAILURE(status)) return toUtf8(folded);
    return toUtf8(out);
}

std::string stripDiacritics(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return sanitizeUTF8(text);
    icu::UnicodeString d = nfd->normalize(fromUtf8(text), status);
    if (U_FAILURE(status)) return sanitizeUTF8(text);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < d.length();) {
        UChar32 c = d.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
    }
    icu::UnicodeString out = nfc->normalize(kept, status);
    if (U_FAILURE(status)) return toUtf8(kept);
    return toUtf8(out);
}

std::string toLower(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    s.toLower(icu::Locale::getRoot());
    return toUtf8(s);
}

std::string toUpper(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    s.toUpper(icu::Locale::getRoot());
    return toUtf8(s);
}

size_t graphemeCount(std::string_view text) {
    if (text.empty()) return 0;
    icu::UnicodeString s = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return size_t(s.countChar32());
    it->setText(s);
    size_t n = 0;
    it->first();
    while (it->next() != icu::BreakIterator::DONE) ++n;
    return n;
}

std::vector<std::string> graphemeClusters(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    icu::UnicodeString s = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        // Without a break iterator every code point stands alone.
        for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
            out.push_back(toUtf8(s.tempSubStringBetween(i, s.moveIndex32(i, 1))));
        return out;
    }
    it->setText(s);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(toUtf8(s.tempSubStringBetween(start, end)));
    return out;
}

std::u16string toUTF16(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    return std::u16string(s.getBuffer(), size_t(s.length()));
}

std::string fromUTF16(std::u16string_view text) {
    icu::UnicodeString s(text.data(), static_cast<int32_t>(text.size()));
    return toUtf8(s);
}

std::string sanitizeUTF8(std::string_view bytes) { return toUtf8(fromUtf8(bytes)); }

bool isValidUTF8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = uint8_t(s[i]);
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto d = uint8_t(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string latin1ToUTF8(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (const char ch : s) {
        const auto c = uint8_t(ch);
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Collator

struct Collator::Impl {
    UCollator* collator = nullptr;
    ~Impl() {
        if (collator) ucol_close(collator);
    }
};

Collator::Collator(const std::string& locale, Strength strength) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    impl_->collator = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        if (impl_->collator) ucol_close(impl_->collator);
        impl_->collator = nullptr;
        return;
    }
    UColAttributeValue s = UCOL_TERTIARY;
    switch (strength) {
        case Strength::primary: s = UCOL_PRIMARY; break;
        case Strength::secondary: s = UCOL_SECONDARY; break;
        case Strength::tertiary: s = UCOL_TERTIARY; break;
        case Strength::quaternary: s = UCOL_QUATERNARY; break;
        case Strength::identical: s = UCOL_IDENTICAL; break;
    }
    ucol_setStrength(impl_->collator, s);
}

Collator::~Collator() = default;

bool Collator::valid() const { return impl_->collator != nullptr; }

std::string Collator::sortKey(std::string_view text) const {
    icu::UnicodeString s = fromUtf8(text);
    if (!impl_->collator) return toUtf8(s);
    std::string key(64, '\0');
    for (;;) {
        int32_t n = ucol_getSortKey(impl_->collator, s.getBuffer(), s.length(),
                                    reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (n <= 0) return {};
        if (size_t(n) <= key.size()) {
            key.resize(size_t(n) - 1);  // without the trailing zero
            return key;
        }
        key.assign(size_t(n), '\0');
    }
}

int Collator::compare(std::string_view a, std::string_view b) const {
    icu::UnicodeString x = fromUtf8(a), y = fromUtf8(b);
    if (!impl_->collator) return x.compareCodePointOrder(y);
    UCollationResult r = ucol_strcoll(impl_->collator, x.getBuffer(), x.length(), y.getBuffer(), y.length());
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

namespace {
Collator::Match search(UCollator* collator, std::string_view haystack, std::string_view needle, bool last) {
    Collator::Match none;
    if (!collator || needle.empty() || haystack.empty()) return none;
    std::vector<size_t> offsets;
    icu::UnicodeString text = fromUtf8(haystack, &offsets);
    icu::UnicodeString pattern = fromUtf8(needle);
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch* search = usearch_openFromCollator(pattern.getBuffer(), pattern.length(), text.getBuffer(),
                                                     text.length(), collator, nullptr, &status);
    if (U_FAILURE(status)) {
        if (search) usearch_close(search);
        return none;
    }
    int32_t start = last ? usearch_last(search, &status) : usearch_first(search, &status);
    int32_t length = usearch_getMatchedLength(search);
    usearch_close(search);
    if (U_FAILURE(status) || start == USEARCH_DONE || start < 0 || length <= 0 ||
        size_t(start) + size_t(length) >= offsets.size())
        return none;
    size_t begin = offsets[size_t(start)];
    size_t end = offsets[size_t(start + length)];
    return {begin, end - begin};
}
}  // namespace

Collator::Match Collator::find(std::string_view haystack, std::string_view needle) const {
    return search(impl_->collator, haystack, needle, false);
}

Collator::Match Collator::findLast(std::string_view haystack, std::string_view needle) const {
    return search(impl_->collator, haystack, needle, true);
}

}  // namespace sorvane
