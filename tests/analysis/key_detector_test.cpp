#include "analysis/key_detector.h"

#include <gtest/gtest.h>

#include "support/synth.h"

namespace sorvane {
namespace key_detector_test {
namespace {

constexpr double kRate = 11025;

TEST(KeyDetector, ProgressionsInKnownKeys) {
    struct Row { int tonic; bool minor; const char* name; const char* camelot; };
    const Row rows[] = {
        {0, false, "C", "8B"},   {7, false, "G", "9B"},     {6, false, "F#", "2B"}, {10, false, "Bb", "6B"},
        {3, false, "Eb", "5B"},  {9, true, "Am", "8A"},     {4, true, "Em", "9A"},  {1, true, "Dbm", "12A"},
        {5, true, "Fm", "4A"},   {11, true, "Bm", "10A"},   {8, false, "Ab", "4B"}, {2, true, "Dm", "7A"},
    };
    for (const Row& r : rows) {
        auto signal = test::progression(r.tonic, r.minor, 16, kRate);
        auto chroma = KeyDetector::chroma(signal, kRate, 8192, 4096);
        ASSERT_TRUE(chroma.has_value()) << r.name;
        auto c = KeyDetector::classify(*chroma);
        EXPECT_EQ(c.key, MusicalKey(r.tonic, r.minor)) << r.name << " got " << c.key.name();
        EXPECT_EQ(c.key.name(), r.name);
        EXPECT_EQ(c.key.camelot(), r.camelot);
        EXPECT_GT(c.confidence, 0.0) << r.name;
    }
}

TEST(KeyDetector, ChromaNeedsMoreThanFourFrames) {
    auto tone = test::sine(440, 3.0, kRate, 0.5);
    tone.resize(4 * 8192);
    EXPECT_FALSE(KeyDetector::chroma(tone, kRate, 8192, 4096).has_value());
    tone.push_back(0.1f);  // 32769 samples: frames at 0, 4096, … 24576
    auto c = KeyDetector::chroma(tone, kRate, 8192, 4096);
    ASSERT_TRUE(c.has_value());
    // Seven unit vectors, all of them mostly pitch class A.
    EXPECT_NEAR((*c)[9], 7.0, 0.1);
    EXPECT_EQ(std::max_element(c->begin(), c->end()) - c->begin(), 9);
    EXPECT_FALSE(KeyDetector::chroma(std::vector<float>(100000, 0.0f), kRate, 8192, 4096).has_value());
    EXPECT_FALSE(KeyDetector::chroma(tone, kRate, 8192, 0).has_value());  // no hop, no endless loop
}

TEST(KeyDetector, ClassifyEdgeCases) {
    KeyDetector::Chroma flat;
    flat.fill(1.0);
    auto c = KeyDetector::classify(flat);
    EXPECT_EQ(c.key, MusicalKey(0, false));
    EXPECT_EQ(c.confidence, 0.0);

    KeyDetector::Chroma g{};
    for (int j = 0; j < 12; ++j) g[size_t(j)] = KeyDetector::majorProfile[size_t((j - 7 + 12) % 12)];
    auto gc = KeyDetector::classify(g);
    EXPECT_EQ(gc.key.name(), "G");
    EXPECT_GT(gc.confidence, 0.0);
    EXPECT_LT(gc.confidence, 1.0);

    KeyDetector::Chroma bad{};
    bad[3] = std::nan("");
    auto b = KeyDetector::classify(bad);
    EXPECT_EQ(b.confidence, 0.0);
    EXPECT_EQ(b.key, MusicalKey(0, false));
}

}  // namespace
}  // namespace key_detector_test
}  // namespace sorvane
