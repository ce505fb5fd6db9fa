#pragma once
// The outside DJ software's controller mapping files (".midi.csv"), which MIDI learn writes too:
// one file becomes one profile, completed from the model traits.
#include <filesystem>

#include "control/router/controller_profile.h"
#include "platform/result.h"

namespace sorvane {

namespace CratelineMappingImporter {
enum class Error { unreadable, notText };
// The profile's source names the file under this prefix.
inline constexpr const char* sourcePrefix = "crateline MidiMappings/";
Result<ControllerProfile, Error> importProfile(const std::filesystem::path& file);
}  // namespace CratelineMappingImporter

}  // namespace sorvane
