#include "control/decks/sampler_bank_list.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

SamplerSlotInfo SamplerDrop::slotInfo(std::string title, std::filesystem::path url, std::optional<double> bpm) {
    SamplerSlotInfo info;
    info.title = std::move(title);
    info.url = std::move(url);
    if (bpm && std::isfinite(*bpm) && *bpm >= 20 && *bpm <= 400) info.bpm = *bpm;
    return info;
}

std::vector<SamplerBankListLoad::Step> SamplerBankListLoad::plan(int bank, const std::vector<bool>& missing,
                                                                 int slotsPerBank, int banks) {
    std::vector<Step> steps;
    if (slotsPerBank <= 0 || banks <= 0) return steps;
    const int b = std::clamp(bank, 0, banks - 1);
    steps.reserve(size_t(slotsPerBank));
    for (int i = 0; i < slotsPerBank; ++i) {
        const int slot = b * slotsPerBank + i;
        const bool row = size_t(i) < missing.size() && !missing[size_t(i)];
        steps.push_back(row ? Step{Step::Kind::load, slot, i} : Step{Step::Kind::unload, slot, -1});
    }
    return steps;
}

}  // namespace sorvane
