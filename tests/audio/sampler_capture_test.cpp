// Captures from a deck into the sampler: the loop and the slicer's sections cut into new slot
// buffers, the errors that leave every slot as it was, the file names (safe for any file system)
// and the saving that points the slots at their files, and sample scratch back onto a deck.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "audio/deck/deck_perf.h"
#include "audio/engine/mix_engine.h"
#include "engine_support.h"

namespace sorvane {
namespace sampler_capture_test {
namespace {

struct Rig {
    Rig() : engine(48000, 4) {}
    MixEngine engine;
    void render(int frames) {
        std::vector<float> l(256), r(256);
        float* ch[2] = {l.data(), r.data()};
        for (int done = 0; done < frames; done += 256) engine.render(std::min(256, frames - done), ch, 2, nullptr);
    }
    Ref<TrackBuffer> loadDeck(double bpm) {
        auto t = test::sineTrack(330, 20, 48000);
        auto named = TrackBuffer::copy("Song", "song.wav", 48000, t->left(), t->right(), t->frames());
        EXPECT_TRUE(engine.load(named, 1));
        engine.send(EngineCommand::setGrid(1, bpm, 0, 0));
        render(512);
        return named;
    }
};

struct TempDir {
    TempDir() : path(std::filesystem::temp_directory_path() / ("sorvane-capture-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

TEST(SamplerCapture, ALoopBecomesALoopSlotSavedUnderItsOwnFile) {
    Rig rig;
    EXPECT_EQ(rig.engine.capture(1).error(), CaptureError::noTrack);
    rig.loadDeck(120);
    EXPECT_EQ(rig.engine.capture(1).error(), CaptureError::notLoopOrSlicer);
    EXPECT_EQ(rig.engine.capture(1, 2).error(), CaptureError::notLoopOrSlicer);

    rig.engine.send(EngineCommand::deckDouble(CommandKind::beatLoop, 1, 4));
    rig.render(512);
    ASSERT_TRUE(rig.engine.snapshot(1).loopActive);
    const auto slots = rig.engine.capture(1);
    ASSERT_TRUE(slots);
    EXPECT_EQ(*slots, std::vector<int>{0});
    const SamplerSlotInfo info = rig.engine.samplerSlot(0);
    EXPECT_EQ(info.mode, SamplerPlayMode::loop);
    EXPECT_DOUBLE_EQ(info.bpm, 120);  // no beat map: the grid's tempo
    EXPECT_EQ(info.title, "Song");
    EXPECT_EQ(info.url->string().rfind(Capture::scheme, 0), 0u);
    EXPECT_EQ(rig.engine.samplerTrack(0)->frames(), 96000);

    EXPECT_EQ(rig.engine.capture(1, std::nullopt, 64, false).error(), CaptureError::noEmptySlots);
    EXPECT_EQ(rig.engine.capture(1, std::nullopt, 0, false).error(), CaptureError::slotLoaded);
    EXPECT_EQ(rig.engine.samplerTrack(0)->frames(), 96000);

    TempDir dir;
    const auto now = std::chrono::system_clock::now();
    const auto saves = rig.engine.saveCaptures({0, 5, 70}, dir.path / "Captures", now);
    ASSERT_EQ(saves.saved.size(), 1u);
    EXPECT_TRUE(saves.failed.empty());
    EXPECT_EQ(saves.saved[0].first, 0);
    EXPECT_EQ(rig.engine.samplerSlot(0).url, saves.saved[0].second);
    EXPECT_TRUE(std::filesystem::is_regular_file(saves.saved[0].second));

    // A capture that cannot be written is reported, and its slot keeps the sample in memory.
    ASSERT_TRUE(rig.engine.capture(1, std::nullopt, 1, false));
    std::ofstream(dir.path / "file") << "x";
    const auto refused = rig.engine.saveCaptures({1}, dir.path / "file" / "Captures", now);
    EXPECT_TRUE(refused.saved.empty());
    ASSERT_EQ(refused.failed.size(), 1u);
    EXPECT_EQ(refused.failed[0].first, 1);
    EXPECT_EQ(rig.engine.samplerSlot(1).url->string().rfind(Capture::scheme, 0), 0u);

    // A slot that changed while it was saved leaves no file behind.
    const auto other = rig.engine.samplerTrack(1);
    EXPECT_FALSE(rig.engine.samplerRepoint(1, dir.path / "x.wav", rig.engine.samplerTrack(0).get()));
    EXPECT_TRUE(rig.engine.samplerRepoint(1, dir.path / "x.wav", other.get()));
}

TEST(SamplerCapture, SlicerSectionsFillAHalfBankOrNothing) {
    Rig rig;
    rig.loadDeck(128);
    rig.engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    rig.engine.send(EngineCommand::perf(1, uint8_t(DeckPerfKind::slicer), true));
    rig.render(2048);
    ASSERT_TRUE(rig.engine.performanceState(1).slicerOn);
    auto blocker = test::sineTrack(440, 1, 48000);
    ASSERT_EQ(rig.engine.samplerLoad(blocker, 9), SamplerSend::sent);

    EXPECT_EQ(rig.engine.capture(1, std::nullopt, 13, false).error(), CaptureError::slotLoaded);
    for (int s = 8; s < 16; ++s) EXPECT_EQ(rig.engine.samplerSlot(s).loaded, s == 9) << s;
    EXPECT_EQ(rig.engine.capture(1, 8).error(), CaptureError::notLoopOrSlicer);

    const auto all = rig.engine.capture(1, std::nullopt, 13, true);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}));
    for (int s = 8; s < 16; ++s) {
        EXPECT_EQ(rig.engine.samplerSlot(s).title, "Song " + std::to_string(s - 7)) << s;
        EXPECT_EQ(rig.engine.samplerSlot(s).mode, SamplerPlayMode::oneShot);
        EXPECT_DOUBLE_EQ(rig.engine.samplerSlot(s).bpm, 128);
    }
    const auto one = rig.engine.capture(1, 2);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, std::vector<int>{0});
}

TEST(SamplerCapture, FileNamesStayWithinWhatFileSystemsTake) {
    struct Case {
        std::string name, stem;
    };
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";  // é, two bytes each
    const Case cases[] = {
        {"a/b:c\\d?e%f*g|h\"i<j>k", "a-b-c-d-e-f-g-h-i-j-k"},
        {"   ", "Capture"},
        {"  Loop\n One\t ", "Loop One"},
        {std::string(130, 'x'), std::string(120, 'x')},
        {accents, accents.substr(0, 226)},  // 113 characters: the whole name fits in 255 bytes
    };
    for (const Case& c : cases) EXPECT_EQ(Capture::fileStem(c.name), c.stem) << c.name;

    TempDir dir;
    const auto file = Capture::fileURL(dir.path, accents, std::chrono::system_clock::now());
    EXPECT_LE(file.filename().string().size(), Capture::fileNameBytes);
    const std::string name = file.filename().string();
    EXPECT_EQ(name.substr(name.size() - 4), ".wav");
    EXPECT_EQ(name[name.size() - 9], '-');
}

TEST(SamplerCapture, SampleScratchPutsASlotOnADeck) {
    Rig rig;
    auto loop = test::sineTrack(440, 2, 48000);
    SamplerSlotInfo info;
    info.mode = SamplerPlayMode::loop;
    info.bpm = 120;
    ASSERT_EQ(rig.engine.samplerLoad(loop, 3, info), SamplerSend::sent);
    info.gate = true;
    ASSERT_EQ(rig.engine.samplerLoad(loop, 4, info), SamplerSend::sent);
    EXPECT_FALSE(rig.engine.sampleScratch(1, 5));
    EXPECT_FALSE(rig.engine.sampleScratch(9, 3));

    ASSERT_TRUE(rig.engine.sampleScratch(1, 3));
    ASSERT_TRUE(rig.engine.sampleScratch(2, 4));
    rig.render(1024);
    const DeckSnapshot looping = rig.engine.snapshot(1), gated = rig.engine.snapshot(2);
    EXPECT_TRUE(looping.playing);
    EXPECT_TRUE(looping.loopActive);
    EXPECT_NEAR(looping.loopEnd, 2.0, 1.0 / 48000 + 1e-9);  // the deck ends a loop on its last frame
    EXPECT_DOUBLE_EQ(looping.gridBPM, 120);
    EXPECT_TRUE(gated.loaded);
    EXPECT_FALSE(gated.playing);
    EXPECT_EQ(rig.engine.loadedTrack(1).get(), loop.get());
}

}  // namespace
}  // namespace sampler_capture_test
}  // namespace sorvane
