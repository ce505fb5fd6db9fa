#include "model/browser/browser_preview.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <system_error>

#include "audio/engine/mix_engine.h"
#include "audio/engine/preview_loader.h"
#include "library/browse/library_track.h"
#include "model/app/model_seams.h"
#include "platform/strings.h"

namespace sorvane {

BrowserPreview::BrowserPreview(std::shared_ptr<MixEngine> engine, Executor& pool, ModelClock& clock, Notice notice,
                               QObject* parent)
    : QObject(parent), engine_(std::move(engine)), clock_(clock), notice_(std::move(notice)) {
    if (!engine_) return;
    loader_ = std::make_unique<PreviewLoader>(*engine_, [&pool](std::function<void()> job) {
        pool.post(std::move(job));
    });
    // A file that cannot be decoded: told on the decoding thread, taken on the main thread while
    // the preview lives and no later start or stop overtook it. Nothing plays, so the cell goes
    // back to its play symbol, and the user learns why.
    loader_->onNotice = [this, life = loader_->lifetime()](const PreviewLoader::Notice& n) {
        QMetaObject::invokeMethod(
            this,
            [this, life, n] {
                if (life.expired() || loader_->ticket() != n.ticket) return;
                desk_.ended();
                url_.reset();
                seenPlaying_ = false;
                startedFromArtwork_ = false;
                stopWatching();
                emit changed();
                if (notice_) notice_(L(n.key, {n.url.filename().string(), n.detail}));
            },
            Qt::QueuedConnection);
    };
}

BrowserPreview::~BrowserPreview() = default;

void BrowserPreview::perform(const std::optional<PreviewDesk::Action>& action) {
    if (!action) return;
    if (action->kind == PreviewDesk::Action::Kind::stop) {
        if (loader_) loader_->stop();  // the voice fades out and lets the track go
        url_.reset();
        seenPlaying_ = false;
        stopWatching();
    } else {
        url_ = action->url;
        position_ = action->seconds;
        seenPlaying_ = false;
        if (loader_) loader_->start(action->url, action->seconds);
        watch();
    }
    emit changed();
}

void BrowserPreview::artworkClick(const LibraryTrack& track) {
    std::error_code ec;
    const bool playable = std::filesystem::exists(track.url, ec);
    const double duration = track.analysis ? track.analysis->duration : 0;
    const bool previewingThisTrack = url_ && *url_ == track.url;
    const auto click = QuickPreview::click(playable, previewingThisTrack, position_, duration);
    using K = QuickPreview::Click::Kind;
    switch (click.kind) {
        case K::nothing: break;
        case K::startFromBeginning:
            perform(desk_.clickWaveform(track.url, 0.0, duration));
            startedFromArtwork_ = true;
            break;
        case K::skip: perform(PreviewDesk::Action{PreviewDesk::Action::Kind::start, track.url, click.toSeconds}); break;
        case K::stop:
            desk_.ended();
            perform(PreviewDesk::Action{});
            break;
    }
}

void BrowserPreview::artworkExit() {
    if (startedFromArtwork_ && url_) {
        desk_.ended();
        perform(PreviewDesk::Action{});
    }
    startedFromArtwork_ = false;
}

void BrowserPreview::watch() {
    stopWatching();
    watching_ = true;
    const uint64_t generation = watchGeneration_;
    clock_.after(watchInterval, this, [this, generation] { tick(generation); });
}

void BrowserPreview::stopWatching() {
    ++watchGeneration_;
    watching_ = false;
}

void BrowserPreview::tick(uint64_t generation) {
    if (!watching_ || generation != watchGeneration_) return;  // stopped or restarted meanwhile
    if (!engine_) return;
    const PreviewState state = engine_->previewState();
    if (state.playing) {
        seenPlaying_ = true;
        if (state.position != position_) {
            position_ = state.position;
            emit changed();
        }
    } else if (seenPlaying_) {
        // Played to its end: the voice let the track go by itself.
        desk_.ended();
        url_.reset();
        seenPlaying_ = false;
        stopWatching();
        emit changed();
        return;
    }
    // Not playing and not seen playing yet: the file is still being decoded.
    clock_.after(watchInterval, this, [this, generation] { tick(generation); });
}

}  // namespace sorvane
