#pragma once
// The application's side of the lighting: the live lighting settings and the setup file they are
// kept in. The lighting clock, fixtures and DMX output come with the lighting panels.
//
// Main thread.
#include <filesystem>

#include "lighting/lighting_settings.h"

namespace sorvane {

class VideoLightingHub {
public:
    // Reads "Setup.json" in the folder; an unreadable or missing file gives the defaults.
    explicit VideoLightingHub(std::filesystem::path folder);
    const LightingSettings& lightingSettings() const { return setup_.settings; }
    void setLightingSettings(const LightingSettings& settings) { setup_.settings = settings; }
    // Writes the whole setup ("Setup.json").
    void saveSetup() const;
    std::filesystem::path setupFile() const { return folder_ / "Setup.json"; }

private:
    std::filesystem::path folder_;
    LightingSetup setup_;
};

}  // namespace sorvane
