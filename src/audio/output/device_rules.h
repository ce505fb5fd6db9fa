#pragma once
// What the system knows of DJ equipment that appears as an audio device, by its name.
#include <array>
#include <optional>
#include <string>

namespace sorvane::DeviceRules {

enum class MixerMode { fixedInternal, fixedExternal, selectable };

MixerMode mixerMode(const std::string& device);
bool isHalvornAudio(const std::string& device);
bool isMonoSplitController(const std::string& controller);
bool monoSplitOffered(bool performance, const std::optional<std::string>& controller,
                      const std::optional<std::string>& audioDevice, bool externalMixer);
std::array<int, 12> externalDefaultChannels(const std::string& device);

}  // namespace sorvane::DeviceRules
