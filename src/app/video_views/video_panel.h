#pragma once
// The video panel of the tools area. So far it holds the TOUCH FX views: a control row and an XY
// pad for deck 1, deck 2 and the mix side by side, and the settings group under them. The video
// decks, transitions and output come with the video mixer.
#include <array>

#include "app/shell/theme.h"

namespace sorvane {

class AppModel;
class TouchFxControlView;
class TouchFxPad;
class TouchFxSettingsView;

class VideoPanel : public PanelWidget {
public:
    explicit VideoPanel(AppModel& model, QWidget* parent = nullptr);
    void refresh();
    TouchFxControlView* control(int target) const { return controls_[size_t(target)]; }
    TouchFxPad* pad(int target) const { return pads_[size_t(target)]; }
    TouchFxSettingsView* settings() const { return settings_; }

private:
    std::array<TouchFxControlView*, 3> controls_{};
    std::array<TouchFxPad*, 3> pads_{};
    TouchFxSettingsView* settings_ = nullptr;
};

}  // namespace sorvane
