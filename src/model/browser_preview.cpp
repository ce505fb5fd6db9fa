#include "model/browser_preview.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "audio/engine/mix_engine.h"
#include "audio/engine/preview_loader.h"
#include "model/model_seams.h"
#include "model/preview_notice.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

std::function<void(const std::string&)>& noticeSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void setPreviewNoticeSink(std::function<void(const std::string&)> sink) { noticeSink() = std::move(sink); }

BrowserPreview::BrowserPreview(std::shared_ptr<MixEngine> engine, Executor& pool) : engine_(std::move(engine)) {
    if (!engine_) return;
    loader_ = std::make_unique<PreviewLoader>(*engine_, [&pool](std::function<void()> job) {
        pool.post(std::move(job));
    });
    // A file that cannot be decoded: told on the decoding thread, taken on the main thread while
    // the preview lives and no later start or stop overtook it. Nothing plays, so the cell goes
    // back to its play symbol, and the user learns why.
    loader_->onNotice = [this, life = loader_->lifetime()](const PreviewLoader::Notice& n) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, life, n] {
                if (life.expired() || loader_->ticket() != n.ticket) return;
                desk_.deckLoaded();  // clears the desk's track
                url_.reset();
                if (noticeSink()) noticeSink()(L(n.key, {n.url.filename().string(), n.detail}));
            },
            Qt::QueuedConnection);
    };
}

BrowserPreview::~BrowserPreview() = default;

void BrowserPreview::perform(const std::optional<PreviewDesk::Action>& action) {
    if (!action) return;
    position_ = action->seconds;
    if (action->kind == PreviewDesk::Action::Kind::start) {
        url_ = action->url;
        if (loader_) loader_->start(action->url, action->seconds);
    } else {
        url_.reset();
        if (loader_) loader_->stop();
    }
}

void BrowserPreview::poll() {
    if (url_ && engine_) position_ = engine_->previewState().position;
}

}  // namespace sorvane
