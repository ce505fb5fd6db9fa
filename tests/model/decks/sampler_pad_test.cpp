// Sampler pads through the model down to the rendered sound: a pad of the Sampler mode plays
// its slot of the current bank, a release lets a gate slot go, a shifted press stops it; the
// sequence call pads call and stop saved sequences; and the quit question counts the sequencer.
#include <gtest/gtest.h>

#include <vector>

#include "audio/sampler/performance_unit.h"
#include "model/model_harness.h"

namespace sorvane {
namespace sampler_pad_test {
namespace {

using namespace sorvane::test;
using K = SamplerControlKind;

struct Pads {
    Harness h;
    AppModel* m = nullptr;
    std::vector<float> l = std::vector<float>(256), r = std::vector<float>(256);
    Pads() {
        m = &h.start();
        h.drain();
    }
    MixEngine& engine() { return *h.engine->mixEngine(); }
    // Renders a block and answers its loudest master sample.
    float render() {
        float* ch[2] = {l.data(), r.data()};
        float loudest = 0;
        for (int b = 0; b < 4; ++b) {
            engine().render(256, ch, 2, nullptr);
            for (float x : l) loudest = std::max(loudest, std::fabs(x));
        }
        return loudest;
    }
    void loadSlot(int slot, bool gate, bool loop = true) {
        std::vector<float> x(48000 * 4, 0.5f);
        SamplerSlotInfo info;
        info.mode = loop ? SamplerPlayMode::loop : SamplerPlayMode::oneShot;
        info.gate = gate;
        ASSERT_EQ(engine().samplerLoad(TrackBuffer::copy("pad", "pad.wav", 48000, x.data(), x.data(), int64_t(x.size())),
                                       slot, info),
                  SamplerSend::sent);
    }
};

TEST(SamplerPads, APadPlaysItsSlotAndTheSoundStopsAsItsSlotSays) {
    Pads t;
    t.h.engine->send(samplerCommand(K::quantize, false));
    t.h.engine->send(samplerCommand(K::gain, false, 1));
    t.h.engine->send(samplerCommand(K::bank, false, 1));
    t.loadSlot(16 + 2, false);  // pad 3 of bank 1 on deck 1
    t.loadSlot(16 + 8 + 2, true);  // pad 3 of bank 1 on deck 2 (the bank's second half), a gate slot
    t.render();
    t.m->setPadMode("Sampler", 1);
    t.m->setPadMode("Sampler", 2);
    EXPECT_EQ(t.m->samplerPadSlot(2, 1), 18);
    EXPECT_EQ(t.m->samplerPadSlot(2, 2), 26);
    EXPECT_EQ(t.m->samplerPadSlot(12, 2), 28);

    // A plain slot: the press plays it, the release does not stop it, a shifted press does.
    EXPECT_EQ(t.m->pad(2, 1, true, false), "PAD3_Sampler");
    EXPECT_GT(t.render(), 0.1f);
    t.m->pad(2, 1, false, false);
    EXPECT_GT(t.render(), 0.1f);
    EXPECT_TRUE(t.engine().samplerState().isPlaying(18));
    t.m->pad(2, 1, true, true);
    t.m->pad(2, 1, false, true);
    t.render();
    EXPECT_FALSE(t.engine().samplerState().isPlaying(18));
    EXPECT_EQ(t.render(), 0.0f);

    // A gate slot sounds only while its pad is held.
    t.m->pad(2, 2, true, false);
    EXPECT_GT(t.render(), 0.1f);
    t.m->pad(2, 2, false, false);
    t.render();
    EXPECT_EQ(t.render(), 0.0f);

    // An empty slot's pad sends nothing to play.
    const size_t before = t.h.engine->sent.size();
    t.m->pad(5, 1, true, false);
    for (size_t i = before; i < t.h.engine->sent.size(); ++i)
        EXPECT_FALSE(t.h.engine->sent[i].kind == CommandKind::sampler &&
                     t.h.engine->sent[i].p.nested.sub == uint8_t(K::play));
}

TEST(SamplerPads, SequenceCallPadsAndTheQuitQuestion) {
    Pads t;
    t.loadSlot(0, false, false);
    t.h.engine->send(samplerSeqLoadCommand(2, 4, 0));
    t.h.engine->send(samplerSeqLoadEventCommand(2, 0, 0));
    t.render();
    EXPECT_FALSE(t.m->quitActivity().playing);

    t.m->setPadMode("SequenceCall", 1);
    t.m->pad(2, 1, true, false);
    t.render();
    EXPECT_TRUE(t.engine().samplerState().seqPlaying);
    EXPECT_EQ(t.engine().samplerState().seqSelected, 2);
    EXPECT_TRUE(t.m->quitActivity().playing);
    t.m->pad(0, 1, true, true);  // shifted: stop
    t.render();
    EXPECT_FALSE(t.engine().samplerState().seqPlaying);

    // A take being recorded counts as recording.
    t.h.engine->send(samplerCommand(K::seqRec));
    t.h.engine->send(samplerSlotCommand(K::play, 0));
    t.render();
    EXPECT_TRUE(t.m->quitActivity().recording);
}

}  // namespace
}  // namespace sampler_pad_test
}  // namespace sorvane
