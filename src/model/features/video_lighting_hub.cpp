#include "model/features/video_lighting_hub.h"

#include <nlohmann/json.hpp>

namespace sorvane {

VideoLightingHub::VideoLightingHub(std::filesystem::path lightingFolder, std::filesystem::path videoSettingsFile)
    : folder_(std::move(lightingFolder)), videoFile_(std::move(videoSettingsFile)) {
    if (auto setup = LightingSetup::load(setupFile())) setup_ = *setup;
    if (auto video = VideoSettings::load(videoFile_)) videoSettings_ = std::move(*video);
    touchFxState_.settings = videoSettings_.touchFx.value_or(TouchFxSettings{});
}

VideoLightingHub::~VideoLightingHub() = default;

void VideoLightingHub::saveSetup() const { setup_.save(setupFile()); }

KPLLightingSettings VideoLightingHub::kplSettings() const {
    if (!setup_.kpl) return {};
    return KPLLightingSettings::fromJson(*setup_.kpl).value_or(KPLLightingSettings{});
}

void VideoLightingHub::setKplSettings(const KPLLightingSettings& settings) {
    if (setup_.kpl && KPLLightingSettings::fromJson(*setup_.kpl) == settings) return;
    setup_.kpl = std::make_shared<const Json>(settings.toJson());
    saveSetup();
}

void VideoLightingHub::setVideoSettings(const VideoSettings& settings) {
    videoSettings_ = settings;
    if (video_) video_->setSettings(videoSettings_);
    // A write that fails keeps the settings in force for this run; the next change tries again.
    videoSettings_.save(videoFile_);
}

void VideoLightingHub::showVideo() {
    if (!video_) {
        video_ = std::make_unique<VideoEngine>(videoSettings_);
        touchFxState_ = video_->touchFx();
    }
    videoShown_ = true;
}

void VideoLightingHub::takeTouchFx() {
    if (video_) touchFxState_ = video_->touchFx();
}

void VideoLightingHub::editTouchFx(TouchFxOwner owner, const std::function<void(TouchFxSettings&)>& edit) {
    VideoSettings v = videoSettings_;
    TouchFxSettings s = touchFxSettings();
    if (owner == TouchFxOwner::control) {
        if (s.x.size() != kTouchFxTargets.size()) s.x = {0, 0, 0};
        if (s.y.size() != kTouchFxTargets.size()) s.y = {0, 0, 0};
    } else {
        if (s.beat.size() != size_t(kTouchFxXCount)) s.beat = TouchFxAudio::defaultBeat();
        if (s.colour.size() != size_t(kTouchFxYCount)) s.colour = TouchFxAudio::defaultColour();
    }
    edit(s);
    v.touchFx = s;
    setVideoSettings(v);
    takeTouchFx();
}

bool VideoLightingHub::touchFxOn(TouchFxTarget t, bool on, bool smartCfx) {
    if (!video_) return false;
    const auto refusal = video_->updateTouchFx([&](TouchFxPanel& p) { return p.pressOn(t, on, smartCfx); });
    takeTouchFx();
    return refusal.has_value();
}

void VideoLightingHub::touchFxHold(TouchFxTarget t, bool hold, bool smartCfx) {
    if (!video_) return;
    video_->updateTouchFx([&](TouchFxPanel& p) { p.pressHold(t, hold, smartCfx); });
    takeTouchFx();
}

void VideoLightingHub::touchFxDown(TouchFxTarget t, double x, double y) {
    if (!video_) return;
    video_->updateTouchFx([&](TouchFxPanel& p) { p.touchDown(t, x, y); });
    takeTouchFx();
}

void VideoLightingHub::touchFxMoved(TouchFxTarget t, double x, double y) {
    if (!video_) return;
    video_->updateTouchFx([&](TouchFxPanel& p) { p.touchMoved(t, x, y); });
    takeTouchFx();
}

void VideoLightingHub::touchFxUp(TouchFxTarget t) {
    if (!video_) return;
    video_->updateTouchFx([&](TouchFxPanel& p) { p.touchUp(t); });
    takeTouchFx();
}

}  // namespace sorvane
