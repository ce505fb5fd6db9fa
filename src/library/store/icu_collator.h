#pragma once
// Collation keys for sorting names: ICU sort keys compared as unsigned bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct UCollator;

namespace sorvane {

class ICUCollator {
public:
    // An ICU collator for the locale; `primary` limits it to primary strength. When ICU cannot
    // open one the object holds none and sort keys are the texts' UTF-8 bytes.
    ICUCollator(const std::string& locale, bool primary);
    ~ICUCollator();
    ICUCollator(const ICUCollator&) = delete;
    ICUCollator& operator=(const ICUCollator&) = delete;

    bool hasCollator() const { return collator_ != nullptr; }
    // The collation key of the text (from its UTF-16 form); never fails.
    std::string sortKey(std::string_view text) const;
    // -1, 0 or 1 comparing unsigned bytes; a prefix orders first.
    static int compare(std::string_view a, std::string_view b);

    // A match of a pattern in a text by the collator's rules, in UTF-16 code units.
    struct Match {
        int64_t start = 0;
        int64_t length = 0;
        int64_t textLength = 0;
        bool operator==(const Match&) const = default;
    };
    // The first match, or the last with `last`; none for an empty pattern or text. Without a
    // collator a plain substring search (case and accents count).
    std::optional<Match> search(std::string_view pattern, std::string_view text, bool last) const;

private:
    UCollator* collator_ = nullptr;
};

}  // namespace sorvane
