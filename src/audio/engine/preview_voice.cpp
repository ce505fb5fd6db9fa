#include "audio/engine/preview_voice.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "audio/deck/track_buffer.h"

namespace sorvane {

PreviewVoice::PreviewVoice(double rate)
    : sampleRate(rate > 0 && std::isfinite(rate) ? rate : 44100), volumeBits(std::bit_cast<uint32_t>(0.5f)) {}

const TrackBuffer* PreviewVoice::play(const TrackBuffer* t, double seconds) {
    const TrackBuffer* old = track;
    track = t;
    fadingOut = false;
    gain = 0;  // every start fades in
    position = 0;
    step = 1;
    if (t) {
        const double rate = t->sampleRate();
        step = rate > 0 && sampleRate > 0 ? rate / sampleRate : 1.0;
        if (std::isfinite(seconds) && t->frames() >= 2)
            position = std::clamp(seconds * rate, 0.0, double(t->frames() - 1));
        if (!std::isfinite(position)) position = 0;
    }
    return old;
}

void PreviewVoice::seek(double seconds) {
    if (!track || !std::isfinite(seconds)) return;
    const double p = seconds * track->sampleRate();
    position = std::isfinite(p) ? std::clamp(p, 0.0, double(std::max<int64_t>(track->frames() - 1, 0))) : 0.0;
}

void PreviewVoice::setVolume(float v) {
    if (!std::isfinite(v)) return;
    volume = std::clamp(v, 0.0f, 1.0f);
    volumeBits.store(std::bit_cast<uint32_t>(volume), std::memory_order_relaxed);
}

const TrackBuffer* PreviewVoice::releaseTrack() {
    const TrackBuffer* t = track;
    track = nullptr;
    fadingOut = false;
    gain = 0;
    playingBit.store(false, std::memory_order_relaxed);
    return t;
}

const TrackBuffer* PreviewVoice::render(int frames, float* left, float* right) {
    if (!track) return nullptr;
    const float target = fadingOut ? 0.0f : volume;
    const float d = float(1.0 / std::max(sampleRate * 0.005, 1.0));
    const int64_t count = track->frames();
    const float* L = track->left();
    const float* R = track->right();
    for (int k = 0; k < frames; ++k) {
        if (gain < target) gain = std::min(target, gain + d);
        else if (gain > target) gain = std::max(target, gain - d);
        if (position < double(count - 1)) {
            const int64_t i = int64_t(position);
            const float f = float(position - double(i));
            left[k] += gain * (L[i] + (L[i + 1] - L[i]) * f);
            right[k] += gain * (R[i] + (R[i + 1] - R[i]) * f);
            position += step;
        } else {
            return releaseTrack();  // the end: the rest of the block stays as it is
        }
    }
    if (fadingOut && gain <= 0) return releaseTrack();
    playingBit.store(!fadingOut, std::memory_order_relaxed);
    positionBits.store(std::bit_cast<uint64_t>(position / std::max(track->sampleRate(), 1.0)), std::memory_order_relaxed);
    return nullptr;
}

void PreviewVoice::publish() {
    if (!track) {
        playingBit.store(false, std::memory_order_relaxed);
        return;
    }
    playingBit.store(!fadingOut, std::memory_order_relaxed);
    positionBits.store(std::bit_cast<uint64_t>(position / std::max(track->sampleRate(), 1.0)), std::memory_order_relaxed);
}

PreviewState PreviewVoice::state() const {
    return {playingBit.load(std::memory_order_relaxed),
            std::bit_cast<double>(positionBits.load(std::memory_order_relaxed)),
            std::bit_cast<float>(volumeBits.load(std::memory_order_relaxed))};
}

// ---- Automatic cue levels ----------------------------------------------------------------------

namespace {
std::vector<double> buildLevels() {
    std::vector<double> out;
    for (int n = 1; n <= 8; ++n) out.push_back(n >= 1 && n <= 8 ? -6.0 * n - 30 : -60.0);
    return out;
}
}  // namespace

const std::vector<double> AutoCueLevel::levelsDB = buildLevels();

int AutoCueLevel::index(int n) { return n >= 1 && n <= 8 ? n - 1 : 4; }
int AutoCueLevel::cratelineNumber(int i) { return i >= 0 && i < 8 ? i + 1 : 5; }

std::optional<double> AutoCueLevel::cue(int level, const TrackBuffer& buffer, std::optional<double> memoryStart) {
    if (level == memory) return memoryStart;
    if (level >= 0 && level < 8) return firstSound(buffer, levelsDB[size_t(level)]);
    return std::nullopt;
}

std::optional<double> AutoCueLevel::firstSound(const TrackBuffer& buffer, double levelDB) {
    const double rate = buffer.sampleRate();
    if (!(rate > 0)) return std::nullopt;
    const float threshold = float(std::pow(10.0, levelDB * 0.05));
    const double g0 = rate * 0.006666666666666667;
    const int64_t g = std::max<int64_t>(1, g0 < 1e15 ? int64_t(g0) : 1);
    const float* L = buffer.left();
    const float* R = buffer.right();
    for (int64_t i = 0; i < buffer.frames(); ++i)
        if (std::fabs(L[i]) >= threshold || std::fabs(R[i]) >= threshold) return double(g * (i / g)) / rate;
    return std::nullopt;
}

}  // namespace sorvane
