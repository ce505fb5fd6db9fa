#include "library/interchange/collection_auto_export.h"

#include <system_error>

#include "platform/atomic_file.h"
#include "platform/defaults.h"
#include "platform/json.h"

namespace sorvane {

namespace fs = std::filesystem;

std::optional<std::string> CollectionAutoExport::dropboxPath(const fs::path& home, bool business) {
    const auto text = readFile(home / ".dropbox" / "info.json");
    if (!text) return std::nullopt;
    const auto json = parseJson(*text);
    if (!json || !json->is_object()) return std::nullopt;
    const auto account = json->find(business ? "business" : "personal");
    if (account == json->end() || !account->is_object()) return std::nullopt;
    const auto path = account->find("path");
    if (path == account->end() || !path->is_string()) return std::nullopt;
    const std::string p = path->get<std::string>();
    if (!p.starts_with('/')) return std::nullopt;
    return p;
}

std::string CollectionAutoExport::defaultDirectory(const fs::path& home, bool create) {
    auto dropbox = dropboxPath(home, true);
    if (!dropbox) dropbox = dropboxPath(home, false);
    if (!dropbox) return {};
    const fs::path folder = fs::path(*dropbox) / "crateline" / "xml";
    std::error_code ec;
    if (create && !fs::exists(fs::symlink_status(folder, ec))) fs::create_directories(folder, ec);
    return folder.string();
}

std::string CollectionAutoExport::directory(const std::optional<std::string>& stored, const fs::path& home,
                                            bool create) {
    return stored ? *stored : defaultDirectory(home, create);
}

std::optional<fs::path> CollectionAutoExport::target(bool enabled, const std::string& directory) {
    if (!enabled || directory.empty()) return std::nullopt;
    std::error_code ec;
    if (!fs::exists(fs::path(directory), ec)) return std::nullopt;
    return fs::path(directory) / fileName;
}

std::optional<fs::path> CollectionAutoExport::quitTarget(const Defaults& defaults, const fs::path& home) {
    if (defaults.boolValue(enableKey) != true) return std::nullopt;
    // A stored folder is never re-created: only the default one is made when missing.
    return target(true, directory(defaults.stringValue(directoryKey), home, true));
}

bool CratelineXmlCheck::run(Defaults& defaults, const std::optional<std::string>& xmlPath,
                            const std::function<bool(const std::string&)>& fileExists) {
    if (defaults.intValue(key).value_or(0) != 0) return false;
    if (!xmlPath || xmlPath->empty()) return false;
    if (!fileExists(*xmlPath)) return false;
    defaults.set(showKey, true);
    defaults.set(key, int64_t(1));
    return true;
}

bool CratelineXmlCheck::existsAsFile(const std::string& path) {
    std::error_code ec;
    const auto s = fs::status(fs::path(path), ec);
    return !ec && fs::exists(s) && !fs::is_directory(s);
}

}  // namespace sorvane
