#include "control/router/profile_library.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "control/router/mapping_import.h"
#include "platform/paths.h"

namespace sorvane {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string lowered(std::string s) {
    for (char& c : s) c = lowerAscii(c);
    return s;
}

// Letters and digits join a word; any byte beyond ASCII counts as a letter.
bool wordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string trimmedBlanks(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

}  // namespace

struct ProfileLibrary::Loaded {
    std::filesystem::path dir;
    std::string suffix;  // "json" or "midi.csv"
    std::mutex lock;
    std::optional<std::vector<std::string>> signature;
    std::vector<Entry> profiles;
    int64_t count = 0;
    std::map<std::string, int64_t> picks;

    // Caller holds the lock.
    void refresh() {
        std::vector<std::pair<std::string, std::filesystem::path>> files;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::string low = lowered(name);
            const std::string tail = "." + suffix;
            if (low.size() > tail.size() && low.compare(low.size() - tail.size(), tail.size(), tail) == 0)
                files.emplace_back(name, it->path());
        }
        std::sort(files.begin(), files.end());
        std::vector<std::string> print{dir.string()};
        for (const auto& [name, path] : files) {
            std::error_code e1, e2;
            const auto size = std::filesystem::file_size(path, e1);
            const auto time = std::filesystem::last_write_time(path, e2);
            const auto stamp = e2 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
            print.push_back(name + "|" + (e1 ? std::string("-1") : std::to_string(size)) + "|" + std::to_string(stamp));
        }
        if (signature && *signature == print) return;
        profiles.clear();
        for (const auto& [name, path] : files) {
            if (suffix == "json") {
                if (auto p = ControllerProfile::load(path)) profiles.push_back({path, std::move(p.value())});
            } else if (auto p = CratelineMappingImporter::importProfile(path)) {
                profiles.push_back({path, std::move(p.value())});
            }
        }
        signature = std::move(print);
        picks.clear();
        if (!files.empty()) ++count;
    }

    std::optional<Entry> best(const std::string& endpoint) {
        std::lock_guard g(lock);
        refresh();
        int64_t index = -1;
        if (auto it = picks.find(endpoint); it != picks.end()) {
            index = it->second;
        } else {
            std::vector<std::vector<std::string>> patterns;
            patterns.reserve(profiles.size());
            for (const auto& e : profiles) patterns.push_back(e.profile.match);
            if (auto i = bestIndex(patterns, endpoint)) index = int64_t(*i);
            picks[endpoint] = index;
        }
        if (index < 0 || size_t(index) >= profiles.size()) return std::nullopt;
        return profiles[size_t(index)];
    }

    std::vector<Entry> all() {
        std::lock_guard g(lock);
        refresh();
        return profiles;
    }
};

namespace {
std::shared_ptr<ProfileLibrary::Loaded> cacheFor(const std::filesystem::path& dir, const std::string& suffix) {
    static std::mutex registryLock;
    static std::map<std::string, std::shared_ptr<ProfileLibrary::Loaded>> caches;
    const std::string standard = dir.empty() ? std::string() : paths::standardized(dir.string());
    std::lock_guard g(registryLock);
    auto& slot = caches[suffix + "|" + standard];
    if (!slot) {
        slot = std::make_shared<ProfileLibrary::Loaded>();
        slot->dir = standard;
        slot->suffix = suffix;
    }
    return slot;
}
}  // namespace

ProfileLibrary::ProfileLibrary(std::filesystem::path bundledDirectory, std::filesystem::path cratelineDirectory)
    : bundled_(cacheFor(bundledDirectory, "json")), crateline_(cacheFor(cratelineDirectory, "midi.csv")) {}

std::filesystem::path ProfileLibrary::defaultBundledDirectory() { return paths::resources() / "Mappings"; }

std::filesystem::path ProfileLibrary::defaultCratelineDirectory() {
    if (auto root = paths::environment("SORVANE_CRATELINE_RESOURCES")) return std::filesystem::path(*root) / "MidiMappings";
    return "/Applications/crateline 7/crateline.app/Contents/Resources/MidiMappings";
}

std::vector<ProfileLibrary::Entry> ProfileLibrary::bundledProfiles() const { return bundled_->all(); }
std::vector<ProfileLibrary::Entry> ProfileLibrary::cratelineProfiles() const { return crateline_->all(); }

std::optional<ProfileLibrary::Entry> ProfileLibrary::bundledMatch(const std::string& endpoint) const {
    return bundled_->best(endpoint);
}

std::optional<ProfileLibrary::Entry> ProfileLibrary::cratelineMatch(const std::string& endpoint) const {
    return crateline_->best(endpoint);
}

std::optional<ProfileLibrary::Entry> ProfileLibrary::cratelineList(const ControllerProfile& shipped,
                                                                   const std::string& endpoint) const {
    if (auto e = cratelineMatch(endpoint)) return e;
    for (const auto& pattern : shipped.match)
        if (auto e = cratelineMatch(pattern)) return e;
    return std::nullopt;
}

std::optional<ControllerProfile> ProfileLibrary::profile(const std::string& endpoint) const {
    auto shipped = bundledMatch(endpoint);
    if (!shipped) {
        if (auto e = cratelineMatch(endpoint)) return e->profile;
        return std::nullopt;
    }
    ControllerProfile completed = shipped->profile.withModelTraits();
    auto list = cratelineList(shipped->profile, endpoint);
    if (!list) return completed;
    return supplemented(completed, list->profile);
}

int64_t ProfileLibrary::parses() const {
    int64_t n = 0;
    for (const auto& c : {bundled_, crateline_}) {
        std::lock_guard g(c->lock);
        n += c->count;
    }
    return n;
}

std::optional<size_t> ProfileLibrary::matchScore(const std::string& rawPattern, const std::string& endpoint) {
    const std::string pattern = trimmedBlanks(rawPattern);
    if (pattern.empty() || endpoint.empty()) return std::nullopt;
    const std::string hay = lowered(endpoint), needle = lowered(pattern);
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) {
        const bool before = at > 0 && wordByte(hay[at - 1]);
        const size_t end = at + needle.size();
        const bool after = end < hay.size() && wordByte(hay[end]);
        if (!before && !after) return characters(pattern);
    }
    return std::nullopt;
}

std::optional<size_t> ProfileLibrary::bestIndex(const std::vector<std::vector<std::string>>& patterns,
                                                const std::string& endpoint) {
    std::optional<size_t> best;
    size_t bestScore = 0;
    for (size_t i = 0; i < patterns.size(); ++i) {
        std::optional<size_t> score;
        for (const auto& p : patterns[i])
            if (auto s = matchScore(p, endpoint); s && (!score || *s > *score)) score = s;
        if (score && (!best || *score > bestScore)) {
            best = i;
            bestScore = *score;
        }
    }
    return best;
}

std::optional<ProfileLibrary::Entry> ProfileLibrary::bestMatch(const std::vector<Entry>& entries,
                                                               const std::string& endpoint) {
    std::vector<std::vector<std::string>> patterns;
    patterns.reserve(entries.size());
    for (const auto& e : entries) patterns.push_back(e.profile.match);
    if (auto i = bestIndex(patterns, endpoint)) return entries[*i];
    return std::nullopt;
}

std::vector<uint16_t> ProfileLibrary::missingAddresses(const ControllerProfile& of, const ControllerProfile& in) {
    std::set<uint16_t> present, missing;
    for (const auto& b : in.inputs) present.insert(addressKey(b));
    for (const auto& b : of.inputs)
        if (!present.count(addressKey(b))) missing.insert(addressKey(b));
    return {missing.begin(), missing.end()};
}

ControllerProfile ProfileLibrary::supplemented(const ControllerProfile& base, const ControllerProfile& from) {
    ControllerProfile p = base;
    if (!p.parameters) p.parameters = from.parameters;
    std::map<uint16_t, std::string> priorities;
    for (const auto& b : from.outputs)
        if (const std::string* text = b.option("Priority")) priorities[addressKey(b)] = *text;
    if (!priorities.empty())
        for (auto& b : p.outputs)
            if (!b.has("Priority"))
                if (auto it = priorities.find(addressKey(b)); it != priorities.end()) b.setOption("Priority", it->second);
    const std::vector<uint16_t> missing = missingAddresses(from, p);
    if (missing.empty()) return p;
    const std::set<uint16_t> wanted(missing.begin(), missing.end());
    for (const auto& b : from.inputs)
        if (wanted.count(addressKey(b))) p.inputs.push_back(b);
    std::set<uint16_t> outputs;
    for (const auto& b : p.outputs) outputs.insert(addressKey(b));
    for (const auto& b : from.outputs)
        if (!outputs.count(addressKey(b))) p.outputs.push_back(b);
    return p;
}

std::function<bool(const std::string&)> sameUnit(const std::vector<ProfileLibrary::Entry>& profiles,
                                                 const std::string& endpoint) {
    auto own = ProfileLibrary::bestMatch(profiles, endpoint);
    std::optional<std::filesystem::path> location;
    if (own) location = own->url;
    std::vector<std::vector<std::string>> patterns;
    std::vector<std::filesystem::path> urls;
    for (const auto& e : profiles) {
        patterns.push_back(e.profile.match);
        urls.push_back(e.url);
    }
    return [location, patterns, urls](const std::string& source) {
        if (!location) return false;
        auto i = ProfileLibrary::bestIndex(patterns, source);
        return i && urls[*i] == *location;
    };
}

}  // namespace sorvane
