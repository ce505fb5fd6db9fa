#include "platform/paths.h"

#include <cstdlib>
#include <sstream>
#include <mutex>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "platform/atomic_file.h"

namespace sorvane::paths {

namespace {

std::mutex gMutex;
fs::path gTestHome;  // non-empty while a test has injected a home

bool testing() {
    std::lock_guard<std::mutex> lock(gMutex);
    return !gTestHome.empty();
}

// An XDG variable, ignored while a test home is set; relative values are invalid and ignored.
std::optional<fs::path> xdgVariable(const char* name) {
    if (testing()) return std::nullopt;
    auto v = environment(name);
    if (!v || (*v)[0] != '/') return std::nullopt;
    return fs::path(*v);
}

fs::path configHome() {
    if (auto v = xdgVariable("XDG_CONFIG_HOME")) return *v;
    return home() / ".config";
}

fs::path dataHome() {
    if (auto v = xdgVariable("XDG_DATA_HOME")) return *v;
    return home() / ".local" / "share";
}

// A user folder from user-dirs.dirs (lines like XDG_MUSIC_DIR="$HOME/Music"), else the fallback.
fs::path userDir(const char* key, const char* fallback) {
    if (auto v = xdgVariable(key)) return *v;
    // A regular file only: a FIFO there would block the start, a device read on for ever.
    const auto text = readFile(configHome() / "user-dirs.dirs");
    std::istringstream in(text ? *text : std::string());
    std::string line;
    const std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            if (!rest.empty() && rest[0] != '/') continue;
            fs::path p = home();
            if (rest.size() > 1) p /= rest.substr(1);
            return p;
        }
        if (!value.empty() && value[0] == '/') return value;
    }
    return home() / fallback;
}

fs::path storeOr(const char* variable, const char* name) {
    if (auto v = environment(variable)) return fs::path(*v);
    return applicationSupport() / name;
}

}  // namespace

std::optional<std::string> environment(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

void setHomeForTesting(const fs::path& home) {
    std::lock_guard<std::mutex> lock(gMutex);
    gTestHome = home;
}

fs::path home() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gTestHome.empty()) return gTestHome;
    }
    if (auto h = environment("HOME")) return fs::path(*h);
    struct passwd pw{};
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return fs::path(result->pw_dir);
    return fs::path("/");
}

fs::path applicationSupport() { return dataHome() / "Sorvane"; }
fs::path config() { return configHome() / "Sorvane"; }
fs::path music() { return userDir("XDG_MUSIC_DIR", "Music") / "Sorvane"; }
fs::path documents() { return userDir("XDG_DOCUMENTS_DIR", "Documents") / "Sorvane"; }
fs::path movies() { return userDir("XDG_VIDEOS_DIR", "Videos") / "Sorvane"; }
fs::path desktop() { return userDir("XDG_DESKTOP_DIR", "Desktop"); }
fs::path userMusic() { return userDir("XDG_MUSIC_DIR", "Music"); }
fs::path userMovies() { return userDir("XDG_VIDEOS_DIR", "Videos"); }
fs::path userDocuments() { return userDir("XDG_DOCUMENTS_DIR", "Documents"); }

fs::path libraryStore() { return storeOr("SORVANE_LIBRARY_STORE", "Library"); }
fs::path analysisCache() { return storeOr("SORVANE_ANALYSIS_CACHE", "Analysis"); }
fs::path cueStore() { return storeOr("SORVANE_CUE_STORE", "Cues"); }
fs::path trackEdits() { return storeOr("SORVANE_TRACK_EDITS", "TrackEdits"); }
fs::path radarCache() { return storeOr("SORVANE_RADAR_CACHE", "RadarEmbedding"); }
fs::path stemsCache() { return storeOr("SORVANE_STEMS_CACHE", "Stems"); }
fs::path cloudState() { return storeOr("SORVANE_CLOUD_STATE", "Cloud"); }
fs::path storeFolder(const std::string& name) { return applicationSupport() / name; }

std::string standardized(const std::string& path) {
    if (path.empty()) return {};
    std::string input = path;
    if (input[0] != '/') {
        // A relative path is taken from the current folder, lexically.
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        input = (ec ? std::string("/") : cwd.string()) + "/" + input;
    }
    std::vector<std::string_view> parts;
    std::string_view s(input);
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find('/', i);
        if (j == std::string_view::npos) j = s.size();
        std::string_view c = s.substr(i, j - i);
        if (c.empty() || c == ".") {
        } else if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(c);
        }
        i = j + 1;
    }
    if (parts.empty()) return "/";
    std::string out;
    for (auto p : parts) {
        out += '/';
        out += p;
    }
    return out;
}

bool isInside(const fs::path& root, const fs::path& candidate) {
    std::string r = standardized(root.string());
    std::string c = standardized(candidate.string());
    if (r.empty() || c.empty()) return false;
    if (r == "/") return true;
    return c == r || (c.size() > r.size() && c.compare(0, r.size(), r) == 0 && c[r.size()] == '/');
}

fs::path executableDirectory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path();
}

fs::path resources() {
    if (auto r = environment("SORVANE_RESOURCES")) return fs::path(*r);
    const fs::path bin = executableDirectory();
    if (bin.empty()) return {};
    return bin.parent_path() / "share" / "sorvane";
}

}  // namespace sorvane::paths
