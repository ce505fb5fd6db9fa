#pragma once
// Automatic cueing: the cue goes where the music first becomes audible, the first frame whose
// level reaches a threshold of eight settings from −36 dB to −78 dB, snapped down to the start of
// its 1/150-second slot.
#include <cstdint>
#include <optional>

namespace sorvane {

struct CratelineAutoCue {
    static constexpr int values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr int defaultValue = 5;

    // −6 × value − 30 dB for settings 1 … 8; −60 dB for any other.
    static double levelDB(int value);
    // The linear sample magnitude of a setting's level.
    static float threshold(int value);

    static std::optional<int64_t> cueFrame(const float* left, const float* right, int64_t frames, double sampleRate,
                                           double levelDB);
    static std::optional<int64_t> cueFrame(const float* left, const float* right, int64_t frames, double sampleRate,
                                           int value);
    static std::optional<double> cueSeconds(const float* left, const float* right, int64_t frames, double sampleRate,
                                            int value);
};

}  // namespace sorvane
