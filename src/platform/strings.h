#pragma once
// User-visible texts. Every text is a localisation key resolved in the English table
// (resources/strings/en.json, compiled into the binary). A missing key resolves to itself.
//
// Formatting follows the platform's specifiers: %@ (text), %d %i %ld %lld %u %lu (integers),
// %f %.Nf %g (doubles), %% and positional forms like %1$@ and %2$ld.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvane {

using FormatArg = std::variant<std::string, int64_t, double>;

// The text for a key, or the key itself.
std::string L(std::string_view key);
// The formatted text for a key.
std::string L(std::string_view key, const std::vector<FormatArg>& args);
// Formats with the specifiers above. Missing arguments format as empty.
std::string formatString(std::string_view format, const std::vector<FormatArg>& args);
// Whether the table has the key.
bool hasString(std::string_view key);

// The arguments a format takes, in argument order: 's' for text (%@, %s), 'i' for integers
// (%d %i %u %x %o %c), 'f' for doubles (%f %e %g %a). nullopt when the format is inconsistent:
// positional and sequential specifiers mixed, a positional argument left out, or one argument
// used with two kinds. A '%' that starts no specifier is a fault as well.
std::optional<std::string> formatArguments(std::string_view format);

}  // namespace sorvane
