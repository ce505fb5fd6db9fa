#include "analysis/gain_at_load.h"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/auto_gain.h"
#include "platform/atomic_file.h"
#include "support/synth.h"

namespace sorvane {
namespace gain_at_load_test {
namespace {

TEST(AutoGain, OnLoad) {
    auto a = TrackAnalysis::make(100, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -15);
    EXPECT_EQ(AutoGain::onLoad(false, 3.0, a), 0);
    EXPECT_EQ(AutoGain::onLoad(true, 3.0, a), 3);
    EXPECT_EQ(AutoGain::onLoad(true, std::nullopt, std::nullopt), 0);
    EXPECT_EQ(AutoGain::onLoad(true, std::nullopt, a), AutoGain::gainForLoudness(-15));
    a.lufs = -14;
    a.samplePeak = 0.5;
    EXPECT_EQ(AutoGain::onLoad(true, std::nullopt, a), AutoGain::gain(-14, 0.5));
}

class LateLoudness : public ::testing::Test {
protected:
    test::TempDir dir;
    AnalysisCache cache{dir / "cache"};
    std::filesystem::path track = dir / "track.wav";
    test::Stereo silent = test::toStereo(test::silence(2, 44100), 44100);
    void SetUp() override { test::writeWav(track, silent); }
    std::string entryText() {
        auto text = readFile(cache.entry(track)->file);
        return text ? *text : std::string();
    }
};

TEST_F(LateLoudness, MeasuredOnceAndWrittenBack) {
    auto a = TrackAnalysis::make(2, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -120);
    a.version = 4;  // the stored entry is updated whatever its version
    ASSERT_TRUE(cache.store(a, track).ok());
    ASSERT_TRUE(AutoGain::measureIfMissing(a, silent.left.data(), silent.right.data(), silent.frames(), 44100,
                                           cache, track));
    EXPECT_EQ(a.lufs, -120);
    EXPECT_EQ(a.samplePeak, 0);
    auto stored = cache.loadAnyVersion(track);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lufs, -120);
    EXPECT_EQ(stored->samplePeak, 0);
    EXPECT_EQ(stored->version, 4);

    // Already measured: no sample is read (the pointers are not even valid).
    EXPECT_FALSE(AutoGain::measureIfMissing(a, nullptr, nullptr, 1 << 20, 44100, cache, track));
}

TEST_F(LateLoudness, NewerEntryIsLeftAlone) {
    auto stored = TrackAnalysis::make(2, 120, 0.1, 0.1, std::nullopt, -8);
    stored.lufs = -9;
    stored.samplePeak = 0.9;
    ASSERT_TRUE(cache.store(stored, track).ok());
    const std::string before = entryText();
    auto mine = TrackAnalysis::make(2, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -120);
    EXPECT_TRUE(AutoGain::measureIfMissing(mine, silent.left.data(), silent.right.data(), silent.frames(), 44100,
                                           cache, track));
    EXPECT_EQ(mine.lufs, -120);
    EXPECT_EQ(entryText(), before);

    // No entry, or an unreadable one: measured in memory only.
    auto other = TrackAnalysis::make(2, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -120);
    EXPECT_TRUE(AutoGain::measureIfMissing(other, silent.left.data(), silent.right.data(), silent.frames(), 44100,
                                           cache, dir / "missing.wav"));
    EXPECT_EQ(other.lufs, -120);
    ASSERT_TRUE(writeFileAtomically(cache.entry(track)->file, std::string_view("{not json")).ok());
    other.lufs.reset();
    EXPECT_TRUE(AutoGain::measureIfMissing(other, silent.left.data(), silent.right.data(), silent.frames(), 44100,
                                           cache, track));
    EXPECT_EQ(entryText(), "{not json");
}

}  // namespace
}  // namespace gain_at_load_test
}  // namespace sorvane
