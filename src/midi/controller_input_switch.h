#pragma once
// Where controller input goes: events from the controller's endpoint (or from another port of the
// same unit) reach the router, or the MIDI-learn handler while MIDI learn is on; events of other
// sources are dropped and counted, and each such source is reported once in the run. Runs on the
// MIDI receive thread under the switch's own lock; the receivers are called after it is released.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "midi/midi_event.h"

namespace sorvane {

// What receives the controller's events (the router).
class MidiEventSink {
public:
    virtual ~MidiEventSink() = default;
    virtual void handle(const MIDIEvent& event) = 0;
};

class ControllerInputSwitch {
public:
    using Claims = std::function<bool(const std::string&)>;
    using Learn = std::function<void(const MIDIEvent&)>;

    void handle(const MIDIEvent& event);
    void setRouter(std::shared_ptr<MidiEventSink> router);
    std::shared_ptr<MidiEventSink> router() const;
    // While set, accepted events go to the learn handler instead of the router; none ends learning.
    void setLearn(Learn learn);
    Learn learn() const;
    // Forgets every decision; the ignored count and the sources reported stay.
    void setController(std::optional<std::string> endpoint, Claims claims);
    bool accepts(const std::string& source);

    struct Ignored {
        int64_t count = 0;
        std::vector<std::string> newSources;
    };
    Ignored takeIgnored();

private:
    bool decide(const std::string& source);

    mutable std::mutex lock_;
    std::shared_ptr<MidiEventSink> router_;
    std::shared_ptr<const Learn> learn_;
    std::optional<std::string> endpoint_;
    Claims claims_;
    std::map<std::string, bool, std::less<>> decided_;
    Ignored ignored_;
    std::set<std::string> reported_;
};

}  // namespace sorvane
