#include "control/router/mic_low_latency.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace sorvane::MicLowLatency {

namespace {

std::string normalised(const std::string& name) {
    std::string s;
    s.reserve(name.size());
    for (unsigned char c : name) s.push_back(char(std::toupper(c)));
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && space((unsigned char)s.back())) s.pop_back();
    size_t start = 0;
    while (start < s.size() && space((unsigned char)s[start])) ++start;
    s.erase(0, start);
    for (std::string_view prefix : {"HALVORN DJ ", "HALVORN ", "CASTELLANE "}) {
        if (s.rfind(prefix, 0) == 0) {
            s.erase(0, prefix.size());
            break;
        }
    }
    return s;
}

}  // namespace

bool modelMatches(const std::string& a, const std::string& b) {
    const std::string x = normalised(a), y = normalised(b);
    if (x.empty() || y.empty()) return false;
    return x.find(y) != std::string::npos || y.find(x) != std::string::npos;
}

std::optional<int> lockedMode(bool setting, bool connected, const std::string& device) {
    if (!setting || !connected) return std::nullopt;
    for (const char* model : {"KDC-RR", "KDC-RB", "KDC-WeGA", "KDC-ERGO"})
        if (modelMatches(device, model)) return std::nullopt;
    if (modelMatches(device, "KDC-800")) return 2;
    if (modelMatches(device, "KDC-FLX4")) return 3;
    return std::nullopt;
}

}  // namespace sorvane::MicLowLatency
