#pragma once
// The application's side of video and lighting: the live lighting settings and the setup file
// they are kept in; the video settings with their file, the video engine (made when the video
// panel first opens) and the drawing copy of its TOUCH FX state. The lighting clock, fixtures and
// DMX output, and the video mixer's decks and output, come with their panels.
//
// Main thread.
#include <filesystem>
#include <functional>
#include <memory>

#include "lighting/kpl_settings.h"
#include "lighting/lighting_settings.h"
#include "video/video_engine.h"
#include "video/video_settings.h"

namespace sorvane {

class VideoLightingHub {
public:
    // Reads "Setup.json" in the lighting folder and the video settings file; an unreadable or
    // missing file gives the defaults.
    VideoLightingHub(std::filesystem::path lightingFolder, std::filesystem::path videoSettingsFile);
    ~VideoLightingHub();
    const LightingSettings& lightingSettings() const { return setup_.settings; }
    void setLightingSettings(const LightingSettings& settings) { setup_.settings = settings; }
    // Writes the whole setup ("Setup.json").
    void saveSetup() const;
    std::filesystem::path setupFile() const { return folder_ / "Setup.json"; }
    // Lighting that follows the DJ players. A stored entry that cannot be read shows the defaults
    // and stays in the file until a new value is set; a new value is saved with the setup. (The
    // players' driver runs only in the LIGHTING mode with the lighting clock, which come with the
    // lighting panel; until then nothing starts.)
    KPLLightingSettings kplSettings() const;
    void setKplSettings(const KPLLightingSettings& settings);

    // The video settings: a new value goes to the engine (when there is one) and to the file.
    const VideoSettings& videoSettings() const { return videoSettings_; }
    void setVideoSettings(const VideoSettings& settings);
    const std::filesystem::path& videoSettingsFile() const { return videoFile_; }
    // None until the video panel has been opened once.
    VideoEngine* video() const { return video_.get(); }
    // Opens the video panel, making the engine with the saved settings on first use; hiding it
    // keeps the engine.
    void showVideo();
    void hideVideo() { videoShown_ = false; }
    bool videoShown() const { return videoShown_; }
    // The views' copy of the engine's TOUCH FX state, taken after each of their actions.
    const TouchFxPanel& touchFxState() const { return touchFxState_; }
    void setTouchFxState(const TouchFxPanel& state) { touchFxState_ = state; }

    // The TOUCH FX views' actions. A settings edit first repairs the arrays its view owns (the
    // control views the per-target choices, the settings view the sound links), then stores the
    // settings and takes the engine's state back. Without the engine, presses and touches do
    // nothing. `touchFxOn` answers whether the press was refused (a deck pad while SMART CFX is on).
    enum class TouchFxOwner { control, settings };
    void editTouchFx(TouchFxOwner owner, const std::function<void(TouchFxSettings&)>& edit);
    TouchFxSettings touchFxSettings() const { return videoSettings_.touchFx.value_or(TouchFxSettings{}); }
    bool touchFxOn(TouchFxTarget t, bool on, bool smartCfx);
    void touchFxHold(TouchFxTarget t, bool hold, bool smartCfx);
    void touchFxDown(TouchFxTarget t, double x, double y);
    void touchFxMoved(TouchFxTarget t, double x, double y);
    void touchFxUp(TouchFxTarget t);
    // Whether the settings group is open; kept while the panel is built again.
    bool touchFxSettingsOpen() const { return touchFxSettingsOpen_; }
    void setTouchFxSettingsOpen(bool open) { touchFxSettingsOpen_ = open; }

private:
    std::filesystem::path folder_;
    LightingSetup setup_;
    std::filesystem::path videoFile_;
    VideoSettings videoSettings_;
    std::unique_ptr<VideoEngine> video_;
    TouchFxPanel touchFxState_;
    bool videoShown_ = false;
    bool touchFxSettingsOpen_ = false;
    void takeTouchFx();
};

}  // namespace sorvane
