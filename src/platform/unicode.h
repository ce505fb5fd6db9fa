#pragma once
// Unicode on ICU. All strings are UTF-8.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

std::string toNFC(std::string_view text);
std::string toNFD(std::string_view text);
std::string toNFKD(std::string_view text);
std::string toNFKC(std::string_view text);
// Case-insensitive and width-insensitive folding (full case folding, then NFKC-width folding).
std::string foldCaseAndWidth(std::string_view text);
// Case folding only.
std::string foldCase(std::string_view text);
// Diacritics removed (NFD, drop non-spacing marks, NFC).
std::string stripDiacritics(std::string_view text);
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);
// Extended grapheme clusters.
size_t graphemeCount(std::string_view text);
// The text's extended grapheme clusters, in order.
std::vector<std::string> graphemeClusters(std::string_view text);
// UTF-16 code units of the text.
std::u16string toUTF16(std::string_view text);
std::string fromUTF16(std::u16string_view text);
// Replaces invalid UTF-8 sequences with U+FFFD.
std::string sanitizeUTF8(std::string_view bytes);
// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUTF8(std::string_view bytes);
// Each byte taken as a Latin-1 character.
std::string latin1ToUTF8(std::string_view bytes);

// A collator for sorting: sort keys compare bytewise in the collation order. Its const operations
// may run on several threads at once. Invalid UTF-8 counts as U+FFFD everywhere.
class Collator {
public:
    enum class Strength { primary, secondary, tertiary, quaternary, identical };
    // locale "" means the root locale.
    explicit Collator(const std::string& locale = "", Strength strength = Strength::tertiary);
    ~Collator();
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;
    bool valid() const;
    std::string sortKey(std::string_view text) const;  // bytes, without the trailing zero
    int compare(std::string_view a, std::string_view b) const;  // <0, 0, >0
    // Collator-based search: byte offset and length (UTF-8) of the first match, or npos.
    struct Match { size_t offset = std::string::npos; size_t length = 0; };
    Match find(std::string_view haystack, std::string_view needle) const;
    Match findLast(std::string_view haystack, std::string_view needle) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sorvane
