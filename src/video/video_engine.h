#pragma once
// The video engine as the touch effects see it: the live TOUCH FX state, changed and read under
// the engine's lock (the video clock reads it on its own thread), and the settings in force. The
// decks, compositor and output come with the video mixer.
#include <functional>
#include <mutex>

#include "video/touch_fx.h"
#include "video/video_settings.h"

namespace sorvane {

class VideoEngine {
public:
    explicit VideoEngine(VideoSettings settings = {});
    // Runs `change` on the live panel under the lock and gives back what it returned.
    template <class F>
    auto updateTouchFx(F&& change) {
        std::lock_guard lock(mutex_);
        return change(touchFx_);
    }
    // A copy of the live panel.
    TouchFxPanel touchFx() const;
    VideoSettings settings() const;
    // New settings: the pads take the touch choices at once (their live state stays).
    void setSettings(const VideoSettings& settings);

private:
    mutable std::mutex mutex_;
    VideoSettings settings_;
    TouchFxPanel touchFx_;
};

}  // namespace sorvane
