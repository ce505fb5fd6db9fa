#include "model/library/sampler_track_types.h"

#include <set>
#include <string>

#include "model/library/library_controller.h"

namespace sorvane {

std::vector<std::optional<SamplerTrackMode>> SamplerTrackTypes::samplerInfo(
    const LibraryController& library, const std::vector<std::filesystem::path>& urls) {
    const LibraryStore& store = library.store();
    std::vector<std::optional<SamplerTrackMode>> out;
    out.reserve(urls.size());
    for (const auto& url : urls) {
        std::optional<SamplerTrackMode> mode;
        if (const auto id = store.trackID(url))
            if (const auto it = store.samplerInfo.find(*id); it != store.samplerInfo.end()) mode = it->second.mode;
        out.push_back(mode);
    }
    return out;
}

void SamplerTrackTypes::setSamplerMode(LibraryController& library, SamplerTrackMode mode,
                                       const std::vector<std::filesystem::path>& urls,
                                       const std::vector<std::filesystem::path>& loadedInSampler) {
    const std::vector<std::string> ids = library.ensureIDs(urls, false);
    std::set<std::string> loaded;
    for (const auto& url : loadedInSampler)
        if (const auto id = library.store().trackID(url)) loaded.insert(*id);
    library.mutate([&](LibraryStore& s) { s.setSamplerMode(mode, ids, loaded); });
}

}  // namespace sorvane
