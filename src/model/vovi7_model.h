#pragma once
// The recorder and automix model's side that deck loading and the refresh tick reach: the
// automix, and whether a load is the automix's own.
#include <memory>

#include "control/automix.h"

namespace sorvane {

struct Vovi7Model {
    std::shared_ptr<Automix> automix;
    bool automixOwnLoad = false;  // true while the automix itself loads a deck
    bool automixRunning() const { return automix && automix->running(); }
};

}  // namespace sorvane
