#include "midi/controller_input_switch.h"

namespace sorvane {

void ControllerInputSwitch::handle(const MIDIEvent& event) {
    std::shared_ptr<MidiEventSink> target;
    {
        std::lock_guard g(lock_);
        bool ours = endpoint_ && event.source == *endpoint_;
        if (!ours && accepted_.count(event.source)) ours = true;
        if (!ours && !dropped_.count(event.source) && claims_ && claims_(event.source)) {
            accepted_.insert(event.source);
            ours = true;
        }
        if (!ours) {
            ++ignored_.count;
            if (dropped_.insert(event.source).second) ignored_.newSources.push_back(event.source);
            return;
        }
        target = router_;
    }
    // The router takes its own lock; the switch's is not held meanwhile, so a router that calls
    // back into the switch never deadlocks.
    if (target) target->handle(event);
}

void ControllerInputSwitch::setRouter(std::shared_ptr<MidiEventSink> router) {
    std::lock_guard g(lock_);
    router_ = std::move(router);
}

std::shared_ptr<MidiEventSink> ControllerInputSwitch::router() const {
    std::lock_guard g(lock_);
    return router_;
}

void ControllerInputSwitch::setController(std::optional<std::string> endpoint,
                                          std::function<bool(const std::string&)> claims) {
    std::lock_guard g(lock_);
    endpoint_ = std::move(endpoint);
    claims_ = std::move(claims);
    accepted_.clear();
    dropped_.clear();
}

ControllerInputSwitch::Ignored ControllerInputSwitch::takeIgnored() {
    std::lock_guard g(lock_);
    Ignored out = std::move(ignored_);
    ignored_ = {};
    return out;
}

}  // namespace sorvane
