// File decoding of track buffers, on the platform decoder. Kept apart so that code which only
// wraps samples does not pull the decoder in.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/analysis_progress.h"
#include "audio/deck/track_buffer.h"

namespace sorvane {

Ref<TrackBuffer> adoptTrackSamples(std::string title, std::filesystem::path url, double sampleRate,
                                   std::vector<float>&& left, std::vector<float>&& right);

namespace {
TrackLoadError loadError(const std::filesystem::path& url, const DecodeError& e) {
    TrackLoadError error;
    error.url = url;
    error.platformError = e;
    switch (e.kind) {
    case DecodeError::Kind::stopped: error.kind = TrackLoadError::Kind::stopped; break;
    case DecodeError::Kind::empty: error.kind = TrackLoadError::Kind::empty; break;
    case DecodeError::Kind::converter: error.kind = TrackLoadError::Kind::converter; break;
    default: error.kind = TrackLoadError::Kind::platform; break;
    }
    return error;
}
}  // namespace

Result<std::vector<float>, TrackLoadError> TrackBuffer::decodeMono(const std::filesystem::path& url, double sampleRate,
                                                                   const StopFn& shouldStop) {
    DecodeOptions options;
    options.sampleRate = sampleRate;
    options.channels = 2;
    options.shouldStop = shouldStop;
    auto decoded = decodeAudioFile(url, options);
    if (!decoded) {
        if (decoded.error().kind == DecodeError::Kind::empty) return std::vector<float>{};
        return fail(loadError(url, decoded.error()));
    }
    const auto& a = decoded.value();
    std::vector<float> mono(size_t(std::max<int64_t>(a.frames, 0)));
    const auto& l = a.channels.at(0);
    const auto& r = a.channels.size() > 1 ? a.channels[1] : l;
    for (size_t i = 0; i < mono.size() && i < l.size() && i < r.size(); ++i) mono[i] = (l[i] + r[i]) * 0.5f;
    return mono;
}

Result<TrackBuffer::Native, TrackLoadError> TrackBuffer::decodeNative(const std::filesystem::path& url) {
    DecodeOptions options;
    options.sampleRate = 0;
    options.channels = 0;
    auto decoded = decodeAudioFile(url, options);
    if (!decoded) return fail(loadError(url, decoded.error()));
    auto& a = decoded.value();
    Native n;
    n.rate = int(std::lround(a.sampleRate));
    n.channels = std::move(a.channels);
    for (auto& c : n.channels) c.resize(size_t(a.frames));
    return n;
}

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
        // A stream of unknown length has no percentage to give: reporting the rule's 100 there
        // would end the track's progress while the decode still runs.
        options.progress = [&](int64_t read, int64_t total) {
            if (total <= 0) return;
            if (auto p = rule.afterBlock(read, total)) sink->report(*p);
        };
    }
    // The decoder reads to the end of the stream into growing buffers: the container's length
    // is only an estimate and never cuts the track short.
    auto decoded = decodeAudioFile(url, options);
    if (!decoded) return fail(loadError(url, decoded.error()));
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
    // Asked for no rate (0 or below), the samples stay at the file's own rate: the buffer says so
    // instead of claiming a rate its samples do not have.
    const double rate = sampleRate > 0 ? sampleRate : audio.sampleRate;
    return adoptTrackSamples(url.stem().string(), url, rate, std::move(left), std::move(right));
}

}  // namespace sorvane
