// End to end through the engine and the analyser: a 124 BPM track synced to a 128 BPM master and
// heard alone analyses at 128 BPM with its beats on the master's grid.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/track_analyzer.h"
#include "audio/engine/mix_engine.h"
#include "support/synth.h"

namespace sorvane {
namespace sync_render_test {
namespace {

constexpr double kRate = 44100;

Ref<TrackBuffer> clicks(double bpm, double firstBeat, double hz) {
    test::ClickOptions o;
    o.bpm = bpm;
    o.seconds = 40;
    o.rate = kRate;
    o.firstBeat = firstBeat;
    o.clickHz = hz;
    o.accentEvery = 4;
    const auto x = test::clickTrack(o);
    return TrackBuffer::copy("clicks", "clicks.wav", kRate, x.data(), x.data(), int64_t(x.size()));
}

void setGridFromAnalysis(MixEngine& engine, const TrackBuffer& t, int deck, TrackAnalysis& out) {
    out = TrackAnalyzer::analyze(t.left(), t.right(), size_t(t.frames()), kRate, false);
    ASSERT_TRUE(out.bpm && out.firstBeat);
    engine.send(EngineCommand::setGrid(deck, *out.bpm, *out.firstBeat, out.firstDownbeat.value_or(*out.firstBeat)));
}

TEST(SyncRender, SyncedDeckAnalysesAtTheMastersTempoOnItsGrid) {
    MixEngine engine(kRate, 4);
    const auto master = clicks(128, 0.1, 1000), follower = clicks(124, 0.25, 1500);
    engine.load(master, 1);
    engine.load(follower, 2);
    TrackAnalysis a1, a2;
    setGridFromAnalysis(engine, *master, 1, a1);
    setGridFromAnalysis(engine, *follower, 2, a2);
    ASSERT_NEAR(*a1.bpm, 128, 0.01);
    ASSERT_NEAR(*a2.bpm, 124, 0.01);
    engine.send(EngineCommand::crossfader(0.5f));
    for (int d : {1, 2}) engine.send(EngineCommand::deckFloat(CommandKind::fader, d, 1));
    engine.send(EngineCommand::deckOnly(CommandKind::setMaster, 1));
    engine.send(EngineCommand::deckBool(CommandKind::setSync, 2, true));
    engine.send(EngineCommand::mute(1, true));

    constexpr int block = 512;
    std::vector<float> l(block), r(block);
    float* channels[2] = {l.data(), r.data()};
    for (int i = 0; i < int(kRate / 2) / block; ++i) engine.render(block, channels, 2, nullptr);  // settle
    for (int d : {1, 2}) engine.send(EngineCommand::deckOnly(CommandKind::playPause, d));
    std::vector<float> outL, outR;
    for (int i = 0; i < int(20 * kRate) / block; ++i) {
        engine.render(block, channels, 2, nullptr);
        outL.insert(outL.end(), l.begin(), l.end());
        outR.insert(outR.end(), r.begin(), r.end());
    }
    const auto out = TrackAnalyzer::analyze(outL.data(), outR.data(), outL.size(), kRate, false);
    ASSERT_TRUE(out.bpm && out.firstBeat);
    EXPECT_DOUBLE_EQ(*out.bpm, 128.00);
    // Deck 1 started at frame 0 with the output, so its grid is its own grid in output time.
    const double period = 60.0 / *a1.bpm;
    double off = std::fmod(*out.firstBeat - *a1.firstBeat, period);
    if (off > period / 2) off -= period;
    if (off < -period / 2) off += period;
    EXPECT_LT(std::fabs(off), 0.010) << "first beat " << *out.firstBeat << " s, master grid from " << *a1.firstBeat;
    RecordProperty("firstBeatOffsetMs", std::to_string(off * 1000));
}

}  // namespace
}  // namespace sync_render_test
}  // namespace sorvane
