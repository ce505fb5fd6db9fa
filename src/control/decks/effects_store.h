#pragma once
// The stored effect state read back into engine commands: the "effectsParity" dictionary's
// colour, merge and snapshot entries, the PAD FX preset bank, and the release effects' beat
// lengths at the three positions of a controller's release lever.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "audio/engine/engine_command.h"
#include "audio/fx/fx_catalogue.h"
#include "audio/fx/pad_fx.h"
#include "platform/defaults.h"

namespace sorvane {

namespace EffectsRestore {
// The commands that bring the stored state back, in the order the engine should take them:
// snapshots of units 1 and 2, colour mode, channel types, merge presets, sample volume, merge
// decks, merge slots. Entries that break the reading rules are skipped.
std::vector<EngineCommand> commands(const DefaultsDictionary& stored);
// The keys of the dictionary this state owns whose values are of a form it cannot read at all
// (a wrong type, or an array or dictionary holding wrong types); out-of-range numbers are not
// counted, the reading rules drop them.
std::vector<std::string> unreadableKeys(const DefaultsDictionary& stored);
// "mfxLocked" read back: the values 0 ... 3 of an array of integers.
std::vector<int> lockedSlots(const DefaultsDictionary& stored);
}  // namespace EffectsRestore

struct PadFxBank {
    std::vector<PadFxPreset> pads;

    explicit PadFxBank(std::vector<PadFxPreset> presets);
    // Sanitises and stores; none when the slot is outside, the preset invalid or unchanged.
    std::optional<PadFxPreset> edit(int slot, const PadFxPreset& preset);
    DefaultsArray persisted() const;
    // The defaults with each accepted entry in its place; none for none.
    static std::optional<PadFxBank> restored(const std::optional<std::vector<std::vector<double>>>& entries);
    // The stored array as number lists, none when it is not an array of arrays of numbers.
    static std::optional<std::vector<std::vector<double>>> numberLists(const DefaultsValue& stored);
};

namespace CfxOnSamplerSetting {
inline constexpr const char* key = "cfxOnSampler";
inline constexpr bool defaultValue = false;
}  // namespace CfxOnSamplerSetting

// The beat lengths of the release lever, stored as 1 ... 11 (1/16 ... 32 beats): the release
// beat index 0 ... 10 plus one.
namespace ReleaseFxBeatValues {
std::array<std::string, 3> keys(ReleaseEffect e);
std::array<int, 3> defaultValues(ReleaseEffect e);
std::vector<int> choices(ReleaseEffect e, int position);
std::optional<std::string> label(int value);
std::optional<int> saved(ReleaseEffect e, int position, const Defaults& defaults);
void set(ReleaseEffect e, int position, int value, Defaults& defaults);
}  // namespace ReleaseFxBeatValues

}  // namespace sorvane
