// Drum captures: how many beats a capture takes near the end of a track, where it starts (the
// deck's active loop before its play head), the drum stem's readiness, the file names (safe, and
// never one capture over another) and the 24-bit file written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "audio/deck/stem_set.h"
#include "audio/engine/mix_engine.h"
#include "audio/sampler/drum_capture.h"
#include "engine_support.h"

namespace sorvane {
namespace drum_capture_test {
namespace {

constexpr double rate = 48000;

Ref<TrackBuffer> countingTrack(double seconds) {
    std::vector<float> x(size_t(seconds * rate));
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(i % 4800) / 4800.0f;
    return TrackBuffer::copy("Song", "song.wav", rate, x.data(), x.data(), int64_t(x.size()));
}

struct Folder {
    Folder() : path(std::filesystem::temp_directory_path() / ("sorvane-drum-capture-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

TEST(DrumCapture, LengthsNearTheEndOfTheTrack) {
    const auto track = countingTrack(60);  // 120 beats at 120 BPM
    const auto grid = DrumCapture::Grid::constant(120, 0, rate);
    struct Case {
        double fromBeat;
        int beats;
        std::optional<int> taken;  // none: too short
    };
    const std::vector<Case> cases = {
        {110, 16, 10}, {119.5, 4, std::nullopt}, {8, 0, 1}, {8, -3, 1}, {8, 64, 32}, {8.5, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromBeat);
        SCOPED_TRACE(c.beats);
        auto loop = DrumCapture::cut(track, nullptr, DrumCapture::Source::original, grid, c.fromBeat * 24000, c.beats);
        if (!c.taken) {
            ASSERT_FALSE(loop);
            EXPECT_EQ(loop.error(), DrumCapture::Refusal::tooShort);
            continue;
        }
        ASSERT_TRUE(loop);
        EXPECT_EQ((*loop)->beats(), *c.taken);
        EXPECT_EQ((*loop)->frames(), *c.taken * 24000);
        // The loop begins exactly where asked, not on a beat.
        EXPECT_EQ((*loop)->left()[1], track->left()[int64_t(c.fromBeat * 24000)]);
        EXPECT_EQ((*loop)->title(), "Song capture");
    }
    EXPECT_EQ(DrumCapture::cut(track, nullptr, DrumCapture::Source::original, grid, NAN, 4).error(),
              DrumCapture::Refusal::noTrack);
    for (auto [after, next] : std::vector<std::pair<int, int>>{{4, 8}, {8, 16}, {16, 32}, {32, 4}, {5, 4}})
        EXPECT_EQ(DrumCapture::nextLength(after), next);
    EXPECT_EQ(DrumCapture::source("drums"), DrumCapture::Source::drums);
    EXPECT_EQ(DrumCapture::source("Drums"), std::nullopt);
}

TEST(DrumCapture, TheDrumStemOnlyWhereItIsReadyAndOnlyOfThisTrack) {
    const auto track = countingTrack(20);
    StemSet* raw = new StemSet(track);
    Ref<StemSet> stems = Ref<StemSet>::adopt(raw);
    std::vector<float> drums(size_t(track->frames()), 0.25f);
    stems->write(StemKind::drums, 0, drums.data(), drums.data(), track->frames());
    for (int64_t c = 0; c < 5; ++c) stems->markReady(c);  // the first five seconds

    const auto grid = DrumCapture::Grid::constant(120, 0, rate);
    auto early = DrumCapture::cut(track, stems.get(), DrumCapture::Source::drums, grid, 0, 8, "Beat");
    ASSERT_TRUE(early);
    EXPECT_NEAR((*early)->left()[100], 0.25f, 1e-4);
    EXPECT_EQ((*early)->title(), "Beat drum capture");

    auto late = DrumCapture::cut(track, stems.get(), DrumCapture::Source::drums, grid, 8 * rate, 4);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), DrumCapture::Refusal::stemsNotReady);
    EXPECT_TRUE(DrumCapture::cut(track, stems.get(), DrumCapture::Source::original, grid, 8 * rate, 4));

    const auto next = countingTrack(20);
    EXPECT_EQ(DrumCapture::cut(next, stems.get(), DrumCapture::Source::drums, grid, 0, 4).error(),
              DrumCapture::Refusal::noStems);
    EXPECT_EQ(DrumCapture::cut(next, nullptr, DrumCapture::Source::drums, grid, 0, 4).error(),
              DrumCapture::Refusal::noStems);
}

TEST(DrumCapture, FromTheDeckStartsAtItsActiveLoop) {
    MixEngine engine(rate, 4);
    std::vector<float> l(256), r(256);
    float* ch[2] = {l.data(), r.data()};
    auto render = [&](int frames) {
        for (int done = 0; done < frames; done += 256) engine.render(256, ch, 2, nullptr);
    };
    EXPECT_EQ(engine.captureDrumLoop(1, 4, DrumCapture::Source::original, nullptr).error(),
              DrumCapture::Refusal::noTrack);
    const auto track = countingTrack(30);
    ASSERT_TRUE(engine.load(track, 1));
    render(256);
    EXPECT_EQ(engine.captureDrumLoop(1, 4, DrumCapture::Source::original, nullptr).error(),
              DrumCapture::Refusal::noGrid);
    engine.send(EngineCommand::setGrid(1, 120, 0, 0));
    engine.send(EngineCommand::deckDouble(CommandKind::seek, 1, 12.0));
    engine.send(EngineCommand::deckDouble(CommandKind::beatLoop, 1, 8));
    engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    render(int(rate));
    const DeckSnapshot s = engine.snapshot(1);
    ASSERT_TRUE(s.loopActive);
    ASSERT_NEAR(s.loopStart, 12.0, 1e-9);
    ASSERT_GT(s.position, 12.5);
    auto loop = engine.captureDrumLoop(1, 4, DrumCapture::Source::original, nullptr);
    ASSERT_TRUE(loop);
    EXPECT_EQ((*loop)->frames(), 96000);
    EXPECT_EQ((*loop)->left()[1], track->left()[12 * 48000]);
    EXPECT_EQ((*loop)->left()[1001], track->left()[12 * 48000 + 1000]);
}

TEST(DrumCapture, FileNamesAreSafeAndNeverShared) {
    Folder folder;
    using S = DrumCapture::Source;
    const auto first = DrumCapture::freeURL(folder.path, "a/b:c", S::original);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filename(), "a-b-c_capture (1).wav");
    // Claimed at once: a second capture of the same title takes the next number.
    EXPECT_EQ(DrumCapture::freeURL(folder.path, "a/b:c", S::original)->filename(), "a-b-c_capture (2).wav");
    EXPECT_EQ(DrumCapture::freeURL(folder.path, "Intro Beat", S::drums)->filename(), "Intro Beat_drum_capture (1).wav");
    EXPECT_EQ(DrumCapture::freeURL(folder.path, std::string("x\ny\0z", 5), S::drums)->filename(),
              "x-y-z_drum_capture (1).wav");
    for (const char* nothing : {"", ".", ".."}) EXPECT_FALSE(DrumCapture::freeURL(folder.path, nothing, S::drums));
    EXPECT_FALSE(DrumCapture::freeURL(folder.path / "missing", "x", S::drums));

    // 80 four-byte characters: cut at a character boundary within 255 bytes.
    std::string wide;
    for (int i = 0; i < 90; ++i) wide += "\xF0\x9F\xA5\x81";
    const auto long_ = DrumCapture::freeURL(folder.path, wide, S::drums);
    ASSERT_TRUE(long_);
    const std::string name = long_->filename().string();
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ((name.size() - std::string("_drum_capture (1).wav").size()) % 4, 0u);
    EXPECT_TRUE(std::filesystem::exists(*long_));
}

TEST(DrumCapture, WritesStereo24BitPCM) {
    Folder folder;
    std::vector<float> x(96000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(int(i % 200) - 100) / 128.0f;
    auto loop = DrumLoop::build("w", std::nullopt, 48000, x, x, {0, 24000, 48000, 72000, 96000});
    const auto file = folder.path / "w.wav";
    ASSERT_TRUE(DrumCapture::write(*loop, file));
    auto back = TrackBuffer::decodeNative(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rate, 48000);
    ASSERT_EQ(back->channels.size(), 2u);
    ASSERT_EQ(back->channels[0].size(), 96000u);
    EXPECT_NEAR(back->channels[1][150], x[150], 1.0 / (1 << 22));
    // 44-byte header (or more) plus 3 bytes a sample.
    EXPECT_GE(std::filesystem::file_size(file), 96000u * 2 * 3);
    EXPECT_LT(std::filesystem::file_size(file), 96000u * 2 * 4);
}

}  // namespace
}  // namespace drum_capture_test
}  // namespace sorvane
