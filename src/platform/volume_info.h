#pragma once
// The volume that holds a path, as Linux describes it: the mount's file-system type and source
// from /proc/self/mountinfo (the entry with the longest mount point above the path), the FAT
// version of a vfat volume from libblkid, and the room from statvfs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct VolumeFacts {
    std::string mountPoint;
    std::string fsType;   // "vfat", "exfat", "ntfs3", "fuseblk", "hfsplus", ...
    std::string source;   // "/dev/sdb1"
    std::string subtype;  // a fuse mount's own type ("ntfs" of fuseblk), else empty
    std::optional<int> fatBits;  // 12, 16 or 32 for a vfat volume whose device could be probed
};

// Every mount of the mount table, in its order (without FAT versions).
std::vector<VolumeFacts> mountedVolumes();
std::vector<VolumeFacts> parseMountInfo(const std::string& mountInfo);
// None when no mount holds the path.
std::optional<VolumeFacts> volumeFacts(const std::filesystem::path& path);
// The mount that holds the path, chosen from a mountinfo text (pure; tests feed their own).
std::optional<VolumeFacts> volumeFactsFromMountInfo(const std::string& mountInfo, const std::string& path);

struct VolumeRoom {
    int64_t total = 0, free = 0;  // bytes; both 0 when unknown
};
VolumeRoom volumeRoom(const std::filesystem::path& path);

// A block device's name as (disk, partition number): "sdb1" → ("sdb", 1), "mmcblk0p1" →
// ("mmcblk0", 1), "nvme0n1p2" → ("nvme0n1", 2), "sdb" → ("sdb", 0).
struct DiskPartition {
    std::string disk;
    int partition = 0;
    bool operator==(const DiskPartition&) const = default;
};
DiskPartition diskPartition(const std::string& deviceName);

}  // namespace sorvane
