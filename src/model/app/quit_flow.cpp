#include "model/app/quit_flow.h"

#include <cstdlib>
#include <memory>

#include "platform/strings.h"

namespace sorvane {

QuitQuestion quitQuestion(const QuitActivity& activity) {
    if (activity.recording) return QuitQuestion::recording;
    if (activity.playing) return QuitQuestion::playing;
    return QuitQuestion::none;
}

Prompt quitPrompt(QuitQuestion question) {
    Prompt p;
    p.style = Prompt::Style::Warning;
    p.title = question == QuitQuestion::recording ? L("app.quit.recording") : L("app.quit.playing");
    if (question == QuitQuestion::playing) p.message = L("app.quit.confirm");
    p.buttons = {L("common.yes"), L("common.no")};
    p.cancelButton = 1;
    return p;
}

QuitFlow::QuitFlow(Prompter& prompter, std::function<bool(const char*)> environment)
    : prompter_(&prompter), environment_(std::move(environment)) {
    if (!environment_) environment_ = [](const char* name) { return std::getenv(name) != nullptr; };
}

QuitFlow::Outcome QuitFlow::request(std::function<void()> terminate) {
    if (asking_) return Outcome::alreadyAsking;
    // Before the model is attached, and under the performance demo or the self-check, nobody is asked.
    if (!activity_ || environment_("SV_PERF_DEMO") || environment_("SV_LAYOUT_CHECK")) {
        terminate();
        return Outcome::terminated;
    }
    const QuitQuestion q = quitQuestion(activity_());
    if (q == QuitQuestion::none) {
        terminate();
        return Outcome::terminated;
    }
    asking_ = true;
    // The answer may come back at once (a script) or later (a dialog), after this call returned.
    struct State {
        bool answered = false, quit = false;
    };
    auto state = std::make_shared<State>();
    prompter_->ask(quitPrompt(q), [this, state, terminate](PromptAnswer a) {
        asking_ = false;
        state->answered = true;
        state->quit = a.button == 0;
        if (state->quit) terminate();
    });
    if (!state->answered) return Outcome::asking;
    return state->quit ? Outcome::terminated : Outcome::cancelled;
}

}  // namespace sorvane
