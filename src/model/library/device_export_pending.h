#pragma once
// The tracks waiting for the device export window, one queue for the process, and the way views
// open that window ("device-export"). The track menu replaces the queue and opens the window; the
// window shows the queue and follows its changes. Main thread.
#include <QObject>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sorvane {

class DeviceExportPending : public QObject {
    Q_OBJECT
public:
    static DeviceExportPending& shared();
    const std::vector<std::filesystem::path>& tracks() const { return tracks_; }
    void setTracks(std::vector<std::filesystem::path> tracks);

signals:
    void tracksChanged();

private:
    std::vector<std::filesystem::path> tracks_;
};

// Opens the application's extra windows by identifier. The application sets how once its
// window exists; until then (and in tests without one) nothing opens.
namespace WindowRequests {
constexpr const char* deviceExport = "device-export";
constexpr const char* midiSettings = "midi-settings";
constexpr const char* automix = "automix";
constexpr const char* editMode = "edit-mode";
using Open = std::function<void(const std::string& id)>;
void set(Open open);
void open(const std::string& id);
}  // namespace WindowRequests

}  // namespace sorvane
