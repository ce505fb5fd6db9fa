// The whole engine with the full deck render path, under the real-time guard: key lock, key
// shift, loops, slip and metronome clicks on four decks, every command applied on the render
// thread inside the render scope.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "audio/engine_support.h"

namespace sorvane {
namespace engine_keylock_test {
namespace {

TEST(EngineDeckPath, FourDecksWithKeyLockLoopsSlipAndClicksRenderWithoutAllocating) {
    const double rate = 48000;
    MixEngine engine(rate, 4);
    std::vector<Ref<TrackBuffer>> tracks;
    for (int d = 1; d <= 4; ++d) {
        tracks.push_back(test::sineTrack(220.0 * d, 8.0, rate));
        engine.load(tracks.back(), d);
        engine.send(EngineCommand::setGrid(d, 120, 0, 0));
        engine.send(EngineCommand::deckBool(CommandKind::keyLock, d, true));
        engine.send(EngineCommand::deckFloat(CommandKind::tempo, d, 0.5f));
        engine.send(EngineCommand::deckOnly(CommandKind::playPause, d));
    }
    engine.send(EngineCommand::deckInt(CommandKind::keyShift, 2, 7));
    auto click = EngineCommand::nested(CommandKind::deckAnalysis, 3, uint8_t(DeckAnalysisKind::metronome));
    click.p.nested.i0 = 2;
    engine.send(click);
    engine.send(EngineCommand::deckBool(CommandKind::slip, 4, true));

    std::vector<float> l(512), r(512);
    float* channels[2] = {l.data(), r.data()};
    double energy = 0;
    auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            engine.render(512, channels, 2, nullptr);
            for (int i = 0; i < 512; ++i) {
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
                energy += double(l[i]) * l[i];
            }
        }
    };
    run(40);
    engine.send(EngineCommand::deckDouble(CommandKind::beatLoop, 1, 2));
    engine.send(EngineCommand::deckDouble(CommandKind::beatLoop, 4, 1));
    run(100);
    const double slipBefore = engine.snapshot(4).slipPosition;
    EXPECT_TRUE(engine.snapshot(4).slipping);
    engine.send(EngineCommand::deckOnly(CommandKind::reloopExit, 4));
    engine.send(EngineCommand::deckDouble(CommandKind::loopResize, 1, 0.5));
    engine.send(EngineCommand::deckDouble(CommandKind::beatJump, 1, 4));
    run(20);
    engine.collectGarbage();

    EXPECT_GT(energy, 1.0);
    const auto deck1 = engine.snapshot(1);
    EXPECT_TRUE(deck1.loopActive);
    EXPECT_NEAR(deck1.loopEnd - deck1.loopStart, 0.5, 1e-9);  // 2 beats halved, in seconds
    EXPECT_TRUE(deck1.keyLock);
    const auto deck4 = engine.snapshot(4);
    EXPECT_FALSE(deck4.slipping);
    EXPECT_FALSE(deck4.loopActive);
    EXPECT_GT(deck4.position, slipBefore);  // back where the track would have been, and on
}

}  // namespace
}  // namespace engine_keylock_test
}  // namespace sorvane
