#include "analysis/outside_models.h"

#include <cmath>
#include <mutex>

namespace sorvane {

namespace {

std::mutex& vocalLock() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const CratelineVocalAnalyzer>& vocalSlot() {
    static std::shared_ptr<const CratelineVocalAnalyzer> slot;
    return slot;
}

std::mutex& structureLock() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const CratelineSongStructure::Provider>& structureSlot() {
    static std::shared_ptr<const CratelineSongStructure::Provider> slot;
    return slot;
}

}  // namespace

std::shared_ptr<const CratelineVocalAnalyzer> CratelineVocalAnalyzer::shared() {
    std::lock_guard lock(vocalLock());
    return vocalSlot();
}

void CratelineVocalAnalyzer::setShared(std::shared_ptr<const CratelineVocalAnalyzer> analyzer) {
    std::lock_guard lock(vocalLock());
    vocalSlot() = std::move(analyzer);
}

std::string CratelineVocalAnalyzer::failureText() {
    return shared() ? std::string() : std::string("not installed");
}

void CratelineSongStructure::setProvider(Provider provider) {
    std::lock_guard lock(structureLock());
    if (provider)
        structureSlot() = std::make_shared<const Provider>(std::move(provider));
    else
        structureSlot().reset();
}

std::optional<std::vector<Phrase>> CratelineSongStructure::phrases(const float* left, const float* right,
                                                                   size_t frames, double sampleRate,
                                                                   const GridState& grid, const AnalysisStop* stop) {
    std::shared_ptr<const Provider> provider;
    {
        std::lock_guard lock(structureLock());
        provider = structureSlot();
    }
    if (!provider) return std::nullopt;
    if (frames == 0 || !(grid.bpm > 0) || !std::isfinite(grid.bpm)) return std::nullopt;
    if (!std::isfinite(sampleRate) || sampleRate < 1 || std::floor(sampleRate) != sampleRate) return std::nullopt;
    if (!std::isfinite(grid.firstBeat) || !std::isfinite(grid.firstDownbeat)) return std::nullopt;
    if (stop && stop->isStopped()) return std::nullopt;
    auto result = (*provider)(left, right, frames, sampleRate, grid, stop);
    if (!result || result->empty() || (stop && stop->isStopped())) return std::nullopt;
    return result;
}

}  // namespace sorvane
