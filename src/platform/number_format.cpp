#include "platform/number_format.h"

#include <unicode/unum.h>

#include "platform/unicode.h"

namespace sorvane {

std::optional<std::string> formatDecimal(double value, const std::string& locale, int maxFractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* f = unum_open(UNUM_DECIMAL, nullptr, 0, locale.c_str(), nullptr, &status);
    if (U_FAILURE(status) || f == nullptr) {
        if (f != nullptr) unum_close(f);
        return std::nullopt;
    }
    unum_setAttribute(f, UNUM_MIN_FRACTION_DIGITS, 0);
    unum_setAttribute(f, UNUM_MAX_FRACTION_DIGITS, maxFractionDigits < 0 ? 0 : maxFractionDigits);
    unum_setAttribute(f, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFEVEN);
    UChar buf[128];
    const int32_t n = unum_formatDouble(f, value, buf, 128, nullptr, &status);
    unum_close(f);
    if (U_FAILURE(status) || n <= 0 || n > 128) return std::nullopt;
    return fromUTF16(std::u16string_view(reinterpret_cast<const char16_t*>(buf), size_t(n)));
}

}  // namespace sorvane
