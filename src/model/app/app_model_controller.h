#pragma once
// The controller set the model holds once a controller is connected, and what one watchdog run
// learns off the main thread. Private to the model's sources.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "control/desks/audio_device_watch.h"
#include "midi/controller_session.h"
#include "midi/midi_hub.h"
#include "midi/midi_out_paced_sender.h"
#include "model/app/app_model.h"

namespace sorvane {

struct AppModel::ControllerSet {
    std::shared_ptr<MIDIHub> hub;
    std::shared_ptr<ControllerSession> session;
    std::unique_ptr<MidiOutPacedSender> midiOut;
    void stop();
};

// Lets the SysEx handler, made before the session, reach it once it exists.
class SessionBox {
public:
    void set(std::shared_ptr<ControllerSession> s) {
        std::lock_guard g(lock_);
        session_ = std::move(s);
    }
    std::shared_ptr<ControllerSession> get() const {
        std::lock_guard g(lock_);
        return session_;
    }

private:
    mutable std::mutex lock_;
    std::shared_ptr<ControllerSession> session_;
};

struct AppModel::PreparedHub {
    std::shared_ptr<MIDIHub> hub;
    std::shared_ptr<SessionBox> box;
    std::function<bool(const std::string&)> claims;
    std::optional<MidiError> failure;
};

struct AppModel::WatchPlan {
    bool checkController = false;  // a controller set exists: is its source there?
    bool search = false;           // none yet: look for one
    bool reprobe = false;          // MIDI was gone: is it back?
};

struct AppModel::WatchFacts {
    WatchPlan plan;
    std::vector<AudioDeviceInfo> devices;
    std::optional<AudioDeviceInfo> defaultDevice;
    bool sourcePresent = false;
    std::vector<std::string> newlyConnected;
    bool serverReachable = true;
    std::optional<FoundController> found;
    PreparedHub prepared;  // made off the main thread for a controller found
};

}  // namespace sorvane
