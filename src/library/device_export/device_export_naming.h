#pragma once
// Names on an exported medium: artist, album and file names the players and FAT accept, numbering
// that keeps them unique, the path of a file already on the medium, the analysis folder hash and
// the analysis file numbering; and the names of file systems with the rule that refuses some.
// Pure functions, except the volume queries; any thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct DeviceExportNaming {
    static constexpr size_t nameLimit = 48;  // Unicode scalars after NFC

    static bool isInhibited(char32_t c);
    static std::string replaceInhibited(const std::string& text);
    static std::string folder(const std::string& name, const std::string& fallback);
    static std::string fileName(const std::string& sourcePath);
    static std::string numbered(const std::string& name, int64_t n);
    static std::string devicePath(const std::string& sourcePath, const std::string& artist, const std::string& album,
                                  const std::function<bool(const std::string&)>& folderFailed,
                                  const std::function<bool(const std::string&)>& taken);
    static bool hasSpecialCharacter(const std::string& path);
    static std::optional<std::string> inPlacePath(const std::filesystem::path& source, const std::filesystem::path& root);
    static uint32_t analysisHash(const std::string& devicePath);
    static uint32_t analysisFolderNumber(uint32_t hash);
    static std::string analysisFolder(const std::string& devicePath);
    static int32_t hexValue32(const std::string& text);
    static std::string analysisPath(const std::string& devicePath,
                                    const std::function<std::vector<std::string>(const std::string&)>& namesInFolder);

    // File-system names: "FAT12", "FAT", "FAT32", "exFAT", "HFS", "NTFS", "APFS", "OTHER".
    static std::string fileSystemName(const std::string& typeName, const std::string& mountedFrom, uint32_t subtype);
    // Linux's mount type (and a vfat volume's FAT width) as the type name, mounted-from name and
    // sub-type that the table above reads.
    struct TypeTriple {
        std::string typeName, mountedFrom;
        uint32_t subtype = 0;
    };
    static TypeTriple linuxType(const std::string& fsType, const std::string& fuseSubtype, std::optional<int> fatBits);
    // None when no mount holds the path. A test may inject the type name of a folder standing in
    // for a medium (setTypeOverride); the override is asked first.
    static std::optional<std::string> fileSystemName(const std::filesystem::path& onVolume);
    static bool isNotSupportedFileSystem(const std::string& name);
    struct Room {
        int64_t total = 0, free = 0;
    };
    static Room volumeSpace(const std::filesystem::path& onVolume);
    static bool roomRefused(int64_t fileSize, int64_t total, int64_t free);

    // Tests stand a temporary folder in for a medium: the Linux mount type reported for paths
    // below `root` ("vfat", "hfsplus", ...). An empty root clears it.
    static void setTypeOverride(const std::filesystem::path& root, const std::string& fsType);
    static std::optional<std::string> typeOverride(const std::filesystem::path& path);
};

}  // namespace sorvane
