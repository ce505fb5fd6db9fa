#pragma once
// Which mounted volumes are offered as export targets: USB or SD media, and of each disk only the
// first partition that holds data. Decided on plain values; Linux fills them from sysfs and the
// mount table, naming a partition as (disk, partition number) so that sdb1, mmcblk0p1 and
// nvme0n1p2 all read right. Any thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct DeviceListRule {
    struct Media {
        std::string disk;    // "sdb", "mmcblk0"
        int partition = 0;   // 0 for a whole disk
        std::optional<std::string> deviceProtocol;  // "USB", "Secure Digital"
        std::optional<std::string> mediaName;       // the partition's name ("EFI System Partition")
        std::optional<std::string> mediaContent;    // the partition type ("Apple_partition_map")
        bool ejectable = false, mountable = false;
        std::optional<std::string> volumePath;
        bool operator==(const Media&) const = default;
    };
    using Lookup = std::function<std::optional<Media>(const std::string& disk, int partition)>;
    static bool listed(const Media& media, const Lookup& partition);
    static std::vector<int> earlierPartitions(int partition);
    static std::string volumeName(const Media& media);

    // Linux: the mount points of the mounted volumes the rule lists, described from the mount table
    // and sysfs (the device's bus, the partition's name).
    static std::vector<std::string> listedVolumes();
    // The protocol of a block device by its resolved sysfs path: "USB" when the path runs through a
    // USB bus, "Secure Digital" for an MMC/SD card, none otherwise.
    static std::optional<std::string> protocolOf(const std::string& sysfsPath);
    // The block device name of a partition of a disk ("sdb", 2 → "sdb2"; "mmcblk0", 1 → "mmcblk0p1").
    static std::string partitionName(const std::string& disk, int partition);
};

}  // namespace sorvane
