#include "model/app/app_mode.h"

namespace sorvane {

AppModeState& AppModeState::shared() {
    static AppModeState* state = new AppModeState;  // lives as long as the process
    return *state;
}

void AppModeState::setMode(AppMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit modeChanged(mode);
}

}  // namespace sorvane
