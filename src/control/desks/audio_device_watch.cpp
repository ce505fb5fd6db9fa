#include "control/desks/audio_device_watch.h"

#include <algorithm>

namespace sorvane {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string lowered(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) { return lowered(a) == lowered(b); }

std::string trimmedBlanks(const std::string& s) {
    size_t from = 0, to = s.size();
    while (from < to && (s[from] == ' ' || s[from] == '\t')) ++from;
    while (to > from && (s[to - 1] == ' ' || s[to - 1] == '\t')) --to;
    return s.substr(from, to - from);
}

// Characters, not bytes: a UTF-8 continuation byte adds none.
size_t characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A trailing " (12)", as a second unit of the same model is named.
std::string withoutUnitNumber(const std::string& s) {
    if (s.size() < 4 || s.back() != ')') return s;
    size_t i = s.size() - 1;
    size_t digits = 0;
    while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') {
        --i;
        ++digits;
    }
    if (digits == 0 || i < 2 || s[i - 1] != '(' || s[i - 2] != ' ') return s;
    return s.substr(0, i - 2);
}

// Letters and digits around an occurrence make it part of a longer word; any byte beyond ASCII
// counts as a letter.
bool wordCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool containsWord(const std::string& deviceName, const std::string& name) {
    if (name.empty()) return false;
    const std::string hay = lowered(deviceName), needle = lowered(name);
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) {
        const bool before = at > 0 && wordCharacter(hay[at - 1]);
        const size_t end = at + needle.size();
        const bool after = end < hay.size() && wordCharacter(hay[end]);
        if (!before && !after) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> ControllerAudioDevice::names(const std::optional<std::string>& endpoint,
                                                      const ControllerProfile* profile) {
    std::vector<std::string> candidates;
    if (endpoint) candidates.push_back(*endpoint);
    if (profile) {
        candidates.push_back(profile->name);
        candidates.insert(candidates.end(), profile->match.begin(), profile->match.end());
    }
    std::vector<std::string> kept;
    for (const std::string& candidate : candidates) {
        std::string n = trimmedBlanks(candidate);
        std::string low = lowered(n);
        if (low.size() >= 5 && low.compare(low.size() - 5, 5, " midi") == 0) n.resize(n.size() - 5);
        low = lowered(n);
        if (startsWith(low, "halvorn dj ")) n.erase(0, 11);
        else if (startsWith(low, "halvorn ")) n.erase(0, 8);
        else if (startsWith(low, "castellane ")) n.erase(0, 11);
        n = trimmedBlanks(withoutUnitNumber(n));
        if (characters(n) <= 2) continue;
        if (std::any_of(kept.begin(), kept.end(), [&](const std::string& k) { return equalIgnoringCase(k, n); }))
            continue;
        kept.push_back(n);
    }
    if (std::any_of(kept.begin(), kept.end(), [](const std::string& k) { return equalIgnoringCase(k, "KDC-FLX4"); }))
        kept.emplace_back("FLX4");
    std::stable_sort(kept.begin(), kept.end(),
                     [](const std::string& a, const std::string& b) { return characters(a) > characters(b); });
    return kept;
}

std::optional<size_t> ControllerAudioDevice::match(const std::vector<std::string>& deviceNames,
                                                   const std::optional<std::string>& endpoint,
                                                   const ControllerProfile* profile) {
    const std::vector<std::string> list = names(endpoint, profile);
    if (list.empty() || deviceNames.empty()) return std::nullopt;
    std::optional<size_t> best;
    size_t bestScore = 0;
    for (size_t d = 0; d < deviceNames.size(); ++d) {
        for (size_t i = 0; i < list.size(); ++i) {
            size_t bonus = 0;
            if (equalIgnoringCase(deviceNames[d], list[i])) bonus = 10000;
            else if (!containsWord(deviceNames[d], list[i])) continue;
            const size_t score = (list.size() - i) * 10 + bonus + characters(list[i]);
            if (!best || score > bestScore) {
                best = d;
                bestScore = score;
            }
            break;
        }
    }
    return best;
}

std::optional<AudioDeviceInfo> AudioDeviceWatch::preferred(const std::vector<AudioDeviceInfo>& devices,
                                                           const std::optional<std::string>& chosenName,
                                                           const std::optional<std::string>& endpoint,
                                                           const ControllerProfile* profile) {
    if (chosenName) {
        for (const auto& d : devices)
            if (d.name == *chosenName) return d;
        return std::nullopt;
    }
    std::vector<std::string> deviceNames;
    deviceNames.reserve(devices.size());
    for (const auto& d : devices) deviceNames.push_back(d.name);
    if (auto i = ControllerAudioDevice::match(deviceNames, endpoint, profile)) return devices[*i];
    return std::nullopt;
}

}  // namespace sorvane
