#include "library/store/usage_reporter.h"

#include <limits>

#include "platform/unicode.h"

namespace sorvane {

namespace {

bool allowed(const std::string& g) {
    if (g.size() != 1) return false;
    const char c = g[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == ':' || c == '-';
}

// The longest run of whole characters within 64 UTF-16 code units.
std::string cutUtf16(std::string_view text, size_t units) {
    std::string out;
    size_t used = 0;
    for (const std::string& g : graphemeClusters(text)) {
        const size_t n = toUTF16(g).size();
        if (used + n > units) break;
        used += n;
        out += g;
    }
    return out;
}

}  // namespace

std::string UsageReporter::clean(std::string_view name) {
    std::string out;
    int kept = 0;
    for (const std::string& g : graphemeClusters(name)) {
        if (kept == 64) break;
        out += allowed(g) ? g : std::string("_");
        ++kept;
    }
    return out;
}

void UsageReporter::count(std::string_view name, int64_t amount) {
    if (disabled_ || amount <= 0) return;
    int64_t& c = counters_[clean(name)];
    // A counter saturates rather than wrapping into a negative count.
    c = c > std::numeric_limits<int64_t>::max() - amount ? std::numeric_limits<int64_t>::max() : c + amount;
}

void UsageReporter::controllerConnected(std::string_view name) {
    if (disabled_) return;
    count("controller.connect", 1);
    controllers_.insert(cutUtf16(name, 64));
}

}  // namespace sorvane
