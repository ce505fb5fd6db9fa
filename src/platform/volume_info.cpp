#include "platform/volume_info.h"

#include <blkid/blkid.h>
#include <sys/statvfs.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace sorvane {

namespace {

// mountinfo escapes space, tab, newline and backslash as octal.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string oct = field.substr(i + 1, 3);
            if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(char(std::stoi(oct, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool mountHolds(const std::string& mountPoint, const std::string& path) {
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

std::optional<int> probeFatBits(const std::string& device) {
    if (device.empty() || device[0] != '/') return std::nullopt;
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (!probe) return std::nullopt;
    std::optional<int> bits;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
    if (blkid_do_safeprobe(probe) == 0) {
        const char* version = nullptr;
        if (blkid_probe_lookup_value(probe, "VERSION", &version, nullptr) == 0 && version) {
            const std::string v = version;
            if (v == "FAT12") bits = 12;
            else if (v == "FAT16") bits = 16;
            else if (v == "FAT32") bits = 32;
        }
    }
    blkid_free_probe(probe);
    return bits;
}

}  // namespace

std::vector<VolumeFacts> parseMountInfo(const std::string& mountInfo) {
    std::vector<VolumeFacts> out;
    std::istringstream lines(mountInfo);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mountpoint options [optional fields] - fstype source superoptions
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        size_t dash = 0;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (fields.size() < 5 || dash + 2 >= fields.size()) continue;
        VolumeFacts facts;
        facts.mountPoint = unescapeMountField(fields[4]);
        facts.fsType = fields[dash + 1];
        facts.source = unescapeMountField(fields[dash + 2]);
        if (const auto dot = facts.fsType.find('.'); dot != std::string::npos) {  // "fuse.sshfs"
            facts.subtype = facts.fsType.substr(dot + 1);
            facts.fsType = facts.fsType.substr(0, dot);
        }
        out.push_back(std::move(facts));
    }
    return out;
}

std::optional<VolumeFacts> volumeFactsFromMountInfo(const std::string& mountInfo, const std::string& path) {
    std::optional<VolumeFacts> best;
    for (auto& facts : parseMountInfo(mountInfo)) {
        if (!mountHolds(facts.mountPoint, path)) continue;
        // Later entries over the same point hide the earlier ones.
        if (!best || facts.mountPoint.size() >= best->mountPoint.size()) best = facts;
    }
    return best;
}

std::vector<VolumeFacts> mountedVolumes() {
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    return parseMountInfo(text.str());
}

std::optional<VolumeFacts> volumeFacts(const std::filesystem::path& path) {
    std::error_code ec;
    auto real = std::filesystem::weakly_canonical(path, ec);
    if (ec) return std::nullopt;
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    auto facts = volumeFactsFromMountInfo(text.str(), real.string());
    if (facts && facts->fsType == "vfat") facts->fatBits = probeFatBits(facts->source);
    if (facts && facts->fsType == "fuseblk" && facts->subtype.empty()) facts->subtype = "ntfs";
    return facts;
}

VolumeRoom volumeRoom(const std::filesystem::path& path) {
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0) return {};
    const auto block = int64_t(s.f_frsize ? s.f_frsize : s.f_bsize);
    return {int64_t(s.f_blocks) * block, int64_t(s.f_bavail) * block};
}

DiskPartition diskPartition(const std::string& deviceName) {
    std::string name = deviceName;
    if (const auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    if (digits == name.size() || digits == 0) return {name, 0};
    const std::string number = name.substr(digits, 9);
    const std::string stem = name.substr(0, digits);
    // mmcblk0p1, nvme0n1p2, loop0p1: a "p" after a digit separates the partition.
    if (stem.size() >= 2 && stem.back() == 'p' && stem[stem.size() - 2] >= '0' && stem[stem.size() - 2] <= '9')
        return {stem.substr(0, stem.size() - 1), std::stoi(number)};
    // mmcblk0, nvme0n1, loop0: a whole disk whose name ends in its own number.
    if (stem.ends_with("mmcblk") || stem.ends_with("loop") ||
        (stem.size() >= 2 && stem.back() == 'n' && stem.starts_with("nvme")))
        return {name, 0};
    return {stem, std::stoi(number)};
}

}  // namespace sorvane
