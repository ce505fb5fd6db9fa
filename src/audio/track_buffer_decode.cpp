// File decoding of track buffers, on the platform decoder. Kept apart so that code which only
// wraps samples does not pull the decoder in.
#include <algorithm>
#include <cstring>

#include "audio/analysis_progress.h"
#include "audio/track_buffer.h"

namespace sorvane {

Ref<TrackBuffer> adoptTrackSamples(std::string title, std::filesystem::path url, double sampleRate,
                                   std::vector<float>&& left, std::vector<float>&& right);

Result<Ref<TrackBuffer>, TrackLoadError> TrackBuffer::load(const std::filesystem::path& url, double sampleRate,
                                                          const StopFn& shouldStop) {
    AnalysisProgressSink* sink = AnalysisProgressSink::current();
    AnalysisPercentRule rule;
    DecodeOptions options;
    options.sampleRate = sampleRate;
    options.channels = 2;
    options.blockFrames = 65536;
    options.shouldStop = shouldStop;
    if (sink) {
        options.progress = [&](int64_t read, int64_t total) {
            if (auto p = rule.afterBlock(read, total)) sink->report(*p);
        };
    }
    // The decoder reads to the end of the stream into growing buffers: the container's length
    // is only an estimate and never cuts the track short.
    auto decoded = decodeAudioFile(url, options);
    if (!decoded) {
        const DecodeError& e = decoded.error();
        TrackLoadError error;
        error.url = url;
        error.platformError = e;
        switch (e.kind) {
        case DecodeError::Kind::stopped: error.kind = TrackLoadError::Kind::stopped; break;
        case DecodeError::Kind::empty: error.kind = TrackLoadError::Kind::empty; break;
        case DecodeError::Kind::converter: error.kind = TrackLoadError::Kind::converter; break;
        default: error.kind = TrackLoadError::Kind::platform; break;
        }
        return fail(error);
    }
    DecodedAudio& audio = decoded.value();
    if (audio.frames <= 0 || audio.channels.empty()) {
        TrackLoadError error;
        error.kind = TrackLoadError::Kind::empty;
        error.url = url;
        return fail(error);
    }
    std::vector<float> left = std::move(audio.channels[0]);
    std::vector<float> right = audio.channels.size() > 1 ? std::move(audio.channels[1]) : left;
    left.resize(size_t(audio.frames));
    right.resize(size_t(audio.frames));
    return adoptTrackSamples(url.stem().string(), url, sampleRate, std::move(left), std::move(right));
}

}  // namespace sorvane
