#pragma once
// Finding new files for library tracks whose files are missing, by file name.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct Relocator {
    struct Missing {
        std::string id;
        std::string path;  // the stored path that no longer exists
        std::optional<int64_t> size;
        bool operator==(const Missing&) const = default;
        std::string fileName() const;
    };

    // The user's Music, Movies and Desktop folders.
    static std::vector<std::filesystem::path> standardFolders();

    // For each missing track, the first folder of [its old folder, existing search folders,
    // standard folders] whose tree holds a regular file of the same NFC name gives the candidate;
    // a candidate that already belongs to a collection track is not taken. Folders are listed
    // once per call, without following directory links; unreadable folders are passed over.
    static std::map<std::string, std::filesystem::path> autoRelocate(
        const std::vector<Missing>& missing, const std::vector<std::filesystem::path>& searchFolders,
        const std::vector<std::filesystem::path>& standardFolders,
        const std::function<bool(const std::filesystem::path&)>& inCollection);

    // The first track goes to the chosen file; the others to files of their names beside it.
    static std::map<std::string, std::filesystem::path> relocate(const std::vector<Missing>& missing,
                                                                 const std::filesystem::path& firstTo);
};

}  // namespace sorvane
