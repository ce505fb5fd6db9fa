#pragma once
// The browser's pre-listening player: performs the preview desk's actions through the engine's
// pre-listen voice. Main thread.
#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>

#include "control/preview_desk.h"

namespace sorvane {

class MixEngine;
class PreviewLoader;
class Executor;

class BrowserPreview {
public:
    // Decodes on `pool`; plays on `engine` (none: nothing plays).
    BrowserPreview(std::shared_ptr<MixEngine> engine, Executor& pool);
    ~BrowserPreview();

    PreviewDesk& desk() { return desk_; }
    // The previewed track.
    const std::optional<std::filesystem::path>& url() const { return url_; }
    // Starts or stops the preview (none: nothing).
    void perform(const std::optional<PreviewDesk::Action>& action);
    // Seconds into the previewed track, as last polled.
    double position() const { return position_; }
    // Reads the position while a track is previewed (the refresh tick).
    void poll();

private:
    PreviewDesk desk_;
    std::shared_ptr<MixEngine> engine_;
    std::unique_ptr<PreviewLoader> loader_;
    std::optional<std::filesystem::path> url_;
    double position_ = 0;
};

}  // namespace sorvane
