#include "model/library/device_export_pending.h"

namespace sorvane {

DeviceExportPending& DeviceExportPending::shared() {
    static DeviceExportPending* pending = new DeviceExportPending;  // lives as long as the process
    return *pending;
}

void DeviceExportPending::setTracks(std::vector<std::filesystem::path> tracks) {
    tracks_ = std::move(tracks);
    emit tracksChanged();
}

namespace {
// Main thread only, like every view action.
WindowRequests::Open& windowOpenHook() {
    static WindowRequests::Open open;
    return open;
}
}  // namespace

void WindowRequests::set(Open open) { windowOpenHook() = std::move(open); }

void WindowRequests::open(const std::string& id) {
    if (windowOpenHook()) windowOpenHook()(id);
}

}  // namespace sorvane
