#include "library/backup/relocator.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

#include "library/store/json_cursor.h"
#include "platform/paths.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

using NameIndex = std::unordered_map<std::string, fs::path>;

NameIndex buildIndex(const fs::path& folder, const std::unordered_set<std::string>& wanted) {
    NameIndex index;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return index;
    const fs::recursive_directory_iterator end;
    while (it != end) {
        const fs::path p = it->path();
        std::string name = toNFC(p.filename().string());
        if (wanted.count(name) != 0 && index.count(name) == 0) {
            std::error_code sec;
            const auto st = it->symlink_status(sec);
            // Only paths the library file can hold (UTF-8) can take a track.
            if (!sec && fs::is_regular_file(st) && isValidUTF8(p.string())) index.emplace(std::move(name), p);
        }
        // Unreadable folders are skipped by the iterator; any other listing error ends the walk.
        it.increment(ec);
        if (ec) break;
    }
    return index;
}

}  // namespace

std::string Relocator::Missing::fileName() const { return lastComponent(path); }

std::vector<fs::path> Relocator::standardFolders() {
    // The platform's music and movie folders carry the application's own sub-folder.
    return {paths::music().parent_path(), paths::movies().parent_path(), paths::desktop()};
}

std::map<std::string, fs::path> Relocator::autoRelocate(const std::vector<Missing>& missing,
                                                        const std::vector<fs::path>& searchFolders,
                                                        const std::vector<fs::path>& standardFolders,
                                                        const std::function<bool(const fs::path&)>& inCollection) {
    std::map<std::string, fs::path> result;
    if (missing.empty()) return result;
    std::unordered_set<std::string> wanted;
    for (const auto& m : missing) wanted.insert(toNFC(m.fileName()));
    std::unordered_map<std::string, NameIndex> cache;
    auto indexOf = [&](const fs::path& folder) -> const NameIndex& {
        std::string key = folder.string();
        if (!key.empty() && key.front() == '/') key = paths::standardized(key);
        auto it = cache.find(key);
        if (it == cache.end()) it = cache.emplace(key, buildIndex(folder, wanted)).first;
        return it->second;
    };
    for (const auto& m : missing) {
        if (m.path.rfind("/.vol/", 0) == 0 || m.path.find("/.Trash/") != std::string::npos) continue;
        const std::string name = toNFC(m.fileName());
        std::vector<fs::path> folders{folderOf(m.path)};
        for (const auto& f : searchFolders) {
            std::error_code ec;
            if (fs::exists(f, ec)) folders.push_back(f);
        }
        folders.insert(folders.end(), standardFolders.begin(), standardFolders.end());
        std::optional<fs::path> candidate;
        for (const auto& f : folders) {
            const NameIndex& index = indexOf(f);
            if (const auto hit = index.find(name); hit != index.end()) {
                candidate = hit->second;
                break;
            }
        }
        if (!candidate || inCollection(*candidate)) continue;
        result[m.id] = *candidate;
    }
    return result;
}

std::map<std::string, fs::path> Relocator::relocate(const std::vector<Missing>& missing, const fs::path& firstTo) {
    std::map<std::string, fs::path> result;
    if (missing.empty()) return result;
    result[missing.front().id] = firstTo;
    const fs::path folder = firstTo.parent_path();
    for (size_t i = 1; i < missing.size(); ++i) {
        // A stored path without a file name ("/a/b/", "..") names no file beside the chosen one;
        // joining it would point the track at the folder itself.
        const std::string name = missing[i].fileName();
        if (name.empty() || name == "." || name == "..") continue;
        const fs::path candidate = folder / name;
        std::error_code ec;
        const auto st = fs::status(candidate, ec);
        if (!ec && fs::exists(st) && !fs::is_directory(st) && isValidUTF8(candidate.string()))
            result[missing[i].id] = candidate;
    }
    return result;
}

}  // namespace sorvane
