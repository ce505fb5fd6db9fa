#pragma once
// The browser's pre-listen voice: plays one track outside the decks, fading in on every start
// and out on a stop; and the automatic cue level choices. The voice runs on the render thread
// and publishes its state through atomics.
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace sorvane {

class TrackBuffer;

enum class PreviewControlKind : uint8_t { play, seek, volume, toHeadphones, stop };

struct PreviewState {
    bool playing = false;
    double position = 0;  // seconds
    float volume = 0.5f;
    bool operator==(const PreviewState&) const = default;
};

class PreviewVoice {
public:
    explicit PreviewVoice(double sampleRate);

    // ---- Render thread ----
    // Each returns a buffer the caller hands off the render thread for release, or null.
    // `play` takes over one retain of `track`.
    const TrackBuffer* play(const TrackBuffer* track, double seconds);
    void seek(double seconds);
    void setVolume(float v);
    void stop() { fadingOut = true; }
    // Adds the preview to the pair.
    const TrackBuffer* render(int frames, float* left, float* right);
    void publish();

    // Play into the headphone pair rather than the master (the render chain and the metronome
    // clicks read it).
    bool toHeadphones = true;

    // ---- Any thread ----
    PreviewState state() const;

    bool hasTrack() const { return track != nullptr; }
    double positionFrames() const { return position; }
    double stepForTesting() const { return step; }
    float gainForTesting() const { return gain; }

private:
    const TrackBuffer* releaseTrack();

    const TrackBuffer* track = nullptr;
    double position = 0;
    double step = 1;
    float volume = 0.5f;
    float gain = 0;
    bool fadingOut = false;
    double sampleRate;
    std::atomic<bool> playingBit{false};
    std::atomic<uint64_t> positionBits{0};
    std::atomic<uint32_t> volumeBits;
};

namespace AutoCueLevel {
extern const std::vector<double> levelsDB;  // -36 ... -78 dB in steps of 6
inline constexpr int memory = 8;
inline constexpr int cratelineDefault = 4;
int index(int cratelineNumber);
int cratelineNumber(int index);
// Seconds of the cue for a level index: the first memory cue for `memory`, else the first sound
// at that level; none for other indices or a buffer that never reaches the level.
std::optional<double> cue(int level, const TrackBuffer& buffer, std::optional<double> memoryStart);
std::optional<double> firstSound(const TrackBuffer& buffer, double levelDB);
}  // namespace AutoCueLevel

}  // namespace sorvane
