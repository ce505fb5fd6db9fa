#include "model/features/vovi7_model.h"

#include "platform/defaults.h"

namespace sorvane {

Vovi7Model::Vovi7Model(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    mixerShown_ = defaults_.boolValue("mixerPanelShown").value_or(true);
    recPanelShown_ = defaults_.boolValue("recPanelShown").value_or(false);
    readAutomix();
}

void Vovi7Model::setMixerShown(bool shown) {
    mixerShown_ = shown;
    defaults_.set("mixerPanelShown", shown);
    emit changed();
}

void Vovi7Model::setRecPanelShown(bool shown) {
    recPanelShown_ = shown;
    defaults_.set("recPanelShown", shown);
    emit changed();
}

}  // namespace sorvane
