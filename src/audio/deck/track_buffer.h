#pragma once
// One whole track decoded into memory: two channels of 32-bit float at the asked rate. Never
// changed after construction, so the render thread reads it without locks.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/ref_counted.h"
#include "platform/audio_decoder.h"
#include "platform/result.h"

namespace sorvane {

struct TrackLoadError {
    enum class Kind {
        converter,  // "cannot convert NAME to the engine format"
        empty,      // "NAME decoded to zero frames"
        stopped,    // "decoding NAME was stopped"
        platform,   // the platform decoder's own error
    };
    Kind kind = Kind::empty;
    std::filesystem::path url;
    DecodeError platformError;
    std::string description() const;
};

namespace VideoFileAudio {
bool isVideo(const std::filesystem::path& url);
struct DecodeError {
    enum class Kind { noAudio, reader };
    Kind kind = Kind::reader;
    std::filesystem::path url;
    std::string message;
    std::string description() const;
};
}  // namespace VideoFileAudio

class TrackBuffer : public RefCounted {
public:
    using StopFn = std::function<bool()>;

    // Decodes a whole file to the end of its stream at `sampleRate`.
    static Result<Ref<TrackBuffer>, TrackLoadError> load(const std::filesystem::path& url, double sampleRate,
                                                         const StopFn& shouldStop = {});
    // Mono ((left + right) / 2) at a rate; empty when the file decodes to nothing.
    static Result<std::vector<float>, TrackLoadError> decodeMono(const std::filesystem::path& url, double sampleRate,
                                                                 const StopFn& shouldStop = {});
    struct Native {
        int rate = 0;
        std::vector<std::vector<float>> channels;
    };
    // The file's own rate and channels.
    static Result<Native, TrackLoadError> decodeNative(const std::filesystem::path& url);
    // Wraps samples made elsewhere (copied); a count of 0 or less gives one zero frame.
    static Ref<TrackBuffer> copy(std::string title, std::filesystem::path url, double sampleRate, const float* left,
                                 const float* right, int64_t frames);

    const std::filesystem::path& url() const { return url_; }
    const std::string& title() const { return title_; }
    double sampleRate() const { return sampleRate_; }
    int64_t frames() const { return frames_; }
    double duration() const { return double(frames_) / sampleRate_; }
    const float* left() const { return left_.data(); }
    const float* right() const { return right_.data(); }

private:
    TrackBuffer() = default;
    ~TrackBuffer() override = default;
    std::filesystem::path url_;
    std::string title_;
    double sampleRate_ = 0;
    int64_t frames_ = 0;
    std::vector<float> left_, right_;
    friend struct TrackBufferAccess;
};

}  // namespace sorvane
