#include "model/features/player_link_model.h"

#include "platform/defaults.h"

namespace sorvane {

LinkStripOrder::LinkStripOrder(Defaults& defaults) : defaults_(defaults), widgets_(LinkWidgetLine::load(defaults)) {}

void LinkStripOrder::drop(int64_t moved, int64_t target, const std::vector<int64_t>& shownLine) {
    LinkWidgetLine copy = widgets_;
    if (copy.changeWidgetPosition(moved, target, shownLine,
                                  [this](const LinkWidgetLine::Saved& s) { LinkWidgetLine::store(defaults_, s); }))
        widgets_ = std::move(copy);
}

}  // namespace sorvane
