#pragma once
// What the watchdog does with the output device: keep it, move to the preferred device, or fall
// back to the system default when the current device has gone.
#include <functional>
#include <optional>
#include <vector>

#include "audio/output/device_output.h"

namespace sorvane {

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

}  // namespace AudioDeviceWatch

}  // namespace sorvane
