#include "app/shell/app_delegate.h"

#include "model/app/app_model.h"

namespace sorvane {

AppDelegate::AppDelegate(Prompter& prompter, std::function<bool(const char*)> environment)
    : flow_(prompter, std::move(environment)) {}

void AppDelegate::setModel(AppModel* model) {
    model_ = model;
    if (model) flow_.setActivity([model] { return model->quitActivity(); });
    else flow_.setActivity({});
}

void AppDelegate::willTerminate() {
    if (terminated_) return;
    terminated_ = true;
    // The usage reporter, the library's tag list at quit, the collection export at quit and the
    // player link join this order with their features. The model writes its pending cues,
    // effects, library save and settings, then stops the recorder, inputs and the audio output.
    if (model_) model_->shutdown();
}

}  // namespace sorvane
