// The player settings files on a medium, written only while they still hold what the system wrote.
#include <algorithm>

#include "library/device_export/device_export_naming.h"
#include "library/device_export/device_exporter.h"
#include "platform/atomic_file.h"
#include "platform/unicode.h"
#include "platform/volume_info.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::optional<std::vector<uint8_t>> settingsRead(const fs::path& file) {
    auto text = readFile(file);
    if (!text) return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

}  // namespace

std::string DeviceExporter::fileSystemTypeName(const Path& path) {
    if (auto type = DeviceExportNaming::typeOverride(path)) return toLower(*type);
    const auto facts = volumeFacts(path);
    return facts ? toLower(facts->fsType) : std::string();
}

std::string DeviceExporter::mySettingsFolder(const Path& root) {
    return fileSystemTypeName(root).find("hfs") != std::string::npos ? ".HALVORN" : "HALVORN";
}

void DeviceExporter::writeMySettings(const MySettingsRequest& request, const Path& root, Manifest& manifest,
                                     Result& result) {
    auto digests = manifest.mySettings.value_or(std::map<std::string, std::string>{});
    const fs::path folder = root / mySettingsFolder(root);
    const std::pair<const char*, std::optional<Bytes>> files[] = {
        {MySettingsFiles::mySetting, request.settings ? std::optional(MySettingsFiles::mySettingFile(*request.settings)) : std::nullopt},
        {MySettingsFiles::mySetting2, request.settings ? std::optional(MySettingsFiles::mySetting2File(*request.settings)) : std::nullopt},
        {MySettingsFiles::kmxMySetting, request.settings ? std::optional(MySettingsFiles::kmxMySettingFile(*request.settings)) : std::nullopt},
        {MySettingsFiles::devSetting, MySettingsFiles::devSettingFile(request.dev)},
    };
    for (const auto& [name, data] : files) {
        if (!data) continue;
        const fs::path target = folder / name;
        bool write = false;
        const auto existing = settingsRead(target);
        std::error_code ec;
        if (!existing) {
            if (fs::exists(fs::symlink_status(target, ec))) {
                result.mySettingsLeft.push_back(name);
                continue;
            }
            write = true;
        } else if (std::string(name) == MySettingsFiles::devSetting) {
            continue;
        } else {
            const auto it = digests.find(name);
            const bool ours = it != digests.end() && it->second == sha(*existing);
            if (*existing == *data) continue;
            if (!ours) {
                result.mySettingsLeft.push_back(name);
                continue;
            }
            write = true;
        }
        if (!write) continue;
        if (!replace(target, *data)) {
            result.mySettingsFailed.push_back(name);
            continue;
        }
        digests[name] = sha(*data);
        result.mySettingsWritten.push_back(name);
    }
    if (digests.empty()) manifest.mySettings.reset();
    else manifest.mySettings = std::move(digests);
}

std::vector<std::string> DeviceExporter::updateMySettings(const Path& root, const DJSystemSettings& settings,
                                                          const std::vector<std::string>& names) {
    MediumLock lock(root);
    auto read = readManifest(root);
    std::optional<Manifest> manifest = read.manifest;  // a newer manifest is left alone
    const fs::path folder = root / mySettingsFolder(root);
    std::vector<std::string> written;
    for (const auto& name : names) {
        const fs::path target = folder / name;
        const auto existing = settingsRead(target);
        if (!existing) continue;
        std::optional<Bytes> merged;
        if (name == MySettingsFiles::mySetting) merged = MySettingsFiles::mergedMySetting(*existing, settings);
        else if (name == MySettingsFiles::mySetting2) {
            if (MySettingsFiles::origin(*existing, name) != MySettingsFiles::Origin::invalid)
                merged = MySettingsFiles::mySetting2File(settings);
        } else if (name == MySettingsFiles::kmxMySetting)
            merged = MySettingsFiles::mergedKMXMySetting(*existing, settings);
        if (!merged) continue;
        if (!replace(target, *merged)) continue;
        written.push_back(name);
        if (manifest) {
            if (!manifest->mySettings) manifest->mySettings.emplace();
            (*manifest->mySettings)[name] = sha(*merged);
        }
    }
    if (manifest && !written.empty()) (void)writeManifest(root, *manifest);
    return written;
}

std::optional<DJSystemSettings> DeviceExporter::importMySettings(const Path& root, const DJSystemSettings& base) {
    DJSystemSettings current = base;
    bool found = false;
    const fs::path folder = root / mySettingsFolder(root);
    for (const char* name : {MySettingsFiles::mySetting, MySettingsFiles::mySetting2, MySettingsFiles::kmxMySetting}) {
        const auto data = settingsRead(folder / name);
        if (!data) continue;
        if (auto r = MySettingsFiles::read(*data, name, current)) {
            current = *r;
            found = true;
        }
    }
    if (!found) return std::nullopt;
    return current;
}

bool DeviceExporter::hiddenFolderIsOurs(const Path& root, const Manifest& manifest) {
    std::error_code ec;
    for (fs::directory_iterator it(root / ".HALVORN", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool ours = (manifest.mySettings && manifest.mySettings->contains(name)) || name == ".DS_Store" ||
                          name.starts_with("._") || name.ends_with(".svtmp") || name.ends_with(".svold");
        if (!ours) return false;
    }
    return true;
}

}  // namespace sorvane
