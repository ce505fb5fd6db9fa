#pragma once
// The browser's pre-listening player: performs the preview desk's actions through the engine's
// pre-listen voice, follows the voice's position four times a second while a preview runs, and
// notices when the track played to its end. The model owns it. Main thread.
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control/desks/preview_desk.h"

namespace sorvane {

class MixEngine;
class ModelClock;
class PreviewLoader;
class Executor;
struct LibraryTrack;

class BrowserPreview : public QObject {
    Q_OBJECT
public:
    // What the preview tells the user (a file that cannot be pre-listened).
    using Notice = std::function<void(const std::string&)>;
    static constexpr double watchInterval = 0.25;

    // Decodes on `pool`; plays on `engine` (none: nothing plays); watches on `clock`.
    BrowserPreview(std::shared_ptr<MixEngine> engine, Executor& pool, ModelClock& clock, Notice notice,
                   QObject* parent = nullptr);
    ~BrowserPreview() override;

    PreviewDesk& desk() { return desk_; }
    // The previewed track; none when nothing is previewed.
    const std::optional<std::filesystem::path>& url() const { return url_; }
    // Seconds into the previewed track, as last seen; a stop leaves it as it was.
    double position() const { return position_; }
    // The engine has reported the preview playing since the last start.
    bool seenPlaying() const { return seenPlaying_; }
    // The running preview was started from its beginning by a click on an artwork.
    bool startedFromArtwork() const { return startedFromArtwork_; }

    // Starts or stops the preview (none: nothing).
    void perform(const std::optional<PreviewDesk::Action>& action);
    // A click on a row's artwork: starts the track from its beginning, skips 30 s ahead, or stops.
    void artworkClick(const LibraryTrack& track);
    // The pointer left an artwork: a preview an artwork click started from the beginning stops.
    void artworkExit();

signals:
    // `url` or `position` changed.
    void changed();

private:
    void watch();
    void tick(uint64_t generation);
    void stopWatching();

    PreviewDesk desk_;
    std::shared_ptr<MixEngine> engine_;
    ModelClock& clock_;
    Notice notice_;
    std::unique_ptr<PreviewLoader> loader_;
    std::optional<std::filesystem::path> url_;
    double position_ = 0;
    bool seenPlaying_ = false;
    bool startedFromArtwork_ = false;
    // The clock's ticks cannot be cancelled: a tick of an older watch finds another number here.
    uint64_t watchGeneration_ = 0;
    bool watching_ = false;
};

}  // namespace sorvane
