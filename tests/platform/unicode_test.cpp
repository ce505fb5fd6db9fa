#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/unicode.h"

namespace unicode_test {

using namespace sorvane;

namespace {
const std::string kComposed = "caf\xC3\xA9";       // café, é precomposed
const std::string kDecomposed = "cafe\xCC\x81";    // café, e + combining acute
}  // namespace

TEST(Unicode, NormalisationForms) {
    EXPECT_EQ(toNFC(kDecomposed), kComposed);
    EXPECT_EQ(toNFD(kComposed), kDecomposed);
    EXPECT_EQ(toNFKD("\xEF\xAC\x81"), "fi");                    // ﬁ ligature
    EXPECT_EQ(toNFKC("\xEF\xBC\xA1\xC2\xB2"), "A2");            // fullwidth A, superscript two
    EXPECT_EQ(toNFC("\xFF" "a"), "\xEF\xBF\xBD" "a");           // invalid byte becomes U+FFFD
    EXPECT_EQ(toNFC(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Unicode, Folding) {
    struct Case { const char* in; const char* caseFold; const char* caseWidth; };
    const Case cases[] = {
        {"Stra\xC3\x9F" "e", "strasse", "strasse"},                            // ß folds to ss
        {"\xEF\xBC\xA4\xEF\xBC\xAA", "\xEF\xBD\x84\xEF\xBD\x8A", "dj"},        // fullwidth ＤＪ
        {"\xEF\xBD\xB6\xEF\xBE\x9E", "\xEF\xBD\xB6\xEF\xBE\x9E", "\xE3\x82\xAC"},  // halfwidth ｶﾞ → ガ
        {"\xEF\xAC\x81", "fi", "fi"},                                          // ligature case-folds to fi
        {"x\xC2\xB2", "x\xC2\xB2", "x\xC2\xB2"},                               // superscript stays
        {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF", "\xCF\x83\xCE\xBF"},          // ΣΟ → σο
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foldCase(c.in), c.caseFold) << c.in;
        EXPECT_EQ(foldCaseAndWidth(c.in), c.caseWidth) << c.in;
    }
    EXPECT_EQ(stripDiacritics(kDecomposed), "cafe");
    EXPECT_EQ(stripDiacritics("Bj\xC3\xB6rk \xC3\x85" "ngstr\xC3\xB6m"), "Bjork Angstrom");
    EXPECT_EQ(toLower("\xC3\x89TAT"), "\xC3\xA9tat");
    EXPECT_EQ(toUpper("stra\xC3\x9F" "e"), "STRASSE");
}

TEST(Unicode, GraphemesAndUtf16) {
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemeCount(kDecomposed), 4u);
    EXPECT_EQ(graphemeCount("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1u);  // thumbs up + skin tone
    EXPECT_EQ(graphemeCount("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1u);  // flag
    EXPECT_EQ(graphemeCount("\r\n"), 1u);

    EXPECT_EQ(toUTF16("a\xC3\xA9\xF0\x9F\x8E\xB5"), (std::u16string{u'a', 0x00E9, 0xD83C, 0xDFB5}));
    EXPECT_EQ(fromUTF16(u"a\u00e9\U0001F3B5"), "a\xC3\xA9\xF0\x9F\x8E\xB5");
    EXPECT_EQ(fromUTF16(std::u16string{u'a', 0xD800}), "a\xEF\xBF\xBD");  // lone surrogate
}

TEST(Unicode, SanitizeReplacesOnlyInvalidSequences) {
    struct Case { std::string in; std::string out; };
    const std::string R = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"a\xC3", "a" + R},                       // truncated sequence
        {"\xC0\xAF", R + R},                      // overlong slash
        {"\xED\xA0\x80", R + R + R},              // encoded surrogate
        {"\xF0\x9F\x8E\xB5\xFF", "\xF0\x9F\x8E\xB5" + R},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitizeUTF8(c.in), c.out);
}

TEST(Unicode, CollatorSortsAndComparesByStrength) {
    Collator root;
    ASSERT_TRUE(root.valid());
    std::vector<std::string> words = {"zebra", "\xC3\x89" "clair", "apple", "Apple", "eclair", "10", "2"};
    std::sort(words.begin(), words.end(), [&](const auto& a, const auto& b) { return root.sortKey(a) < root.sortKey(b); });
    EXPECT_EQ(words, (std::vector<std::string>{"10", "2", "apple", "Apple", "eclair", "\xC3\x89" "clair", "zebra"}));
    for (size_t i = 0; i + 1 < words.size(); ++i) EXPECT_LT(root.compare(words[i], words[i + 1]), 0);

    Collator primary("", Collator::Strength::primary);
    EXPECT_EQ(primary.compare("\xC3\x89" "CLAIR", "eclair"), 0);
    EXPECT_EQ(primary.sortKey("\xC3\x89" "CLAIR"), primary.sortKey("eclair"));
    EXPECT_NE(root.compare("Apple", "apple"), 0);
    EXPECT_EQ(root.compare(kComposed, kDecomposed), 0);  // canonically equivalent
    EXPECT_EQ(root.sortKey("a").find('\0'), std::string::npos);
}

TEST(Unicode, CollatorSearchGivesUtf8Ranges) {
    Collator primary("", Collator::Strength::primary);
    const std::string hay = "Caf\xC3\xA9 del Mar \xE2\x80\x93 CAFE";  // "Café del Mar – CAFE"
    auto first = primary.find(hay, "cafe");
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(first.length, 5u);  // the é is two bytes
    auto last = primary.findLast(hay, "caf\xC3\xA9");
    EXPECT_EQ(last.offset, hay.size() - 4);
    EXPECT_EQ(last.length, 4u);
    EXPECT_EQ(primary.find(hay, "del").offset, 6u);
    EXPECT_EQ(primary.find(hay, "xyz").offset, std::string::npos);
    EXPECT_EQ(primary.find(hay, "").offset, std::string::npos);
    Collator tertiary;
    EXPECT_EQ(tertiary.find(hay, "cafe").offset, std::string::npos);
    EXPECT_EQ(tertiary.find("bad \xFF byte caf\xC3\xA9", "caf\xC3\xA9").offset, 11u);
}

}  // namespace unicode_test
