#pragma once
// The oscillator sampler: four effect sounds made in code (noise, sine, siren, horn). Each holds
// three seconds at full level, dies away with a quarter-second time constant and ends by itself
// at its fixed length. One knob moves the pitch (the noise's brightness), one sets the level.
// Render thread only; nothing allocates after construction.
#include <array>
#include <cstddef>
#include <cstdint>

namespace sorvane {

enum class OscSound : int { noise = 0, sine = 1, siren = 2, horn = 3 };

class OscSampler {
public:
    static constexpr int soundCount = 4;
    static constexpr double holdSeconds = 3;
    // The sound's whole length in seconds (0 for an index outside 0 ... 3).
    static double length(int index);

    // The noise's low-pass cut-off in Hz for a knob position: 3000 Hz in the middle, two octaves
    // each way, never above 0.45 of the rate.
    static double noiseCutoff(double parameter, double sampleRate);

    explicit OscSampler(double sampleRate);

    // On restarts the sound from its beginning; off lets it fade out over 96 frames.
    void set(int index, bool on);
    void setVolume(float v);
    void setParameter(float p);
    void stopAll();
    // Bit i: sound i is on and not stopping.
    int64_t activeMask() const;
    bool anyOn() const;
    // Adds the sounding voices, the same signal on both channels.
    void render(float* left, float* right, int frames);

    float volume() const { return volume_; }
    float parameter() const { return parameter_; }
    float peak() const { return peak_; }

    struct Voice {
        bool on = false;
        int64_t frame = 0;
        int64_t stopping = -1;
        double phase1 = 0, phase2 = 0, lfo = 0;
        float lp1 = 0, lp2 = 0;
        uint32_t rng = 0;
    };
    const Voice& voice(int i) const { return voices_[size_t(i)]; }

private:
    double sampleRate_;
    std::array<Voice, soundCount> voices_;
    float volume_ = 0.8f;
    float parameter_ = 0.5f;
    float gainSmoothed_ = 1;
    float peak_ = 0;
};

}  // namespace sorvane
