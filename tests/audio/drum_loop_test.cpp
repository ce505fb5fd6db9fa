// Drum loops: cutting a loop out of audio along its beat grid (how many beats, where it starts,
// what it copies), the refusals, the padded buffers the render side reads without wrapping, and
// the validity check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "audio/sampler/drum_loop.h"

namespace sorvane {
namespace drum_loop_test {
namespace {

std::vector<double> grid(double first, double step, int count) {
    std::vector<double> g;
    for (int k = 0; k < count; ++k) g.push_back(first + step * k);
    return g;
}

std::vector<float> ramp(int64_t frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) x[size_t(i)] = float(i % 1000) / 1000.0f;
    return x;
}

TEST(DrumLoop, CutsTheRightNumberOfBeatsFromTheGrid) {
    struct Case {
        const char* what;
        int64_t frames;
        std::vector<double> grid;
        int beats;
        int64_t loopFrames;
    };
    const std::vector<Case> cases = {
        // 44.1 kHz, 22050 frames a beat.
        {"starts on a beat, half a beat or more after the last", 88200, grid(0, 22050, 4), 4, 88200},
        {"starts on a beat, last beat on the end", 88200, {0, 22050, 44100, 66150, 88199}, 4, 88199},
        {"starts on a beat, short tail", 66150 + 5000, grid(0, 22050, 4), 3, 66150},
        {"starts on a beat, any long tail", 300000, grid(0, 22050, 4), 4, 88200},
        {"silence before and a long tail: one more beat", 90000, grid(11025, 22050, 3), 4, 88200},
        {"silence before, short gap over the seam", 77175, grid(11025, 22050, 3), 3, 66150},
        {"40 beats give 32", 40 * 22050 + 10, grid(0, 22050, 40), 32, 32 * 22050},
        {"grid given in any order", 88200, {66150, 0, 44100, 22050}, 4, 88200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto x = ramp(c.frames);
        auto loop = DrumLoop::make("t", std::nullopt, 44100, x.data(), x.data(), c.frames, c.grid);
        ASSERT_TRUE(loop);
        EXPECT_EQ((*loop)->beats(), c.beats);
        EXPECT_EQ((*loop)->frames(), c.loopFrames);
        EXPECT_FALSE((*loop)->invalidity()) << *(*loop)->invalidity();
        const auto table = (*loop)->beatFrames();
        EXPECT_EQ(table.front(), 0);
        EXPECT_EQ(table.back(), double(c.loopFrames));
    }
}

TEST(DrumLoop, CopiesFromTheFirstBeatWithSilencePastTheSource) {
    const int64_t frames = 90000;
    const auto x = ramp(frames);
    auto loop = DrumLoop::make("t", std::nullopt, 44100, x.data(), x.data(), frames, grid(11025, 22050, 3));
    ASSERT_TRUE(loop);
    const DrumLoop& d = **loop;
    ASSERT_EQ(d.frames(), 88200);
    EXPECT_EQ(d.left()[1], x[11025]);                  // sample 0 is the first grid beat
    EXPECT_EQ(d.left()[1 + 1000], x[12025]);
    EXPECT_EQ(d.left()[1 + (frames - 11025 - 1)], x[size_t(frames - 1)]);
    EXPECT_EQ(d.left()[1 + (frames - 11025)], 0.0f);    // past the source's end
    EXPECT_EQ(d.left()[d.frames()], 0.0f);
}

TEST(DrumLoop, RefusesWhatCannotBeALoop) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<double> grid;
        DrumLoop::Refusal refusal;
    };
    const std::vector<Case> cases = {
        {"no beats inside", {-10, -1, 88200, 90000}, DrumLoop::Refusal::noGrid},
        {"one usable beat", {-1, 100, nan, 88200}, DrumLoop::Refusal::noGrid},
        {"the same beat twice", {0, 22050, 22050, 44100}, DrumLoop::Refusal::badGrid},
    };
    const auto x = ramp(88200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loop = DrumLoop::make("t", std::nullopt, 44100, x.data(), x.data(), 88200, c.grid);
        ASSERT_FALSE(loop);
        EXPECT_EQ(loop.error(), c.refusal);
    }
    EXPECT_FALSE(DrumLoop::make("t", std::nullopt, 44100, x.data(), x.data(), 0, grid(0, 1, 4)));

    // Not finite inside the cut is refused; before the first beat it is never read.
    auto withNaN = x;
    withNaN[30000] = std::numeric_limits<float>::quiet_NaN();
    auto inside = DrumLoop::make("t", std::nullopt, 44100, withNaN.data(), x.data(), 88200, grid(0, 22050, 4));
    ASSERT_FALSE(inside);
    EXPECT_EQ(inside.error(), DrumLoop::Refusal::notFinite);
    withNaN[30000] = x[30000];
    withNaN[100] = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(DrumLoop::make("t", std::nullopt, 44100, withNaN.data(), x.data(), 88200, grid(1000, 22050, 4)));
}

TEST(DrumLoop, PaddedBuffersTempoOutlineAndValidity) {
    auto three = DrumLoop::build("three", std::nullopt, 3, {1, 2, 3}, {-1, -2, -6}, {0, 3});
    const std::vector<float> left(three->left(), three->left() + 7);
    EXPECT_EQ(left, (std::vector<float>{3, 1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(three->overview()[0], 1.0f / 6.0f);
    EXPECT_EQ(three->overview()[64], 1.0f);
    EXPECT_EQ(three->overview()[95], 0.0f);
    EXPECT_EQ(three->bpm(), 60);

    auto empty = DrumLoop::build("empty", std::nullopt, 48000, {}, {}, {});
    EXPECT_EQ(empty->frames(), 1);
    EXPECT_EQ(empty->beats(), 1);
    EXPECT_EQ(empty->beatFrames(), (std::vector<double>{0, 1}));
    for (float v : empty->overview()) EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(empty->invalidity());
    EXPECT_EQ(empty->id(), three->id() + 1);  // serials in order of making

    auto fourBeats = DrumLoop::build("120", std::nullopt, 44100, std::vector<float>(88200), std::vector<float>(88200),
                                     {0, 22050, 44100, 66150, 88200});
    EXPECT_EQ(fourBeats->bpm(), 120);

    EXPECT_EQ(*DrumLoop::build("x", std::nullopt, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 5})->invalidity(),
              "table ends 0.0 5.0 for 4");
    EXPECT_EQ(*DrumLoop::build("x", std::nullopt, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 2, 2, 4})->invalidity(),
              "beat 2 does not move forwards");
    EXPECT_EQ(*DrumLoop::build("x", std::nullopt, 1, {0, NAN, 0, 0}, {0, 0, 0, 0}, {0, 4})->invalidity(),
              "sample 2 not finite");
}

}  // namespace
}  // namespace drum_loop_test
}  // namespace sorvane
