#pragma once
// Where controller input goes: events from the controller's endpoint (or from another port of the
// same unit) reach the router; events of other sources are dropped and counted, so the model can
// tell the user once per source. Runs on the MIDI receive thread under the switch's own lock.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "midi/midi_hub.h"

namespace sorvane {

// What receives the controller's events (the router).
class MidiEventSink {
public:
    virtual ~MidiEventSink() = default;
    virtual void handle(const MIDIEvent& event) = 0;
};

class ControllerInputSwitch {
public:
    void handle(const MIDIEvent& event);
    void setRouter(std::shared_ptr<MidiEventSink> router);
    std::shared_ptr<MidiEventSink> router() const;
    void setController(std::optional<std::string> endpoint, std::function<bool(const std::string&)> claims);

    struct Ignored {
        int count = 0;
        std::vector<std::string> newSources;
    };
    Ignored takeIgnored();

private:
    mutable std::mutex lock_;
    std::shared_ptr<MidiEventSink> router_;
    std::optional<std::string> endpoint_;
    std::function<bool(const std::string&)> claims_;
    std::set<std::string> accepted_, dropped_;
    Ignored ignored_;
};

}  // namespace sorvane
