#pragma once
// Starts pre-listens from files: decodes in the background and hands the track to the engine
// only while the request is still the latest one. A stop or a newer request takes a new ticket,
// so a decode that finishes late never starts. A file that cannot be decoded ends the preview
// with a notice instead of a playing preview of nothing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "audio/deck/track_buffer.h"

namespace sorvane {

class MixEngine;

class PreviewLoader {
public:
    struct Notice {
        std::string key;  // "preview.message.failed"
        std::filesystem::path url;
        std::string detail;
        uint64_t ticket = 0;  // of the failed request: a later start or stop makes it stale
    };
    using Decode = std::function<Result<Ref<TrackBuffer>, TrackLoadError>(const std::filesystem::path&, double rate)>;
    using Run = std::function<void(std::function<void()>)>;

    // `run` carries a job to a background thread; `decode` defaults to TrackBuffer::load.
    PreviewLoader(MixEngine& engine, Run run, Decode decode = {});

    // Main thread.
    void start(const std::filesystem::path& url, double seconds);
    void stop();
    // Called on the decoding thread when a current request fails.
    std::function<void(const Notice&)> onNotice;

    uint64_t ticket() const;
    // Expires with the loader: replies posted to another thread check it first.
    std::weak_ptr<const int> lifetime() const { return alive_; }

private:
    void finish(uint64_t ticket, const std::filesystem::path& url, double seconds,
                Result<Ref<TrackBuffer>, TrackLoadError> result);

    MixEngine& engine_;
    Run run_;
    Decode decode_;
    mutable std::mutex lock_;
    uint64_t ticket_ = 0;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace sorvane
