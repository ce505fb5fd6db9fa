#include "library/device_export/device_list_rule.h"

#include <filesystem>
#include <algorithm>
#include <fstream>

#include "platform/unicode.h"
#include "platform/volume_info.h"

namespace sorvane {

namespace {
bool listRuleIsEFI(const DeviceListRule::Media& m) {
    return m.mediaName && toLower(*m.mediaName) == "efi system partition";
}
bool listRuleIsMap(const DeviceListRule::Media& m) {
    return m.mediaContent && toLower(*m.mediaContent) == "apple_partition_map";
}
}  // namespace

std::vector<int> DeviceListRule::earlierPartitions(int partition) {
    std::vector<int> out;
    for (int i = 1; i < partition; ++i) out.push_back(i);
    return out;
}

std::string DeviceListRule::volumeName(const Media& m) {
    if ((m.ejectable || m.mountable) && m.volumePath && !m.volumePath->empty()) return *m.volumePath;
    return "";
}

bool DeviceListRule::listed(const Media& media, const Lookup& partition) {
    bool acceptable = true;
    if (media.partition > 0) {
        for (int i : earlierPartitions(media.partition)) {
            const auto earlier = partition ? partition(media.disk, i) : std::nullopt;
            if (!earlier) continue;
            if (!listRuleIsEFI(*earlier) && !listRuleIsMap(*earlier)) acceptable = false;
        }
        if (listRuleIsEFI(media) || listRuleIsMap(media)) acceptable = false;
    }
    if (!media.deviceProtocol || media.deviceProtocol->empty()) return false;
    if (!acceptable || (*media.deviceProtocol != "USB" && *media.deviceProtocol != "Secure Digital")) return false;
    return !volumeName(media).empty();
}

std::optional<std::string> DeviceListRule::protocolOf(const std::string& sysfsPath) {
    if (sysfsPath.find("/usb") != std::string::npos) return std::string("USB");
    if (sysfsPath.find("/mmc") != std::string::npos) return std::string("Secure Digital");
    return std::nullopt;
}

std::string DeviceListRule::partitionName(const std::string& disk, int partition) {
    if (partition <= 0) return disk;
    const bool digitLast = !disk.empty() && disk.back() >= '0' && disk.back() <= '9';
    return disk + (digitLast ? "p" : "") + std::to_string(partition);
}

namespace {

namespace fs = std::filesystem;

std::optional<DeviceListRule::Media> listRuleDescribe(const std::string& name) {
    const fs::path sys = fs::path("/sys/class/block") / name;
    std::error_code ec;
    const auto real = fs::canonical(sys, ec);
    if (ec) return std::nullopt;
    const auto dp = diskPartition(name);
    DeviceListRule::Media m;
    m.disk = dp.disk;
    m.partition = dp.partition;
    m.deviceProtocol = DeviceListRule::protocolOf(real.string());
    std::ifstream uevent(sys / "uevent");
    for (std::string line; std::getline(uevent, line);)
        if (line.starts_with("PARTNAME=")) m.mediaName = line.substr(9);
    std::ifstream removable(fs::path("/sys/class/block") / dp.disk / "removable");
    int flag = 0;
    removable >> flag;
    m.ejectable = flag == 1 || m.deviceProtocol.has_value();
    m.mountable = true;
    return m;
}

}  // namespace

std::vector<std::string> DeviceListRule::listedVolumes() {
    std::vector<std::string> out;
    for (const auto& volume : mountedVolumes()) {
        if (!volume.source.starts_with("/dev/")) continue;
        std::error_code ec;
        const auto device = fs::canonical(volume.source, ec);
        if (ec) continue;
        auto media = listRuleDescribe(device.filename().string());
        if (!media) continue;
        media->volumePath = volume.mountPoint;
        const auto lookup = [](const std::string& disk, int partition) {
            return listRuleDescribe(partitionName(disk, partition));
        };
        if (listed(*media, lookup) && std::find(out.begin(), out.end(), volume.mountPoint) == out.end())
            out.push_back(volume.mountPoint);
    }
    return out;
}

}  // namespace sorvane
