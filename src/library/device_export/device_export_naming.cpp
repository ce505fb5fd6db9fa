#include "library/device_export/device_export_naming.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/paths.h"
#include "platform/unicode.h"
#include "platform/volume_info.h"

namespace sorvane {

namespace {

std::u32string namingScalars(const std::string& text) {
    std::u32string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0, n = text.size();
    while (i < n) {
        unsigned char c = s[i];
        char32_t cp;
        int len;
        if (c < 0x80) cp = c, len = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, len = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, len = 3;
        else if ((c >> 3) == 30) cp = c & 0x07, len = 4;
        else { out.push_back(0xFFFD); ++i; continue; }
        if (i + len > n) { out.push_back(0xFFFD); break; }
        bool bad = false;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) bad = true;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (bad) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string namingUTF8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) out.push_back(char(c));
        else if (c < 0x800) out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        else
            out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                    char(0x80 | (c & 0x3F))};
    }
    return out;
}

bool namingIsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::u32string namingTrim(std::u32string s) {
    size_t a = 0, b = s.size();
    while (a < b && namingIsSpace(s[a])) ++a;
    while (b > a && namingIsSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Stem and extension at the last dot, unless that dot is the first character.
std::pair<std::u32string, std::u32string> namingSplit(const std::u32string& name, bool dotFirstCounts) {
    const auto dot = name.rfind(U'.');
    if (dot == std::u32string::npos || (dot == 0 && !dotFirstCounts)) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::string>& overrides() {
    static std::map<std::string, std::string> o;
    return o;
}

}  // namespace

bool DeviceExportNaming::isInhibited(char32_t c) {
    return c == 47 || c == 92 || c == 58 || c == 63 || c == 42 || c == 34 || c == 60 || c == 62 || c == 124 || c == 126;
}

std::string DeviceExportNaming::replaceInhibited(const std::string& text) {
    auto s = namingScalars(text);
    for (auto& c : s)
        if (isInhibited(c)) c = U'_';
    return namingUTF8(s);
}

std::string DeviceExportNaming::folder(const std::string& name, const std::string& fallback) {
    std::string text = name.empty() ? fallback : replaceInhibited(namingUTF8(namingTrim(namingScalars(name))));
    if (!text.empty() && text.back() == '.') text.back() = '_';
    text = toNFC(text);
    if (text.empty()) return fallback;
    auto s = namingScalars(text);
    if (s.size() > nameLimit) s.resize(nameLimit);
    s = namingTrim(s);
    while (!s.empty() && s.back() == U'.') s.pop_back();
    return namingUTF8(s);
}

std::string DeviceExportNaming::fileName(const std::string& sourcePath) {
    const auto slash = sourcePath.rfind('/');
    const std::string last = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
    auto [stem, ext] = namingSplit(namingScalars(last), false);
    const std::string composed = toNFC(replaceInhibited(namingUTF8(stem)) + namingUTF8(ext));
    auto s = namingScalars(composed);
    if (s.size() <= nameLimit) return composed;
    const auto extension = namingSplit(s, false).second;
    const int64_t keep = int64_t(nameLimit) - int64_t(extension.size());
    if (keep < 1) return namingUTF8(extension);
    return namingUTF8(s.substr(0, size_t(keep)) + extension);
}

std::string DeviceExportNaming::numbered(const std::string& name, int64_t n) {
    const auto suffix = namingScalars("-" + std::to_string(n));
    const auto whole = namingScalars(name);
    auto [stem, ext] = namingSplit(whole, true);
    if (suffix.size() + whole.size() < 49) return namingUTF8(stem + suffix + ext);
    const int64_t keep = 48 - int64_t(suffix.size()) - int64_t(ext.size());
    std::u32string kept = keep < 1 ? std::u32string() : stem.substr(0, std::min(stem.size(), size_t(keep)));
    return namingUTF8(kept + suffix + ext);
}

std::string DeviceExportNaming::devicePath(const std::string& sourcePath, const std::string& artist,
                                           const std::string& album,
                                           const std::function<bool(const std::string&)>& folderFailed,
                                           const std::function<bool(const std::string&)>& taken) {
    std::string a = folder(artist, "UnknownArtist");
    if (folderFailed("/Contents/" + a)) a = "UnknownArtist";
    std::string b = folder(album, "UnknownAlbum");
    if (folderFailed("/Contents/" + a + "/" + b)) b = "UnknownAlbum";
    std::string dir = "/Contents/" + a + "/" + b + "/";
    if (folderFailed(dir)) dir = "/Contents/UnknownArtist/UnknownAlbum/";
    const std::string f = fileName(sourcePath);
    if (!taken(dir + f)) return dir + f;
    for (int64_t i = 1;; ++i)
        if (const auto candidate = dir + numbered(f, i); !taken(candidate)) return candidate;
}

bool DeviceExportNaming::hasSpecialCharacter(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) {
            const std::string part = path.substr(start, slash - start);
            if (toLower(part) != toLower(replaceInhibited(part))) return true;
            if (part.back() == '.') return true;
        }
        start = slash + 1;
    }
    return false;
}

std::optional<std::string> DeviceExportNaming::inPlacePath(const std::filesystem::path& source,
                                                           const std::filesystem::path& root) {
    const std::string s = paths::standardized(source.string());
    std::string r = paths::standardized(root.string());
    if (r.empty() || r.back() != '/') r += "/";
    if (s.size() <= r.size() || toLower(s.substr(0, r.size())) != toLower(r)) return std::nullopt;
    const std::string path = "/" + s.substr(r.size());
    if (hasSpecialCharacter(path)) return std::nullopt;
    return path;
}

uint32_t DeviceExportNaming::analysisHash(const std::string& devicePath) {
    uint32_t h = 0;
    for (char16_t u : toUTF16(devicePath)) h = (h * 23497u + u) * 37813u + u;
    return h % 200003u;
}

uint32_t DeviceExportNaming::analysisFolderNumber(uint32_t h) {
    return (h & 1) | ((h >> 1) & 2) | ((h >> 4) & 0xC) | ((h >> 5) & 0x10) | ((h >> 8) & 0x20) | ((h >> 10) & 0x40);
}

std::string DeviceExportNaming::analysisFolder(const std::string& devicePath) {
    const uint32_t h = analysisHash(devicePath);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "/HALVORN/USBANLZ/P%03X/%08X", unsigned(analysisFolderNumber(h)), unsigned(h));
    return buffer;
}

int32_t DeviceExportNaming::hexValue32(const std::string& text) {
    uint32_t r = 0;
    for (char32_t c : namingScalars(text)) {
        uint32_t d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else continue;
        r = (r << 4) | d;
    }
    return int32_t(r);
}

std::string DeviceExportNaming::analysisPath(const std::string& devicePath,
                                             const std::function<std::vector<std::string>(const std::string&)>& namesInFolder) {
    const std::string dir = analysisFolder(devicePath);
    int64_t m = -1;
    for (const auto& name : namesInFolder(dir)) {
        const auto dot = name.rfind('.');
        const std::string rest = dot == std::string::npos ? name : name.substr(0, dot);
        if (rest.size() >= 4 && toLower(rest.substr(0, 4)) == "anlz") m = std::max<int64_t>(m, hexValue32(rest.substr(4)));
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "/ANLZ%04llX.DAT", static_cast<unsigned long long>(m + 1));
    return dir + buffer;
}

std::string DeviceExportNaming::fileSystemName(const std::string& typeName, const std::string& mountedFrom,
                                               uint32_t subtype) {
    const std::string t = toLower(typeName), m = toLower(mountedFrom);
    auto fat = [&]() -> std::string {
        switch (subtype) {
        case 0: return "FAT12";
        case 1: return "FAT";
        case 2: return "FAT32";
        default: return "OTHER";
        }
    };
    if (t.find("lifs") != std::string::npos) {
        if (mountedFrom.find("msdos") != std::string::npos) return fat();
        if (m.find("exfat") != std::string::npos) return "exFAT";
        if (m.find("ntfs") != std::string::npos) return "NTFS";
        return "OTHER";
    }
    if (t.find("msdos") != std::string::npos) return fat();
    if (t.find("hfs") != std::string::npos) return "HFS";
    if (t.find("ntfs") != std::string::npos) return "NTFS";
    if (t.find("apfs") != std::string::npos) return "APFS";
    if (t.find("exfat") != std::string::npos) return "exFAT";
    return "OTHER";
}

DeviceExportNaming::TypeTriple DeviceExportNaming::linuxType(const std::string& fsType, const std::string& fuseSubtype,
                                                             std::optional<int> fatBits) {
    if (fsType == "vfat" || fsType == "msdos" || fsType == "fat") {
        // A FAT volume whose device cannot be probed (no permission) is most likely FAT32.
        const int bits = fatBits.value_or(32);
        return {"msdos", "", bits == 12 ? 0u : bits == 16 ? 1u : 2u};
    }
    if (fsType == "fuseblk" || fsType == "fuse") return {fuseSubtype.empty() ? fsType : fuseSubtype, "", 0};
    if (fsType == "ntfs3") return {"ntfs", "", 0};
    return {fsType, "", 0};  // "exfat", "hfsplus", "hfs", "ntfs", "ext4" ...
}

std::optional<std::string> DeviceExportNaming::fileSystemName(const std::filesystem::path& onVolume) {
    if (auto type = typeOverride(onVolume)) {
        const auto t = linuxType(*type, "", std::nullopt);
        return fileSystemName(t.typeName, t.mountedFrom, t.subtype);
    }
    const auto facts = volumeFacts(onVolume);
    if (!facts) return std::nullopt;
    const auto t = linuxType(facts->fsType, facts->subtype, facts->fatBits);
    return fileSystemName(t.typeName, t.mountedFrom, t.subtype);
}

bool DeviceExportNaming::isNotSupportedFileSystem(const std::string& name) { return name == "APFS" || name == "NTFS"; }

DeviceExportNaming::Room DeviceExportNaming::volumeSpace(const std::filesystem::path& onVolume) {
    const auto room = volumeRoom(onVolume);
    return {room.total, room.free};
}

bool DeviceExportNaming::roomRefused(int64_t fileSize, int64_t total, int64_t free) {
    if (total == 0 || free == 0) return false;
    return double(fileSize) * 1.5 > double(free);
}

void DeviceExportNaming::setTypeOverride(const std::filesystem::path& root, const std::string& fsType) {
    std::lock_guard lock(overrideMutex());
    if (root.empty()) overrides().clear();
    else overrides()[paths::standardized(root.string())] = fsType;
}

std::optional<std::string> DeviceExportNaming::typeOverride(const std::filesystem::path& path) {
    std::lock_guard lock(overrideMutex());
    if (overrides().empty()) return std::nullopt;
    const std::string p = paths::standardized(path.string());
    for (const auto& [root, type] : overrides())
        if (p == root || paths::isInside(root, p)) return type;
    return std::nullopt;
}

}  // namespace sorvane
