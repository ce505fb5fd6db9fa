#include "model/features/video_lighting_hub.h"

namespace sorvane {

VideoLightingHub::VideoLightingHub(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (auto setup = LightingSetup::load(setupFile())) setup_ = *setup;
}

void VideoLightingHub::saveSetup() const { setup_.save(setupFile()); }

}  // namespace sorvane
