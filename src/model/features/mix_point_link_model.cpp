#include "model/features/mix_point_link_model.h"

#include "platform/defaults.h"

namespace sorvane {

MixPointLinkModel::MixPointLinkModel(Defaults& defaults)
    : defaults_(defaults), shown_(defaults.boolForKey("mixPointLinkShown")) {}

void MixPointLinkModel::setShown(bool shown) {
    shown_ = shown;
    defaults_.set("mixPointLinkShown", shown);
}

}  // namespace sorvane
