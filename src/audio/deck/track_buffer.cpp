#include "audio/deck/track_buffer.h"

#include <algorithm>
#include <cstring>

namespace sorvane {

std::string TrackLoadError::description() const {
    const std::string name = url.filename().string();
    switch (kind) {
    case Kind::converter: return "cannot convert " + name + " to the engine format";
    case Kind::empty: return name + " decoded to zero frames";
    case Kind::stopped: return "decoding " + name + " was stopped";
    case Kind::platform: return platformError.description();
    }
    return name;
}

bool VideoFileAudio::isVideo(const std::filesystem::path& url) {
    std::string ext = url.extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == "mp4" || ext == "m4v" || ext == "mov";
}

std::string VideoFileAudio::DecodeError::description() const {
    const std::string name = url.filename().string();
    if (kind == Kind::noAudio) return name + " has no audio track";
    return name + ": " + message;
}

struct TrackBufferAccess {
    static Ref<TrackBuffer> adopt(std::string title, std::filesystem::path url, double sampleRate,
                                  std::vector<float>&& left, std::vector<float>&& right) {
        Ref<TrackBuffer> t = Ref<TrackBuffer>::adopt(new TrackBuffer());
        t->title_ = std::move(title);
        t->url_ = std::move(url);
        t->sampleRate_ = sampleRate;
        t->frames_ = int64_t(left.size());
        t->left_ = std::move(left);
        t->right_ = std::move(right);
        return t;
    }
};

Ref<TrackBuffer> adoptTrackSamples(std::string title, std::filesystem::path url, double sampleRate,
                                   std::vector<float>&& left, std::vector<float>&& right) {
    return TrackBufferAccess::adopt(std::move(title), std::move(url), sampleRate, std::move(left), std::move(right));
}

Ref<TrackBuffer> TrackBuffer::copy(std::string title, std::filesystem::path url, double sampleRate, const float* left,
                                   const float* right, int64_t frames) {
    Ref<TrackBuffer> t = Ref<TrackBuffer>::adopt(new TrackBuffer());
    t->title_ = std::move(title);
    t->url_ = std::move(url);
    t->sampleRate_ = sampleRate;
    t->frames_ = std::max<int64_t>(frames, 1);
    t->left_.assign(size_t(t->frames_), 0.0f);
    t->right_.assign(size_t(t->frames_), 0.0f);
    if (frames > 0) {
        if (left) std::memcpy(t->left_.data(), left, size_t(frames) * sizeof(float));
        if (right) std::memcpy(t->right_.data(), right, size_t(frames) * sizeof(float));
    }
    return t;
}

}  // namespace sorvane
