#include "analysis/analysis_cache.h"

#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/hashing.h"
#include "platform/json.h"
#include "platform/paths.h"

namespace sorvane {

std::filesystem::path AnalysisCache::defaultDirectory() { return paths::analysisCache(); }

std::optional<std::string> AnalysisCache::entryKey(const std::filesystem::path& audioFile) {
    struct stat st{};
    if (audioFile.empty() || ::stat(audioFile.c_str(), &st) != 0) return std::nullopt;
    const double mtime = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    return paths::standardized(audioFile.string()) + "|" + std::to_string(int64_t(st.st_size)) + "|" +
           formatFixedRoundTrip(mtime);
}

std::string AnalysisCache::entryName(const std::string& key) { return hexPrefix(sha256(key), 16) + ".json"; }

std::optional<AnalysisCache::Entry> AnalysisCache::entry(const std::filesystem::path& audioFile) const {
    auto key = entryKey(audioFile);
    if (!key) return std::nullopt;
    return Entry{directory / entryName(*key)};
}

std::optional<TrackAnalysis> AnalysisCache::loadAnyVersion(const Entry& e) const {
    auto text = readFile(e.file);
    if (!text) return std::nullopt;
    auto json = parseJson(*text);
    if (!json) return std::nullopt;
    auto analysis = TrackAnalysis::fromJson(*json);
    if (!analysis) return std::nullopt;
    return std::move(*analysis);
}

std::optional<TrackAnalysis> AnalysisCache::loadAnyVersion(const std::filesystem::path& audioFile) const {
    auto e = entry(audioFile);
    if (!e) return std::nullopt;
    return loadAnyVersion(*e);
}

std::optional<TrackAnalysis> AnalysisCache::load(const std::filesystem::path& audioFile) const {
    auto analysis = loadAnyVersion(audioFile);
    if (!analysis || analysis->version != TrackAnalysis::currentVersion) return std::nullopt;
    return analysis;
}

Status<StoreError> AnalysisCache::store(const TrackAnalysis& analysis, const Entry& e) const {
    if (auto made = ensureDirectory(e.file.parent_path()); !made) return fail(StoreError::fromFile(made.error()));
    auto text = writeJson(analysis.toOrderedJson());
    if (!text) return fail(StoreError::fromEncoding(text.error()));
    if (auto written = writeFileAtomically(e.file, *text); !written) return fail(StoreError::fromFile(written.error()));
    return Ok{};
}

Status<StoreError> AnalysisCache::store(const TrackAnalysis& analysis, const std::filesystem::path& audioFile) const {
    auto e = entry(audioFile);
    if (!e) return Ok{};
    return store(analysis, *e);
}

}  // namespace sorvane
