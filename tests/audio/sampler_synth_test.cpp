// Sounds made in code: the synthesis kit's noise, finishing step, drum voices and bar cut, and
// the factory drum loops with their known lengths, peak, beat tables and seamless loop ends, and
// the starter pack written as files.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <unistd.h>

#include "audio/deck/track_buffer.h"
#include "audio/sampler/groove_factory.h"
#include "audio/sampler/starter_pack.h"
#include "audio/sampler/synth_kit.h"

namespace sorvane {
namespace sampler_synth_test {
namespace {

float peakOf(const std::vector<float>& a, const std::vector<float>& b) {
    float p = 0;
    for (float x : a) p = std::max(p, std::fabs(x));
    for (float x : b) p = std::max(p, std::fabs(x));
    return p;
}

TEST(SynthKit, NoiseIsRepeatableAndCentred) {
    Synth a(48000), b(48000);
    double sum = 0, low = 1, high = -1;
    for (int i = 0; i < 100000; ++i) {
        const double x = a.noise();
        ASSERT_EQ(x, b.noise());
        sum += x;
        low = std::min(low, x);
        high = std::max(high, x);
    }
    EXPECT_GE(low, -1.0);
    EXPECT_LT(high, 1.0);
    EXPECT_NEAR(sum / 100000, 0.0, 0.01);
}

TEST(SynthKit, FinishFadesAndNormalises) {
    Synth s(48000);
    s.left.assign(1000, 0.3f);
    s.right.assign(1000, -0.2f);
    s.finish(true);
    EXPECT_EQ(s.left[0], 0.0f);
    EXPECT_EQ(s.left[999], 0.0f);
    EXPECT_FLOAT_EQ(peakOf(s.left, s.right), Synth::peakAfterFinish);
    EXPECT_FLOAT_EQ(s.left[48], 0.5f * Synth::peakAfterFinish);  // half way through the 96-frame fade-in

    Synth quiet(48000);
    quiet.length(0.1);
    quiet.finish(true);
    EXPECT_EQ(peakOf(quiet.left, quiet.right), 0.0f);
    quiet.length(0.05);  // never shortens
    EXPECT_EQ(quiet.left.size(), 4800u);
}

TEST(SynthKit, VoicesLengthenTheBufferToHoldTheirHit) {
    struct Case {
        void (*voice)(Synth&);
        size_t frames;
    };
    const Case cases[] = {
        {[](Synth& s) { StarterSamples::hat(s, 0, 1, false); }, 5760},
        {[](Synth& s) { StarterSamples::hat(s, 0, 1, true); }, 33600},
        {[](Synth& s) { StarterSamples::kick(s, 1.40625, 1); }, 91500},
        {[](Synth& s) { StarterSamples::clap(s, 0, 1); }, 19200},
        {[](Synth& s) { StarterSamples::snare(s, 0, 1); }, 16800},
    };
    for (const Case& c : cases) {
        Synth s(48000);
        c.voice(s);
        EXPECT_EQ(s.left.size(), c.frames);
        EXPECT_EQ(s.right.size(), c.frames);
        EXPECT_GT(peakOf(s.left, s.right), 0.0f) << c.frames;
    }
    Synth s(48000);
    StarterSamples::kick(s, 1.40625, 1);
    StarterSamples::trimToBar(s);
    EXPECT_EQ(s.left.size(), 90000u);
    EXPECT_EQ(s.left[89999], 0.0f);
}

TEST(FactoryLoops, KnownLengthsPeakAndRepeatableRenders) {
    struct Case {
        const char* file;
        size_t frames;
    };
    for (const Case& c : {Case{"House 124 A1 Kick Clap", 92903}, Case{"Techno 132 A1 Kick", 87273},
                          Case{"House 124 A4 Build", 371613}, Case{"House 124 B4 Minimal", 371613}}) {
        const auto loop = GrooveFactory::loop(c.file);
        ASSERT_TRUE(loop) << c.file;
        const auto a = GrooveFactory::render(*loop, 48000);
        EXPECT_EQ(a.left.size(), c.frames) << c.file;
        EXPECT_EQ(a.right.size(), c.frames) << c.file;
        EXPECT_FLOAT_EQ(peakOf(a.left, a.right), 0.8912509f) << c.file;
        const auto b = GrooveFactory::render(*loop, 48000);
        EXPECT_EQ(a.left, b.left) << c.file;
        EXPECT_EQ(a.right, b.right) << c.file;
    }
    EXPECT_EQ(GrooveFactory::loop("Techno 132 B3 Percussion")->title, "Percussion 132");
    EXPECT_FALSE(GrooveFactory::loop("Techno 132 Z9"));
    size_t loops = 0;
    for (const auto& p : GrooveFactory::presets()) loops += p.loops.size();
    EXPECT_EQ(loops, 16u);
}

TEST(FactoryLoops, BeatTableAndTheFoldedEnd) {
    const auto loop = *GrooveFactory::loop("House 124 A1 Kick Clap");
    const auto table = GrooveFactory::beatTable(loop, 48000, 92903);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_DOUBLE_EQ(table[0], 0);
    EXPECT_NEAR(table[1], 23225.806, 0.001);
    EXPECT_NEAR(table[2], 46451.612, 0.001);
    EXPECT_DOUBLE_EQ(table[4], 92903);

    // The open hat on the last off-beat rings past the loop's end and is heard at its start:
    // its first frames are not silent.
    GrooveFactory::Loop hatAtEnd = loop;
    hatAtEnd.lines = {{GrooveFactory::Voice::openHat, "...............x"}};
    const auto hat = GrooveFactory::render(hatAtEnd, 48000);
    float head = 0;
    for (size_t i = 0; i < 2000; ++i) head = std::max(head, std::fabs(hat.left[i]));
    EXPECT_GT(head, 0.05f);
}

TEST(StarterPack, SixteenSoundsOfKnownLengthsAtMinusOneDecibel) {
    const size_t frames[] = {79680, 115200, 360000, 120000, 21600, 105600, 180000, 52800,
                             24000, 16800,  19200,  5760,   33600, 124800, 90000,  90000};
    const auto& sounds = StarterSamples::sounds();
    ASSERT_EQ(sounds.size(), std::size(frames));
    for (size_t i = 0; i < sounds.size(); ++i) {
        const auto a = StarterSamples::render(sounds[i]);
        EXPECT_EQ(a.left.size(), frames[i]) << sounds[i].title;
        EXPECT_EQ(a.right.size(), frames[i]) << sounds[i].title;
        EXPECT_FLOAT_EQ(peakOf(a.left, a.right), Synth::peakAfterFinish) << sounds[i].title;
        EXPECT_EQ(a.left[0], 0.0f) << sounds[i].title;  // the fade-in starts at 0
        EXPECT_EQ(a.left.back(), 0.0f) << sounds[i].title;  // one-shots fade out, loops end on the bar's fade
    }
    const auto again = StarterSamples::render(sounds[2]);
    EXPECT_EQ(again.left, StarterSamples::render(sounds[2]).left);

    struct Fill {
        int64_t saved;
        bool offered, fill;
    };
    for (const Fill& f : {Fill{0, false, true}, Fill{3, false, false}, Fill{0, true, false}})
        EXPECT_EQ(StarterSamples::shouldFill(f.saved, f.offered), f.fill) << f.saved << f.offered;
}

TEST(StarterPack, WritesSixteenWavFilesInOrder) {
    const auto folder = std::filesystem::temp_directory_path() / ("sorvane-starter-" + std::to_string(::getpid()));
    const auto files = StarterSamples::write(folder / "Sampler" / "Starter");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 16u);
    EXPECT_EQ((*files)[0].filename(), "01 Air Horn.wav");
    EXPECT_EQ((*files)[15].filename(), "16 Percussion Loop 128.wav");
    const auto kick = TrackBuffer::load((*files)[8], 48000);
    ASSERT_TRUE(kick);
    EXPECT_EQ((*kick)->frames(), 24000);
    const auto rendered = StarterSamples::render(StarterSamples::sounds()[8]);
    for (size_t i = 0; i < rendered.left.size(); i += 97)
        ASSERT_NEAR((*kick)->left()[i], rendered.left[i], 1.0 / (1 << 22)) << i;  // 24-bit
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace sampler_synth_test
}  // namespace sorvane
