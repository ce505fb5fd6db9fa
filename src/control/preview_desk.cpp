#include "control/preview_desk.h"

namespace sorvane {

PreviewDesk::Action PreviewDesk::toggle(const std::filesystem::path& url) {
    std::lock_guard<std::mutex> g(lock_);
    if (url_ == url) {
        url_.reset();
        return Action{Action::Kind::stop, {}, 0};
    }
    url_ = url;
    return Action{Action::Kind::start, url, 0};
}

std::optional<PreviewDesk::Action> PreviewDesk::deckLoaded() {
    std::lock_guard<std::mutex> g(lock_);
    if (!url_) return std::nullopt;
    url_.reset();
    return Action{Action::Kind::stop, {}, 0};
}

std::optional<std::filesystem::path> PreviewDesk::previewing() const {
    std::lock_guard<std::mutex> g(lock_);
    return url_;
}

}  // namespace sorvane
