#include "control/desks/preview_desk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sorvane {

namespace {

bool positiveFinite(double v) { return std::isfinite(v) && v > 0; }

// Whole milliseconds of a cue time: 0 for unusable times, at most 2^32 - 1.
int64_t cueMilliseconds(double seconds) {
    if (!positiveFinite(seconds)) return 0;
    const double ms = seconds * 1000;
    return ms >= 4294967295.0 ? int64_t(4294967295) : int64_t(ms);
}

}  // namespace

PreviewDesk::Action PreviewDesk::toggle(const std::filesystem::path& url) {
    std::lock_guard<std::mutex> g(lock_);
    if (url_ == url) {
        url_.reset();
        return Action{Action::Kind::stop, {}, 0};
    }
    url_ = url;
    return Action{Action::Kind::start, url, 0};
}

PreviewDesk::Action PreviewDesk::clickWaveform(const std::filesystem::path& url, double fraction, double duration) {
    std::lock_guard<std::mutex> g(lock_);
    url_ = url;
    double seconds = 0;
    if (std::isfinite(fraction) && positiveFinite(duration)) seconds = duration * std::clamp(fraction, 0.0, 1.0);
    return Action{Action::Kind::start, url, seconds};
}

PreviewDesk::Action PreviewDesk::clickWaveform(const std::filesystem::path& url, int x, int width, double duration,
                                               const std::vector<double>& cues, bool showCues) {
    std::lock_guard<std::mutex> g(lock_);
    double time = width < 1 ? 0 : duration * double(x) / double(width);
    if (showCues && positiveFinite(duration) && width >= 1) {
        // Cues and the click meet on the waveform's points, as the strip draws them.
        const int64_t seconds = duration >= 65535 ? 65535 : int64_t(duration);
        const int64_t length = seconds * 1000 + 500;
        int64_t best = 9999;
        std::optional<int64_t> bestMs;
        for (double cue : cues) {
            const int64_t ms = cueMilliseconds(cue);
            const int64_t point = std::min<int64_t>(width, int64_t(double(width) * double(ms) / double(length)) + 1);
            const int64_t distance = point > x ? point - x : x - point;
            if (distance < best) {
                best = distance;
                bestMs = ms;
            } else if (distance == best && bestMs && ms < *bestMs) {
                bestMs = ms;
            }
        }
        if (bestMs && best <= 6) time = double(*bestMs) / 1000;
    }
    if (std::isfinite(time) && time * 1000 < duration * 1000) {
        url_ = url;
        return Action{Action::Kind::start, url, std::max(time, 0.0)};
    }
    url_.reset();
    return Action{Action::Kind::stop, {}, 0};
}

std::optional<PreviewDesk::Action> PreviewDesk::deckLoaded() {
    std::lock_guard<std::mutex> g(lock_);
    if (!url_) return std::nullopt;
    url_.reset();
    return Action{Action::Kind::stop, {}, 0};
}

void PreviewDesk::ended() {
    std::lock_guard<std::mutex> g(lock_);
    url_.reset();
}

std::optional<std::filesystem::path> PreviewDesk::previewing() const {
    std::lock_guard<std::mutex> g(lock_);
    return url_;
}

namespace QuickPreview {

Click click(bool playable, bool previewingThisTrack, double position, double duration) {
    if (!playable) return {};
    if (!previewingThisTrack) return {Click::Kind::startFromBeginning, 0};
    const double target = std::isfinite(position) ? position + 30 : 30;
    if (std::isfinite(duration) && target * 1000 < duration * 1000) return {Click::Kind::skip, target};
    return {Click::Kind::stop, 0};
}

}  // namespace QuickPreview

}  // namespace sorvane
