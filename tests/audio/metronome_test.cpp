#include "audio/dsp/metronome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/measure.h"
#include "support/synth.h"

namespace sorvane {
namespace metronome_test {
namespace {

// Sets or clears the resources variable for one scope.
struct ResourcesVariable {
    explicit ResourcesVariable(const char* value) {
        if (const char* old = std::getenv("SORVANE_CRATELINE_RESOURCES")) saved = old, had = true;
        if (value)
            setenv("SORVANE_CRATELINE_RESOURCES", value, 1);
        else
            unsetenv("SORVANE_CRATELINE_RESOURCES");
    }
    ~ResourcesVariable() {
        if (had)
            setenv("SORVANE_CRATELINE_RESOURCES", saved.c_str(), 1);
        else
            unsetenv("SORVANE_CRATELINE_RESOURCES");
    }
    std::string saved;
    bool had = false;
};

TEST(MetronomeSamples, FolderComesFromTheEnvironmentWhenSet) {
    const std::filesystem::path fallback = "/Applications/crateline 7/crateline.app/Contents/Resources/binary";
    {
        ResourcesVariable v("");
        EXPECT_EQ(MetronomeSamples::folder(), fallback);
    }
    {
        ResourcesVariable v(nullptr);
        EXPECT_EQ(MetronomeSamples::folder(), fallback);
    }
    ResourcesVariable v("/opt/crateline");
    EXPECT_EQ(MetronomeSamples::folder(), std::filesystem::path("/opt/crateline/binary"));
}

TEST(MetronomeSamples, ClickFilesAreChosenByNameAndCachedPerRate) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "binary");
    const double rate = 11025;  // a rate no other test loads, so the cache entry is this test's
    test::writeWav(dir / "binary" / "Click Sound 02.wav", test::toStereo(test::sine(1000, 0.05, rate, 0.4), rate));
    test::writeWav(dir / "binary" / "Click Sound 01.WAV", test::toStereo(test::sine(1000, 0.05, rate, 0.2), rate));
    test::writeWav(dir / "binary" / "click sound 03.wav", test::toStereo(test::sine(1000, 0.05, rate, 0.6), rate));
    test::writeWav(dir / "binary" / "Click Sound 04.mp3.txt", test::toStereo(test::sine(1000, 0.05, rate, 0.6), rate));
    {
        ResourcesVariable v(dir.path().c_str());
        EXPECT_EQ(MetronomeSamples::count(rate), 2);
        EXPECT_NEAR(MetronomeSamples::peak(0, rate), 0.2f, 0.01f);  // Click Sound 01.WAV
        EXPECT_NEAR(MetronomeSamples::peak(1, rate), 0.4f, 0.01f);  // Click Sound 02.wav
        EXPECT_EQ(MetronomeSamples::peak(2, rate), 0.0f);
        EXPECT_EQ(MetronomeSamples::peak(3, rate), 0.0f);
    }
    // Cached: the same set without the folder.
    ResourcesVariable gone("/nonexistent/sorvane");
    EXPECT_EQ(MetronomeSamples::count(rate), 2);
    EXPECT_EQ(MetronomeSamples::count(12345), 0);
    EXPECT_EQ(MetronomeSamples::peak(0, 12345), 0.0f);

    // A click voice plays sound files as they are, scaled by the level; a missing one is made.
    MetronomeClick click(rate);
    click.level = 3;
    click.sound = 0;
    click.trigger(true);
    EXPECT_TRUE(click.playing != nullptr);
    float peak = 0;
    int n = 0;
    while (click.active()) peak = std::max(peak, std::fabs(click.next())), ++n;
    EXPECT_EQ(n, click.samples.items[0].frames);
    EXPECT_NEAR(peak, 0.2f * MetronomeSamples::levelGain(3), 0.003f);
    click.sound = 2;
    click.trigger(false);
    EXPECT_EQ(click.playing, nullptr);
    EXPECT_EQ(click.remaining, int64_t(rate * 0.06));
}

TEST(MetronomeClick, SynthesisedClicksHaveTheirLengthsPitchesAndDecay) {
    const double rate = 48000;
    MetronomeClick click(rate);
    for (auto& item : click.samples.items) item = {};  // as without the outside resources
    struct Case {
        int sound;
        bool bar;
        int64_t length;
        double hz, tau;
    } cases[] = {{0, true, 1440, 1600, 0.008}, {-3, false, 1440, 1000, 0.008}, {1, true, 768, 2500, 0.004},
                 {1, false, 768, 1900, 0.004}, {2, true, 2880, 880, 0.018}, {7, false, 2880, 660, 0.018}};
    for (const auto& c : cases) {
        click.level = 2;
        click.sound = c.sound;
        click.trigger(c.bar);
        std::vector<float> out;
        while (click.active()) out.push_back(click.next());
        ASSERT_EQ(int64_t(out.size()), c.length) << c.sound;
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_NEAR(test::zeroCrossingHz(out.data(), out.size(), rate), c.hz, c.hz * 0.02) << c.sound;
        EXPECT_NEAR(click.envelope, MetronomeSamples::levelGain(2) * std::exp(-double(c.length) / (rate * c.tau)),
                    1e-4);
        EXPECT_EQ(click.next(), 0.0f);
    }
}

TEST(MetronomeClick, LevelsGateAndScaleTheClick) {
    MetronomeClick click(48000);
    for (auto& item : click.samples.items) item = {};
    click.level = 0;
    click.trigger(true);
    EXPECT_FALSE(click.active());
    click.level = 4;  // never set by the deck: a silent click
    click.trigger(true);
    EXPECT_TRUE(click.active());
    float peak = 0;
    while (click.active()) peak = std::max(peak, std::fabs(click.next()));
    EXPECT_EQ(peak, 0.0f);
    EXPECT_FLOAT_EQ(MetronomeSamples::levelGain(1), 0.1774067f);
    EXPECT_FLOAT_EQ(MetronomeSamples::levelGain(2), 0.2661101f);
    EXPECT_FLOAT_EQ(MetronomeSamples::levelGain(3), 0.3548134f);
    EXPECT_EQ(MetronomeSamples::levelGain(-1), 0.0f);
}

}  // namespace
}  // namespace metronome_test
}  // namespace sorvane
