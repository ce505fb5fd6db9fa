#pragma once
// Analyses kept per audio file, one compact JSON file each in one folder. An entry is named by
// the file's standardised path, size and modification time, so a moved, rewritten or touched file
// gets a new entry and the old one is no longer looked up.
#include <filesystem>
#include <optional>
#include <string>

#include "analysis/store_error.h"
#include "analysis/track_analysis.h"
#include "platform/result.h"

namespace sorvane {

struct AnalysisCache {
    // The entry of an audio file as named at one moment.
    struct Entry {
        std::filesystem::path file;
        bool operator==(const Entry&) const = default;
    };

    std::filesystem::path directory;

    // SORVANE_ANALYSIS_CACHE, else "Sorvane/Analysis" in the application support folder.
    static std::filesystem::path defaultDirectory();

    explicit AnalysisCache(std::filesystem::path directory_) : directory(std::move(directory_)) {}

    // None when the audio file's size and modification time cannot be read.
    std::optional<Entry> entry(const std::filesystem::path& audioFile) const;
    // The key text "standardised path|size|mtime" and the entry name derived from it.
    static std::optional<std::string> entryKey(const std::filesystem::path& audioFile);
    static std::string entryName(const std::string& key);

    // A current (version 5) analysis, or none; never an error.
    std::optional<TrackAnalysis> load(const std::filesystem::path& audioFile) const;
    // Whatever the entry holds, of any version, as long as it decodes.
    std::optional<TrackAnalysis> loadAnyVersion(const std::filesystem::path& audioFile) const;
    std::optional<TrackAnalysis> loadAnyVersion(const Entry& entry) const;

    // Writes under an entry taken before the file was decoded: when the file changes during the
    // analysis, the result stays under the old attributes and is never found for the new file.
    Status<StoreError> store(const TrackAnalysis& analysis, const Entry& entry) const;
    // Writes under the file's attributes now; for values that do not come from decoding the file.
    // An audio file that cannot be examined is skipped without an error.
    Status<StoreError> store(const TrackAnalysis& analysis, const std::filesystem::path& audioFile) const;
};

}  // namespace sorvane
