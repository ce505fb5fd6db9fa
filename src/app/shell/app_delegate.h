#pragma once
// Decides how the application ends: closing the last window quits; a quit is first confirmed
// when it would cut off a recording or sound that plays (one question at a time); and the system
// stops in a fixed order, so everything the model holds reaches the disk before the devices stop.
#include <functional>
#include <memory>

#include "model/app/quit_flow.h"

namespace sorvane {

class AppModel;

class AppDelegate {
public:
    explicit AppDelegate(Prompter& prompter, std::function<bool(const char*)> environment = {});

    // Set when the main window's content is first shown; before that a quit asks nothing.
    void setModel(AppModel* model);
    AppModel* model() const { return model_; }
    void setPrompter(Prompter& prompter) { flow_.setPrompter(prompter); }

    // The quit question. `terminate` runs when the quit goes ahead (now or after the answer).
    QuitFlow::Outcome shouldTerminate(std::function<void()> terminate) { return flow_.request(std::move(terminate)); }
    bool asking() const { return flow_.asking(); }
    // The shutdown order; runs once.
    void willTerminate();
    bool terminated() const { return terminated_; }

private:
    AppModel* model_ = nullptr;
    QuitFlow flow_;
    bool terminated_ = false;
};

}  // namespace sorvane
