#include "midi/controller_input_switch.h"

namespace sorvane {

bool ControllerInputSwitch::decide(const std::string& source) {
    if (auto it = decided_.find(source); it != decided_.end()) return it->second;
    if (!endpoint_) return false;
    const bool yes = source == *endpoint_ || (claims_ && claims_(source));
    decided_.emplace(source, yes);
    return yes;
}

bool ControllerInputSwitch::accepts(const std::string& source) {
    std::lock_guard g(lock_);
    return decide(source);
}

void ControllerInputSwitch::handle(const MIDIEvent& event) {
    std::shared_ptr<MidiEventSink> target;
    std::shared_ptr<const Learn> learn;
    bool accepted = false;
    {
        std::lock_guard g(lock_);
        const std::string& source = event.source.str();
        const bool known = decided_.count(source) > 0;
        accepted = decide(source);
        if (!accepted) {
            ++ignored_.count;
            if (!known && endpoint_ && reported_.insert(source).second) ignored_.newSources.push_back(source);
        }
        target = router_;
        learn = learn_;
    }
    // The receivers take their own locks; the switch's is not held meanwhile, so one that calls
    // back into the switch never deadlocks.
    if (learn) {
        if (accepted) (*learn)(event);
        return;
    }
    if (accepted && target) target->handle(event);
}

void ControllerInputSwitch::setRouter(std::shared_ptr<MidiEventSink> router) {
    std::lock_guard g(lock_);
    router_ = std::move(router);
}

std::shared_ptr<MidiEventSink> ControllerInputSwitch::router() const {
    std::lock_guard g(lock_);
    return router_;
}

void ControllerInputSwitch::setLearn(Learn learn) {
    std::lock_guard g(lock_);
    learn_ = learn ? std::make_shared<const Learn>(std::move(learn)) : nullptr;
}

ControllerInputSwitch::Learn ControllerInputSwitch::learn() const {
    std::lock_guard g(lock_);
    return learn_ ? *learn_ : Learn{};
}

void ControllerInputSwitch::setController(std::optional<std::string> endpoint, Claims claims) {
    std::lock_guard g(lock_);
    endpoint_ = std::move(endpoint);
    claims_ = std::move(claims);
    decided_.clear();
}

ControllerInputSwitch::Ignored ControllerInputSwitch::takeIgnored() {
    std::lock_guard g(lock_);
    Ignored out = std::move(ignored_);
    ignored_ = {};
    return out;
}

}  // namespace sorvane
