#include "video/video_engine.h"

namespace sorvane {

VideoEngine::VideoEngine(VideoSettings settings) { setSettings(settings); }

TouchFxPanel VideoEngine::touchFx() const {
    std::lock_guard lock(mutex_);
    return touchFx_;
}

VideoSettings VideoEngine::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void VideoEngine::setSettings(const VideoSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
    touchFx_.settings = settings.touchFx.value_or(TouchFxSettings{});
}

}  // namespace sorvane
