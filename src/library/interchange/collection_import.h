#pragma once
// Turning dropped files and folders into collection tracks.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "library/store/library_store.h"

namespace sorvane {

// Finder-like text order: digit runs by value, case ignored (sort keys compare bytewise).
class FinderOrder {
public:
    FinderOrder();
    ~FinderOrder();
    FinderOrder(const FinderOrder&) = delete;
    FinderOrder& operator=(const FinderOrder&) = delete;
    std::string key(const std::string& text) const;

private:
    void* collator_ = nullptr;
};

struct CollectionImport {
    static constexpr std::array<std::string_view, 12> audioExtensions = {
        "mp3", "wav", "aif", "aiff", "m4a", "aac", "flac", "fla", "alac", "mp4", "m4v", "mov"};

    struct Outcome {
        std::vector<std::filesystem::path> added;  // in the order added
        int64_t already = 0;
        bool operator==(const Outcome&) const = default;
    };

    // By the lower-cased extension alone.
    static bool isAudio(const std::filesystem::path& file);
    // Audio files below the given places: each once (by path key), hidden items inside folders
    // skipped, sorted in Finder order (digit runs by value, letters without case). Names that are
    // not UTF-8 are skipped: the library file cannot hold them.
    static std::vector<std::filesystem::path> files(const std::vector<std::filesystem::path>& places);
    // Adds the files to the collection, bringing back removed tracks.
    static Outcome add(const std::vector<std::filesystem::path>& files, LibraryStore& store, double added);
};

}  // namespace sorvane
