#include "library/store/playlist_all_tracks_setting.h"

#include "platform/defaults.h"

namespace sorvane {

bool PlaylistAllTracksSetting::load(const Defaults& defaults) {
    return defaults.boolValue(key).value_or(cratelineDefault);
}

}  // namespace sorvane
