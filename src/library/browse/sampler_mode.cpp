#include "library/browse/sampler_mode.h"

#include "library/store/library_store.h"

namespace sorvane {

SamplerTrackMode LibraryStore::samplerMode(const std::string& trackID) const {
    const auto it = samplerInfo.find(trackID);
    return it == samplerInfo.end() ? SamplerTrackMode::normal : it->second.mode;
}

std::vector<std::string> LibraryStore::setSamplerMode(SamplerTrackMode mode, const std::vector<std::string>& trackIDs,
                                                      const std::set<std::string>& loadedInSampler) {
    std::vector<std::string> changed;
    for (const auto& id : trackIDs) {
        if (!tracks.contains(id)) continue;
        if (mode == SamplerTrackMode::normal && loadedInSampler.contains(id)) continue;
        if (const auto it = samplerInfo.find(id); it != samplerInfo.end()) {
            if (it->second.mode == mode) continue;
            it->second.mode = mode;
        } else {
            if (mode == SamplerTrackMode::normal) continue;
            samplerInfo[id] = SamplerTrackInfo{mode};
        }
        changed.push_back(id);
    }
    if (!changed.empty()) unreadValues.erase("samplerInfo");
    return changed;
}

SamplerTrackTypeMenu::Shown SamplerTrackTypeMenu::shown(const std::vector<std::optional<SamplerTrackInfo>>& infos) {
    if (infos.empty()) return Shown::none;
    auto modeOf = [](const std::optional<SamplerTrackInfo>& i) { return i ? i->mode : SamplerTrackMode::normal; };
    const SamplerTrackMode first = modeOf(infos.front());
    for (const auto& i : infos) {
        if (modeOf(i) != first) return Shown::mixed;
    }
    switch (first) {
    case SamplerTrackMode::oneShot: return Shown::oneShot;
    case SamplerTrackMode::loop: return Shown::loop;
    case SamplerTrackMode::normal: return Shown::normal;
    }
    return Shown::mixed;
}

SamplerTrackTypeMenu::State SamplerTrackTypeMenu::state(const std::vector<std::optional<SamplerTrackInfo>>& infos,
                                                        bool performanceMode, bool allLoadedInSampler) {
    switch (shown(infos)) {
    case Shown::none: return {false, true, true, !allLoadedInSampler};
    case Shown::normal: return {performanceMode, true, true, false};
    case Shown::oneShot: return {performanceMode, false, true, !allLoadedInSampler};
    case Shown::loop: return {performanceMode, true, false, !allLoadedInSampler};
    case Shown::mixed: return {performanceMode, true, true, !allLoadedInSampler};
    }
    return {};
}

}  // namespace sorvane
