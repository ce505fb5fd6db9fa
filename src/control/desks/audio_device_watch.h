#pragma once
// What the watchdog does with the output device: keep it, move to the preferred device, or fall
// back to the system default when the current device has gone. A controller with its own audio
// interface shows up among the outputs under a name like the controller's; when the user has
// chosen no output, that device is preferred.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/output/device_output.h"
#include "control/router/controller_profile.h"

namespace sorvane {

namespace ControllerAudioDevice {
// The names under which the controller's audio device may appear, longest first: the endpoint
// name, the profile's name and its match patterns, without "MIDI", maker prefixes and "(2)".
std::vector<std::string> names(const std::optional<std::string>& endpoint, const ControllerProfile* profile);
// The index of the device whose name best matches those names, or none.
std::optional<size_t> match(const std::vector<std::string>& deviceNames, const std::optional<std::string>& endpoint,
                            const ControllerProfile* profile);
}  // namespace ControllerAudioDevice

namespace AudioDeviceWatch {

struct Decision {
    std::optional<AudioDeviceInfo> device;  // none: keep
    bool fallback = false;
};

inline Decision decide(const std::vector<AudioDeviceInfo>& devices, std::optional<uint32_t> currentID,
                       const std::optional<AudioDeviceInfo>& preferred,
                       const std::function<std::optional<AudioDeviceInfo>()>& defaultDevice) {
    bool listed = false;
    if (currentID)
        for (const auto& d : devices) listed = listed || d.id == *currentID;
    if (listed) {
        if (preferred && preferred->id != *currentID) return {preferred, false};
        return {};
    }
    if (preferred) return {preferred, false};
    if (auto d = defaultDevice()) return {d, true};
    return {};
}

// The user's chosen device by its exact name (none when it is absent: the choice wins over the
// controller); without a choice, the controller's own audio device, or none.
std::optional<AudioDeviceInfo> preferred(const std::vector<AudioDeviceInfo>& devices,
                                         const std::optional<std::string>& chosenName,
                                         const std::optional<std::string>& endpoint, const ControllerProfile* profile);

}  // namespace AudioDeviceWatch

}  // namespace sorvane
