#include "model/browser_preview.h"

#include "audio/engine/mix_engine.h"
#include "audio/engine/preview_loader.h"
#include "model/model_seams.h"

namespace sorvane {

BrowserPreview::BrowserPreview(std::shared_ptr<MixEngine> engine, Executor& pool) : engine_(std::move(engine)) {
    if (engine_) loader_ = std::make_unique<PreviewLoader>(*engine_, [&pool](std::function<void()> job) {
        pool.post(std::move(job));
    });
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
