#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "analysis/vocal_detector.h"
#include "analysis/vocal_level_detector.h"
#include "support/synth.h"
#include "support/voice_synth.h"

namespace sorvane {
namespace vocal_detector_test {
namespace {

constexpr double kRate = 11025;

// Material the network was not trained on: made here, with other generators than the training
// tool's. Each is mono at the analysis rate.
std::vector<float> pinkNoise(double seconds, double amplitude, uint32_t seed) {
    auto white = test::whiteNoise(seconds, kRate, 1.0, seed);
    double b[7] = {};
    std::vector<float> out(white.size());
    for (size_t i = 0; i < white.size(); ++i) {  // Kellet's filter: -3 dB per octave
        const double w = white[i];
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        out[i] = float(b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362);
        b[6] = w * 0.115926;
    }
    float peak = 1e-9f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    for (float& v : out) v = float(v / peak * amplitude);
    return out;
}

// A sine kick (a falling pitch), a burst of white noise as a hat or a clap.
void addKick(std::vector<float>& x, size_t at, double gain) {
    double phase = 0;
    for (size_t i = 0; i < size_t(0.25 * kRate) && at + i < x.size(); ++i) {
        const double t = double(i) / kRate;
        phase += 2 * M_PI * (50 + 90 * std::exp(-t / 0.04)) / kRate;
        x[at + i] += float(gain * std::sin(phase) * std::exp(-t / 0.09));
    }
}
void addNoiseHit(std::vector<float>& x, size_t at, double gain, double decay, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (size_t i = 0; i < size_t(6 * decay * kRate) && at + i < x.size(); ++i)
        x[at + i] += float(gain * u(rng) * std::exp(-double(i) / kRate / decay));
}

// Pure sine chords changing every bar, a sine kick on every beat and noise hats between.
std::vector<float> plainInstrumental(double seconds, double bpm, uint32_t seed, bool kick = true, bool hats = true) {
    std::vector<float> x(size_t(seconds * kRate), 0.0f);
    std::mt19937 rng(seed);
    const double beat = 60.0 / bpm;
    const int roots[4] = {48, 53, 55, 50};
    for (size_t b = 0; double(b) * beat < seconds; ++b) {
        const size_t at = size_t(double(b) * beat * kRate);
        if (b % 4 == 0) {
            const int root = roots[(b / 4 + seed) % 4];
            for (int iv : {0, 4, 7, 12}) {
                const double hz = test::midiHz(root + iv);
                for (size_t i = 0; i < size_t(4 * beat * kRate) && at + i < x.size(); ++i)
                    x[at + i] += float(0.08 * std::sin(2 * M_PI * hz * double(i) / kRate));
            }
        }
        if (kick) addKick(x, at, 0.6);
        if (hats) addNoiseHit(x, at + size_t(beat / 2 * kRate), 0.15, 0.015, rng);
    }
    return x;
}

// A few drum hits far apart, silence between.
std::vector<float> sparseHits(double seconds, uint32_t seed) {
    std::vector<float> x(size_t(seconds * kRate), 0.0f);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> gap(0.4, 2.0);
    for (double t = 0.3; t < seconds; t += gap(rng)) {
        const size_t at = size_t(t * kRate);
        if (rng() % 2) addKick(x, at, 0.8);
        else addNoiseHit(x, at, 0.5, 0.04, rng);
    }
    return x;
}

// Pure tones, one at a time, changing every half second.
std::vector<float> toneSteps(double seconds, uint32_t seed) {
    std::vector<float> x;
    std::mt19937 rng(seed);
    while (double(x.size()) < seconds * kRate) {
        auto tone = test::sine(test::midiHz(48 + double(rng() % 36)), 0.5, kRate, 0.4);
        x.insert(x.end(), tone.begin(), tone.end());
    }
    return x;
}

double share(const std::vector<uint8_t>& flags, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, flags.size());
    if (to <= from) return 0;
    return double(std::accumulate(flags.begin() + ptrdiff_t(from), flags.begin() + ptrdiff_t(to), 0)) /
           double(to - from);
}

TEST(VocalDetector, VoiceLikeFramesFollowGlidingPitch) {
    auto held = test::chord({57, 60, 64}, 4.0, kRate);
    auto voice = test::sungVoice(4.0, kRate, 3);
    auto heldFlags = VocalDetector::voiceLikeFrames(held, kRate);
    auto voiceFlags = VocalDetector::voiceLikeFrames(voice, kRate);
    ASSERT_EQ(heldFlags.size(), (held.size() - 512) / 128 + 1);
    EXPECT_LT(share(heldFlags), 0.05);
    EXPECT_GT(share(voiceFlags), 0.4);
    EXPECT_TRUE(VocalDetector::voiceLikeFrames(std::vector<float>(2048, 0.1f), kRate).empty());
    EXPECT_EQ(VocalDetector::voiceLikeFrames(std::vector<float>(2049, 0.0f), kRate).size(), 13u);
}

TEST(VocalDetector, RegionsCoverTheVoice) {
    // 3 s of chords, then 4 s with a voice over them, then 3 s of chords again.
    auto signal = test::chord({57, 60, 64}, 10.0, kRate, 0.2);
    test::mixInto(signal, test::sungVoice(4.0, kRate, 4), 1.0, size_t(3 * kRate));
    auto regions = VocalDetector::detect(signal, kRate, 0.5);
    ASSERT_FALSE(regions.empty());
    EXPECT_GE(regions.front().start, 2.5);
    EXPECT_LE(regions.back().end, 7.5);
    EXPECT_GT(VocalDetector::coverage(regions, 10.0), 0.25);
    for (size_t i = 1; i < regions.size(); ++i) EXPECT_GT(regions[i].start, regions[i - 1].end);
    EXPECT_TRUE(VocalDetector::detect(std::vector<float>(2048, 0.1f), kRate, std::nullopt).empty());

    EXPECT_DOUBLE_EQ(VocalDetector::coverage({{1, 2}, {5, 4}, {6, 8}}, 10), 0.3);
    EXPECT_EQ(VocalDetector::coverage({{1, 2}}, 0), 0.0);
}

TEST(VocalDetector, BlockLengthAndSmoothing) {
    EXPECT_EQ(VocalDetector::blockSeconds(std::nullopt), 0.5);
    EXPECT_EQ(VocalDetector::blockSeconds(0.1), 0.25);
    EXPECT_EQ(VocalDetector::blockSeconds(0.4), 0.4);
    EXPECT_EQ(VocalDetector::blockSeconds(2.0), 1.0);
    EXPECT_EQ(VocalDetector::blockSeconds(std::nan("")), 1.0);
    struct Case {
        std::vector<uint8_t> in, out;
    } cases[] = {
        {{1, 0, 1, 0, 0}, {1, 1, 1, 0, 0}},
        {{0, 1, 0}, {0, 0, 0}},
        {{1, 0, 0, 1, 1}, {0, 0, 0, 1, 1}},
        {{0, 0, 1}, {0, 0, 0}},  // an isolated last block
        {{1, 0}, {1, 0}},        // fewer than three blocks stay as they are
    };
    for (auto& c : cases) {
        auto v = c.in;
        VocalDetector::smoothBlocks(v);
        EXPECT_EQ(v, c.out);
    }
}

TEST(VocalLevelDetector, FeatureFramesAndMinimumLength) {
    auto filters = VocalLevelDetector::melFilters(kRate / 1024, 512);
    ASSERT_EQ(filters.size(), 24u);
    for (const auto& f : filters) {
        ASSERT_FALSE(f.empty());
        for (auto [bin, weight] : f) {
            EXPECT_GT(weight, 0.0f);
            EXPECT_LE(weight, 1.0f);
            EXPECT_GT(bin * kRate / 1024, 100.0);
            EXPECT_LT(bin * kRate / 1024, 5000.0);
        }
    }
    auto noise = test::whiteNoise(2.0, kRate, 0.3);
    auto features = VocalLevelDetector::baseFeatures(noise, kRate);
    EXPECT_EQ(features.size(), noise.size() / 512 * 28);
    for (float f : features) ASSERT_TRUE(std::isfinite(f));
    EXPECT_TRUE(VocalLevelDetector::baseFeatures(std::vector<float>(511, 0.1f), kRate).empty());

    std::vector<float> short1(12799), short2(12800);
    EXPECT_TRUE(VocalLevelDetector::levelBytes(short1.data(), short1.size(), kRate).empty());
    EXPECT_EQ(VocalLevelDetector::levelBytes(short2.data(), short2.size(), kRate).size(), 25u);
}

TEST(VocalLevelDetector, LevelThresholds) {
    // Constant probabilities: the smoothed value is the value itself.
    struct Case {
        float p;
        uint8_t level;
    } cases[] = {{0.0f, 0}, {0.31f, 0}, {0.3125f, 1}, {0.43f, 1}, {0.4375f, 2}, {0.5625f, 3}, {0.68f, 3},
                 {0.6875f, 4}, {1.0f, 4}};
    for (auto c : cases)
        EXPECT_EQ(VocalLevelDetector::levelsFromProbabilities(std::vector<float>(20, c.p))[10], c.level) << c.p;
    EXPECT_EQ(VocalLevelDetector::levelsFromProbabilities(std::vector<float>(3, NAN))[1], 0);
}

TEST(VocalLevelDetector, ContextStatistics) {
    // Feature 0 ramps 0, 1, 2, …: means and deviations over the clipped ±12 window.
    const size_t frames = 40;
    std::vector<float> features(frames * 28, 0.0f);
    for (size_t t = 0; t < frames; ++t) features[t * 28] = float(t);
    auto in = VocalLevelDetector::networkInputs(features, frames);
    ASSERT_EQ(in.size(), frames * 84);
    EXPECT_DOUBLE_EQ(in[0 * 84 + 28], 6.0);     // frames 0…12
    EXPECT_DOUBLE_EQ(in[20 * 84 + 28], 20.0);   // frames 8…32
    EXPECT_DOUBLE_EQ(in[39 * 84 + 28], 33.0);   // frames 27…39
    EXPECT_NEAR(in[20 * 84 + 56], std::sqrt((25.0 * 25.0 - 1.0) / 12.0), 1e-9);
    EXPECT_DOUBLE_EQ(in[20 * 84 + 0], 20.0);
    EXPECT_DOUBLE_EQ(in[20 * 84 + 57], 0.0);    // a constant feature has no deviation
}

TEST(VocalLevelDetector, VoiceOverMusicScoresHighAndMusicAloneLow) {
    const double seconds = 12;
    for (uint32_t seed : {5u, 6u}) {
        auto music = test::backingTrack(seconds, kRate, seed == 5 ? 124 : 100, seed, 0.5);
        auto voice = test::sungVoice(seconds, kRate, seed + 4, 0.5);
        auto withVoice = music;
        test::mixInto(withVoice, voice);
        auto alone = VocalLevelDetector::levelBytes(music.data(), music.size(), kRate);
        auto voiced = VocalLevelDetector::levelBytes(withVoice.data(), withVoice.size(), kRate);
        ASSERT_EQ(alone.size(), voiced.size());
        // Steps where the voice really sounds (its rests and fades excluded).
        size_t singing = 0, found = 0, falseAlarms = 0;
        for (size_t t = 0; t < voiced.size(); ++t) {
            double e = 0;
            for (size_t i = 512 * t; i < 512 * (t + 1); ++i) e += double(voice[i]) * voice[i];
            if (std::sqrt(e / 512) > 0.05) {
                ++singing;
                found += voiced[t] >= 2;
            }
            falseAlarms += alone[t] >= 2;
        }
        ASSERT_GT(singing, voiced.size() / 2);
        EXPECT_GT(double(found) / double(singing), 0.85) << seed;
        EXPECT_LT(double(falseAlarms) / double(alone.size()), 0.05) << seed;
    }
}

TEST(VocalLevelDetector, NoiseTonesAndPlainInstrumentalsAreNoVoice) {
    const double seconds = 12;
    struct Case {
        const char* name;
        std::vector<float> signal;
    } cases[] = {
        {"white noise", test::whiteNoise(seconds, kRate, 0.3, 3)},
        {"quiet white noise", test::whiteNoise(seconds, kRate, 0.02, 4)},
        {"pink noise", pinkNoise(seconds, 0.5, 5)},
        {"held tone", test::sine(440, seconds, kRate, 0.4)},
        {"tone steps", toneSteps(seconds, 6)},
        {"sparse hits", sparseHits(seconds, 7)},
        {"instrumental 92", plainInstrumental(seconds, 92, 1)},
        {"instrumental 124", plainInstrumental(seconds, 124, 2)},
        {"instrumental 140", plainInstrumental(seconds, 140, 3)},
        {"chords and hats", plainInstrumental(seconds, 110, 4, false, true)},
        {"chords and kick", plainInstrumental(seconds, 128, 5, true, false)},
    };
    for (const auto& c : cases) {
        auto levels = VocalLevelDetector::levelBytes(c.signal.data(), c.signal.size(), kRate);
        ASSERT_FALSE(levels.empty()) << c.name;
        const auto high = std::count_if(levels.begin(), levels.end(), [](uint8_t l) { return l >= 2; });
        EXPECT_LE(double(high) / double(levels.size()), 0.1) << c.name;
    }
}

TEST(VocalLevelDetector, SpeechAndSingingOverPlainMusicAreFound) {
    const double seconds = 12;
    for (uint32_t seed : {1u, 2u, 3u}) {
        for (bool spoken : {true, false}) {
            // Speech is peaky: a higher peak for about the loudness of the song, and a lower
            // floor for the steps where it sounds.
            auto voice = spoken ? test::spokenVoice(seconds, kRate, seed, 0.9) : test::sungVoice(seconds, kRate, seed + 10, 0.5);
            const double floor = spoken ? 0.02 : 0.05;
            auto mix = plainInstrumental(seconds, 100 + 12 * seed, seed);
            float peak = 0;
            for (float v : mix) peak = std::max(peak, std::fabs(v));
            for (float& v : mix) v *= 0.5f / peak;  // the music as loud as the voice
            test::mixInto(mix, voice);
            auto levels = VocalLevelDetector::levelBytes(mix.data(), mix.size(), kRate);
            size_t sounding = 0, found = 0;
            for (size_t t = 0; t < levels.size(); ++t) {
                double e = 0;
                for (size_t i = 512 * t; i < 512 * (t + 1); ++i) e += double(voice[i]) * voice[i];
                if (std::sqrt(e / 512) > floor) {
                    ++sounding;
                    found += levels[t] >= 2;
                }
            }
            const char* what = spoken ? "speech " : "singing ";
            ASSERT_GT(sounding, levels.size() / 3) << what << seed;
            EXPECT_GT(double(found) / double(sounding), 0.75) << what << seed;
        }
    }
}

}  // namespace
}  // namespace vocal_detector_test
}  // namespace sorvane
