#pragma once
// Sampler decisions shared by the screen, the keyboard and the controllers: the slot description
// a dropped or chosen file starts from, and how a list of tracks fills a sampler bank.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/sampler/sampler_types.h"

namespace sorvane {

namespace SamplerDrop {
// Not yet loaded, one-shot, gate off, 0 dB, no sync or key lock, start and duration 0, no colour;
// the tempo when it is a finite number from 20 to 400, else 0.
SamplerSlotInfo slotInfo(std::string title, std::filesystem::path url, std::optional<double> bpm);
}  // namespace SamplerDrop

namespace SamplerBankListLoad {
struct Step {
    enum class Kind { load, unload };
    Kind kind = Kind::unload;
    int slot = 0;
    int row = -1;  // the list row a load takes
    bool operator==(const Step&) const = default;
};
// One step per slot of the bank (clamped to 0 ... banks − 1), in slot order: slot bank ×
// slotsPerBank + i loads row i, or is emptied when there is no row i or its file is missing.
// No steps when either count is not positive.
std::vector<Step> plan(int bank, const std::vector<bool>& missing, int slotsPerBank = 16, int banks = 4);
}  // namespace SamplerBankListLoad

}  // namespace sorvane
