#include "audio/engine/preview_loader.h"

#include "audio/engine/mix_engine.h"

namespace sorvane {

PreviewLoader::PreviewLoader(MixEngine& engine, Run run, Decode decode)
    : engine_(engine), run_(std::move(run)), decode_(std::move(decode)) {
    if (!decode_)
        decode_ = [](const std::filesystem::path& url, double rate) { return TrackBuffer::load(url, rate); };
}

uint64_t PreviewLoader::ticket() const {
    std::lock_guard<std::mutex> g(lock_);
    return ticket_;
}

void PreviewLoader::start(const std::filesystem::path& url, double seconds) {
    uint64_t t;
    {
        std::lock_guard<std::mutex> g(lock_);
        t = ++ticket_;
    }
    const double rate = engine_.sampleRate();
    run_([this, t, url, seconds, rate] { finish(t, url, seconds, decode_(url, rate)); });
}

void PreviewLoader::stop() {
    {
        std::lock_guard<std::mutex> g(lock_);
        ++ticket_;
    }
    engine_.previewControl(PreviewControlKind::stop);
}

void PreviewLoader::finish(uint64_t t, const std::filesystem::path& url, double seconds,
                           Result<Ref<TrackBuffer>, TrackLoadError> result) {
    // Held while the play command is queued, so a stop cannot slip in between the check and it.
    std::unique_lock<std::mutex> g(lock_);
    if (t != ticket_) return;  // stopped or replaced meanwhile: the track is dropped here
    if (!result) {
        g.unlock();
        engine_.previewControl(PreviewControlKind::stop);
        if (onNotice) onNotice({"preview.message.failed", url, result.error().description(), t});
        return;
    }
    engine_.preview(result.value(), seconds);
}

}  // namespace sorvane
