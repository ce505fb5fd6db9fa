#include "library/interchange/crateline_browse_settings.h"

#include "library/store/json_cursor.h"
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/paths.h"

namespace sorvane {

std::filesystem::path CratelineBrowseSettings::defaultURL() {
    return paths::home() / "Library/Application Support/Halvorn/crateline6/crateline3.settings";
}

std::optional<bool> CratelineBrowseSettings::writeMyTag(const std::filesystem::path& file) {
    auto text = readFile(file);
    if (!text || !isValidUTF8(*text)) return std::nullopt;
    static constexpr std::string_view marker = "name=\"writeMytag\" val=\"";
    const auto at = text->find(marker);
    if (at == std::string::npos) return std::nullopt;
    const size_t start = at + marker.size();
    const auto end = text->find('"', start);
    if (end == std::string::npos || end == start) return std::nullopt;
    std::string_view digits = std::string_view(*text).substr(start, end - start);
    if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);  // "+1" reads as 1
    if (!digits.empty() && (digits.front() == '+')) return std::nullopt;
    const auto value = parseInt(digits);
    if (!value) return std::nullopt;
    return *value != 0;
}

}  // namespace sorvane
