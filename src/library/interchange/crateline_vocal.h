#pragma once
// The outside DJ software's "ANLZ0000.2EX" analysis files: an index that finds a track's
// analysis set from the track path each file records (also for tracks moved since), and the
// reading of their vocal-activity tag into vocal levels. Shared between threads: the index is
// built once, lazily, under a lock; the files are read anew on every call.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/vocal.h"

namespace sorvane {

class CratelineVocal {
public:
    // Whether a file exists at a path; called from any thread.
    using FileExists = std::function<bool(const std::string& path)>;

    struct Result {
        enum class Kind { levels, none };
        Kind kind = Kind::none;
        std::string path;              // the recorded track path
        std::vector<uint8_t> levels;   // empty when levels were not asked for
        bool operator==(const Result&) const = default;
    };
    struct TagRead {
        Result result;
        uint64_t bytesRead = 0;  // what the file reads returned
    };
    struct Candidates {
        std::optional<std::filesystem::path> exact;  // the file recording this very path
        // Files recording another, no longer existing path with the same name key.
        std::vector<std::filesystem::path> moved;
    };
    struct Counts {
        int64_t files = 0;
        int64_t withLevels = 0;
    };

    // `exists` none: the file system's test. Nothing is read yet.
    explicit CratelineVocal(std::filesystem::path directory, FileExists exists = {});

    const std::filesystem::path& directory() const { return directory_; }
    // Builds the index now unless it is built.
    void prepare();
    Candidates candidates(const std::filesystem::path& track);
    // The levels of the track's analysis whose length lies within 2 s of `duration`: the exact
    // file's, else the one moved candidate's; none when none or several fit.
    std::optional<VocalLevels> levels(const std::filesystem::path& track, double duration, double start);

    // Reads only the file header and the path and vocal tags, by positioned reads.
    static TagRead readTags(const std::filesystem::path& file);
    // A whole analysis file, or its header followed by its path and vocal tags.
    static Result read(std::span<const uint8_t> data, bool needLevels);
    // The "ANLZ0000.2EX" files below a folder, by path.
    static std::vector<std::filesystem::path> files(const std::filesystem::path& folder);
    // Lists the folder afresh; does not use the index.
    Counts countWithLevels() const;

    // One level per 1024 samples at 22050 Hz; a list fits a duration within 2 s.
    static bool fits(size_t levelCount, double duration);

private:
    struct Named {
        std::filesystem::path file;
        std::string path;  // as recorded
    };
    void buildIndex();  // with lock_ held

    std::mutex lock_;
    const std::filesystem::path directory_;
    bool indexed_ = false;
    std::unordered_map<std::string, std::filesystem::path> byPath_;  // NFC recorded path
    std::unordered_map<std::string, std::vector<Named>> byName_;     // name key
    const FileExists exists_;
};

}  // namespace sorvane
