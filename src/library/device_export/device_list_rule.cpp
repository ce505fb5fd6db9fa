#include "library/device_export/device_list_rule.h"

#include "platform/unicode.h"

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

}  // namespace sorvane
