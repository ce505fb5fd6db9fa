#pragma once
// The application's side of the DJ player link as the player strip sees it: the link's latest
// status (none while no link runs; the link itself runs only in EXPORT mode and is not built
// yet) and the strip's box order, which the user changes by dropping one box on another.
//
// Main thread.
#include <optional>
#include <vector>

#include "link/link_status.h"
#include "link/link_widget_line.h"

namespace sorvane {

class Defaults;

class PlayerLinkModel {
public:
    const std::optional<LinkServiceStatus>& status() const { return status_; }
    // The running link publishes here; none when it stops.
    void setStatus(std::optional<LinkServiceStatus> status) { status_ = std::move(status); }

private:
    std::optional<LinkServiceStatus> status_;
};

class LinkStripOrder {
public:
    // Reads the order once; it is not read again during the run.
    explicit LinkStripOrder(Defaults& defaults);
    const LinkWidgetLine& widgets() const { return widgets_; }
    // Drops `moved` onto `target` among the widgets shown; changed settings are written at once.
    void drop(int64_t moved, int64_t target, const std::vector<int64_t>& shownLine);

private:
    Defaults& defaults_;
    LinkWidgetLine widgets_;
};

}  // namespace sorvane
