// Sampler slots loaded from the library through the model: a ticket per slot so an older decode
// never overwrites a newer choice, the track's sampler type on the slot, failures in the notice
// line, and a playlist loaded into the current bank.
#include <gtest/gtest.h>

#include "control/decks/sampler_bank_list.h"
#include "library/store/playlist_node.h"
#include "model/model_harness.h"

namespace sampler_bank_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

StoredTrack stored(const std::string& id, const std::filesystem::path& path) {
    StoredTrack s;
    s.id = id;
    s.path = path.string();
    s.inCollection = true;
    return s;
}

TEST(SamplerSlotLoadsTest, AnOlderDecodeNeverOverwritesANewerChoice) {
    Harness h;
    AppModel& m = h.start();
    h.drain();
    const auto a = h.addTrack("a.wav", 2), b = h.addTrack("b.wav", 2);

    // Two choices for slot 3: the newer decode finishes first, the older one after it.
    m.samplerLoad(trackAt(a), 3);
    m.samplerLoad(trackAt(b), 3);
    ASSERT_EQ(h.loads.pending(), 2u);
    h.loads.runNewest();
    h.loads.runOne();
    h.events();
    EXPECT_EQ(h.engine->samplerSlot(3).url, b);
    EXPECT_EQ(m.wave4().slotInfos()[3].title, "b");
    EXPECT_TRUE(m.wave4().slotInfos()[3].loaded);

    // Emptied while a decode runs: the slot stays empty.
    m.samplerLoad(trackAt(a), 4);
    m.samplerLoads().unload(4);
    h.drain();
    EXPECT_FALSE(h.engine->samplerSlot(4).loaded);
    EXPECT_FALSE(m.wave4().slotInfos()[4].loaded);

    // Slots out of range are ignored; a load of one slot does not touch another's ticket.
    m.samplerLoad(trackAt(a), 64);
    m.samplerLoad(trackAt(a), -1);
    EXPECT_EQ(h.loads.pending(), 0u);
    const uint64_t t5 = m.samplerLoads().ticket(5);
    m.samplerLoad(trackAt(a), 6);
    EXPECT_EQ(m.samplerLoads().ticket(5), t5);
    h.drain();
}

TEST(SamplerSlotLoadsTest, AFailedDecodeOfTheCurrentChoiceIsNoticedAndAStaleOneIsNot) {
    Harness h;
    AppModel& m = h.start();
    h.drain();
    m.setNotice(std::nullopt);  // the start's word on the missing sound card
    const auto good = h.addTrack("good.wav", 2);
    const auto bad = h.musicFolder() / "bad.wav";
    h.failing.insert(bad);
    m.samplerLoad(trackAt(bad), 0);
    m.samplerLoad(trackAt(good), 0);
    h.loads.runNewest();
    h.loads.runOne();  // the stale failure
    h.events();
    EXPECT_FALSE(m.notice());
    EXPECT_EQ(h.engine->samplerSlot(0).url, good);

    m.samplerLoad(trackAt(bad), 1);
    h.drain();
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(), L("load.failed.missing", {std::string("bad"), bad.string()}));
    EXPECT_FALSE(h.engine->samplerSlot(1).loaded);  // the slot stays as it was
}

TEST(SamplerBankLoad, APlaylistFillsTheCurrentBankInListOrder) {
    Harness h;
    AppModel& m = h.start();
    h.drain();
    const auto one = h.addTrack("one.wav", 2), two = h.addTrack("two.wav", 2);
    const auto gone = h.musicFolder() / "gone.wav";
    LibraryStore store = m.library().store();
    store.tracks["t1"] = stored("t1", one);
    store.tracks["t2"] = stored("t2", two);
    store.tracks["t3"] = stored("t3", gone);
    store.samplerInfo["t2"] = SamplerTrackInfo{SamplerTrackMode::loop};
    store.playlists.push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {"t1", "t3", "t2"}, std::nullopt, "p"));
    m.library().setStore(store);

    // Bank 1 is current; slot 20 holds an older sample.
    ASSERT_TRUE(h.engine->send(samplerCommand(SamplerControlKind::bank, false, 1)));
    std::vector<float> l(256), r(256);
    float* ch[2] = {l.data(), r.data()};
    h.engine->mixEngine()->render(256, ch, 2, nullptr);
    m.samplerLoad(trackAt(one), 20);
    h.drain();
    ASSERT_TRUE(h.engine->samplerSlot(20).loaded);

    m.loadPlaylistToSamplerBank(*store.node("p"));
    h.drain();
    EXPECT_EQ(h.engine->samplerSlot(16).url, one);
    EXPECT_EQ(h.engine->samplerSlot(16).mode, SamplerPlayMode::oneShot);
    EXPECT_FALSE(h.engine->samplerSlot(17).loaded);  // the missing file empties its slot
    EXPECT_EQ(h.engine->samplerSlot(18).url, two);   // later tracks keep their places
    EXPECT_EQ(h.engine->samplerSlot(18).mode, SamplerPlayMode::loop);
    for (int s = 19; s < 32; ++s) EXPECT_FALSE(h.engine->samplerSlot(s).loaded) << s;
    EXPECT_FALSE(m.wave4().slotInfos()[20].loaded);

    // Folders and smart playlists load nothing.
    const int before = h.decodes[one];
    m.loadPlaylistToSamplerBank(PlaylistNode("F", PlaylistNode::Kind::folder, {}, std::nullopt, "f"));
    h.drain();
    EXPECT_EQ(h.decodes[one], before);
}

TEST(SamplerBankLoad, PlanAndSlotInfoRules) {
    using S = SamplerBankListLoad::Step;
    const auto plan = SamplerBankListLoad::plan(7, {false, true, false});
    ASSERT_EQ(plan.size(), 16u);
    EXPECT_EQ(plan[0], (S{S::Kind::load, 48, 0}));
    EXPECT_EQ(plan[1], (S{S::Kind::unload, 49, -1}));
    EXPECT_EQ(plan[2], (S{S::Kind::load, 50, 2}));
    EXPECT_EQ(plan[15], (S{S::Kind::unload, 63, -1}));
    EXPECT_TRUE(SamplerBankListLoad::plan(0, {false}, 0, 4).empty());
    EXPECT_EQ(SamplerBankListLoad::plan(-2, std::vector<bool>(20, false))[15], (S{S::Kind::load, 15, 15}));

    struct Case {
        std::optional<double> bpm;
        double kept;
    };
    for (const Case& c : {Case{128.0, 128}, Case{400.0, 400}, Case{401.0, 0}, Case{19.9, 0}, Case{NAN, 0},
                          Case{std::nullopt, 0}}) {
        const SamplerSlotInfo info = SamplerDrop::slotInfo("t", "/m/t.wav", c.bpm);
        EXPECT_EQ(info.bpm, c.kept);
        EXPECT_FALSE(info.loaded);
        EXPECT_EQ(info.mode, SamplerPlayMode::oneShot);
    }
}

}  // namespace
}  // namespace sampler_bank_test
