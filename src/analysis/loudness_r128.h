#pragma once
// Integrated loudness (ITU-R BS.1770-4 K-weighting, EBU R128 gating: 400 ms blocks with 75 %
// overlap, absolute gate −70 LUFS, relative gate −10 LU) and sample peak of a stereo track.
#include <array>
#include <cstddef>

namespace sorvane {

struct LoudnessR128 {
    struct Result {
        double lufs = 0;        // −∞ when nothing passes the gates or nothing could be measured
        double samplePeak = 0;  // largest absolute finite sample, 1.0 = full scale
        bool operator==(const Result&) const = default;
    };

    // One second-order section of the K-weighting filter, direct form I in double.
    struct Stage {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double process(double x) {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // Shelf then high-pass, for any rate (bilinear transform).
    static std::array<Stage, 2> kWeighting(double sampleRate);
    // Rates that are not finite or below 8000 Hz, and empty input, give −∞ and a peak of 0.
    static Result measure(const float* left, const float* right, size_t frames, double sampleRate);
};

}  // namespace sorvane
