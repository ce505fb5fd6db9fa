#pragma once
// Locale-aware decimal numbers from ICU's locale data (no C library locales involved).
#include <optional>
#include <string>

namespace sorvane {

// The value in the locale's decimal style (its decimal mark and grouping), with at most
// `maxFractionDigits` fraction digits and none when they round to zero, rounded half to even.
// Nothing when ICU cannot format it.
std::optional<std::string> formatDecimal(double value, const std::string& locale, int maxFractionDigits);

}  // namespace sorvane
