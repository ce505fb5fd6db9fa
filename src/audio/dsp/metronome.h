#pragma once
// The deck metronome: a click on every beat, accented on the first beat of a bar. The click is a
// short sound from an installed crateline 7 application when there is one, otherwise a decaying
// sine made here (the normal case).
#include <array>
#include <cstdint>
#include <filesystem>

namespace sorvane {

struct MetronomeSamples {
    // Mono click samples, allocated once and never freed, so every voice can keep the pointer.
    struct Buffer {
        const float* pointer = nullptr;
        int64_t frames = 0;
        bool present() const { return pointer && frames > 0; }
    };
    struct Set {
        std::array<Buffer, 3> items;  // click sounds 1 to 3
    };

    // "binary" inside $SORVANE_CRATELINE_RESOURCES when set and non-empty, else the default
    // install location.
    static std::filesystem::path folder();
    // The click sounds for a rate, found, decoded and cached once per rate for the process.
    // Thread-safe; never called on the render thread.
    static Set load(double sampleRate);
    // The uncached scan and decode of one folder: names beginning with "Click Sound 0" and
    // ending in ".wav" (any case), sorted, at most three.
    static Set loadFrom(const std::filesystem::path& folder, double sampleRate);
    static int count(double sampleRate);
    // Largest absolute sample of click sound 0, 1 or 2; 0 when missing or another index.
    static float peak(int index, double sampleRate);
    // Gain of a metronome level 1 to 3; 0 for any other level.
    static float levelGain(int level);
};

// One deck's click voice. Render thread: `trigger` on a beat crossing, `next` per sample.
struct MetronomeClick {
    int level = 0;  // 0 off, 1 to 3 on
    int sound = 0;  // <= 0 sound 1, 1 sound 2, >= 2 sound 3
    double phase = 0, step = 0;
    int64_t remaining = 0;
    float envelope = 0;
    MetronomeSamples::Set samples;
    const float* playing = nullptr;
    int64_t playLength = 0, playPosition = 0;
    float playGain = 0;
    std::array<int64_t, 3> lengths{};  // synthesised click lengths: 30, 16 and 60 ms
    std::array<float, 3> decays{};     // per-sample envelope factors: 8, 4 and 18 ms
    double sampleRate = 0;
    float decay = 0;

    MetronomeClick() = default;
    // Loads the click sounds for the rate (off the render thread).
    explicit MetronomeClick(double sampleRate);

    void trigger(bool bar);
    float next();
    bool active() const { return remaining > 0 || playing != nullptr; }
};

}  // namespace sorvane
