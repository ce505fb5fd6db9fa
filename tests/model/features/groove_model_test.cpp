#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "audio/engine/mix_engine.h"
#include "model/features/groove_model.h"
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/strings.h"
#include "support/synth.h"

namespace sorvane {
namespace groove_model_test {
namespace {

// A settings file nested 100,000 levels deep (200 KB) was once kept whole and written back
// recursively on the next save, which overflowed the stack. It reads as unreadable and is moved
// aside like any other damaged record.
TEST(GrooveSettingsFile, DeepNestingIsUnreadableAndTheSaveHolds) {
    test::TempDir dir;
    const std::string deep = "{\"decks\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    ASSERT_TRUE(writeFileAtomically(dir.path() / "settings.json", deep));
    GrooveModel m(dir.path());
    EXPECT_EQ(m.settings(), GrooveModel::Settings{});
    m.setShown(true);
    EXPECT_EQ(readFile(dir.path() / "settings.unreadable.json").value(), deep);
    auto saved = parseJson(readFile(m.file()).value());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at("shown"), true);
    // The deep list is not written back: the decks are the four defaults.
    ASSERT_TRUE(saved->contains("decks"));
    EXPECT_EQ(saved->at("decks").size(), 4u);
}

// The damaged file is moved aside as the model starts, said once; a save that fails is said too.
TEST(GrooveSettingsFile, TroublesAreSaidOnce) {
    test::TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.path() / "settings.json", "{\"enabled\":"));
    GrooveModel m(dir.path());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "settings.unreadable.json"));
    EXPECT_FALSE(std::filesystem::exists(m.file()));
    ASSERT_TRUE(m.takeProblem());
    EXPECT_FALSE(m.takeProblem());

    int raised = 0;
    QObject::connect(&m, &GrooveModel::problemRaised, [&] { ++raised; });
    std::filesystem::remove_all(dir.path());
    ASSERT_TRUE(writeFileAtomically(dir.path(), "a file where the folder was"));
    EXPECT_FALSE(m.save());
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(m.takeProblem());
    std::filesystem::remove(dir.path());
    std::filesystem::create_directories(dir.path());
}

constexpr double rate = 48000;

Ref<TrackBuffer> rampTrack(const std::string& title, double seconds) {
    std::vector<float> x(size_t(seconds * rate));
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.2f * float(i % 4800) / 4800.0f;
    return TrackBuffer::copy(title, title + ".wav", rate, x.data(), x.data(), int64_t(x.size()));
}

// 120 BPM from the start.
std::optional<std::vector<double>> halfSeconds(const std::filesystem::path&, double duration) {
    std::vector<double> t;
    for (double s = 0; s < duration; s += 0.5) t.push_back(s);
    return t;
}

struct Rig {
    std::shared_ptr<MixEngine> engine = std::make_shared<MixEngine>(rate, 4);
    std::shared_ptr<GrooveDesk> desk = std::make_shared<GrooveDesk>(4);
    void render(int frames) {
        std::vector<float> l(256), r(256);
        float* ch[2] = {l.data(), r.data()};
        for (int done = 0; done < frames; done += 256) engine->render(256, ch, 2, nullptr);
        engine->collectGarbage();
    }
    void attach(GrooveModel& m, GrooveModel::Decoder decode = {}) {
        m.attach(desk);
        if (!decode)
            decode = [](const std::filesystem::path& p, double r) -> Ref<TrackBuffer> {
                auto t = TrackBuffer::load(p, r);
                return t ? *t : nullptr;
            };
        m.attachEngine(engine, nullptr, halfSeconds, decode);
    }
    // Lets the pool and the queued answers finish, lets the engine take the commands, then ticks.
    void settle(GrooveModel& m) {
        m.waitForWork();
        render(512);
        m.tick();
    }
};

TEST(GrooveModel, ACaptureFromADeckPlaysInItsSlotIsSavedAndComesBackAtTheNextStart) {
    test::TempDir dir;
    std::filesystem::path saved;
    uint64_t capturedID = 0;
    {
        Rig rig;
        GrooveModel m(dir.path());
        rig.attach(m);
        m.setCaptureSource("original");
        ASSERT_TRUE(rig.engine->load(rampTrack("Song", 30), 1));
        rig.engine->send(EngineCommand::setGrid(1, 120, 0, 0));
        rig.engine->send(EngineCommand::deckDouble(CommandKind::seek, 1, 4.0));
        rig.render(512);

        // Deck 3 has no track: refused, and the desk stays armed.
        m.desk()->toggleArm(3);
        EXPECT_TRUE(m.desk()->pressWhileArmed(1, 0));
        rig.settle(m);
        ASSERT_TRUE(m.notice());
        EXPECT_EQ(*m.notice(), L("groove.refused.capture", {L("groove.reason.noTrack")}));
        EXPECT_EQ(m.armedDeck(), 3);

        m.desk()->toggleArm(1);  // arms deck 1 instead
        EXPECT_TRUE(m.desk()->pressWhileArmed(1, 2));
        rig.settle(m);
        EXPECT_FALSE(m.notice());
        EXPECT_EQ(m.armedDeck(), std::nullopt);
        capturedID = m.states()[0].slotStates[2].loopID;
        ASSERT_NE(capturedID, 0u);
        ASSERT_TRUE(m.loops().count(capturedID));
        const DrumLoop& loop = *m.loops().at(capturedID);
        EXPECT_EQ(loop.frames(), 4 * 24000);
        EXPECT_EQ(loop.left()[1], 0.0f);  // 4.0 s into the ramp: the start of a period
        EXPECT_EQ(loop.title(), "Song capture");

        const auto& record = m.settings().decks[0].slotRecords[2];
        ASSERT_TRUE(record && record->path);
        saved = *record->path;
        EXPECT_EQ(std::filesystem::path(saved).filename(), "Song capture_capture (1).wav");
        EXPECT_EQ(std::filesystem::path(saved).parent_path(), dir.path() / "Captures");
        EXPECT_EQ(record->beats, (std::vector<double>{0, 0.5, 1, 1.5}));

        // The slot plays in time with the deck.
        rig.engine->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
        m.send(1, GrooveControl::pressSlot(2));
        rig.render(24000);
        EXPECT_TRUE(rig.engine->grooveState(1).slotStates[2].playing);
        EXPECT_GT(rig.engine->grooveState(1).slotStates[2].phase, 0.0);
    }
    // The next start rebuilds the slot from the written file.
    Rig rig;
    GrooveModel m(dir.path());
    rig.attach(m);
    rig.settle(m);
    const uint64_t id = m.states()[0].slotStates[2].loopID;
    ASSERT_NE(id, 0u);
    EXPECT_NE(id, capturedID);
    EXPECT_EQ(m.loops().at(id)->frames(), 4 * 24000);
    EXPECT_EQ(*m.settings().decks[0].slotRecords[2]->path, saved);
}

// Two loads into one slot: the newest request wins even when the older decode finishes last.
TEST(GrooveModel, TheNewestLoadIntoASlotWins) {
    test::TempDir dir;
    Rig rig;
    GrooveModel m(dir.path());
    std::promise<void> fastDone;
    std::shared_future<void> fastDoneFuture = fastDone.get_future().share();
    rig.attach(m, [&](const std::filesystem::path& p, double) -> Ref<TrackBuffer> {
        if (p.stem() == "slow") fastDoneFuture.wait();
        auto t = rampTrack(p.stem().string(), 4);
        if (p.stem() == "fast") fastDone.set_value();
        return t;
    });
    m.load(dir / "slow.wav", 2, 5);
    m.load(dir / "fast.wav", 2, 5);
    EXPECT_EQ(m.loading(), (std::set<int>{2 * 16 + 5}));
    rig.settle(m);
    rig.settle(m);
    const uint64_t id = m.states()[1].slotStates[5].loopID;
    ASSERT_NE(id, 0u);
    EXPECT_EQ(m.loops().at(id)->title(), "fast");
    EXPECT_EQ(m.settings().decks[1].slotRecords[5]->path, (dir / "fast.wav").string());
    EXPECT_TRUE(m.loading().empty());
}

// Stored slots are rebuilt a few at a time, never all 32 at once; a missing file clears its slot.
TEST(GrooveModel, StoredSlotsRebuildOnABoundedPool) {
    test::TempDir dir;
    Json slot = {{"path", (dir / "loop.wav").string()}, {"title", "Loop"}, {"beats", {0, 0.5, 1, 1.5}}, {"gain", 0.25}};
    Json missing = {{"path", (dir / "gone.wav").string()}, {"title", "Gone"}, {"beats", {0, 0.5}}, {"gain", 0.5}};
    Json decks = Json::array();
    for (int d = 0; d < 4; ++d) {
        Json slotList = Json::array();
        for (int s = 0; s < 8; ++s) slotList.push_back(d == 3 && s == 7 ? missing : slot);
        decks.push_back({{"bank", 1}, {"multi", d == 0}, {"deckGain", 0.5}, {"slots", slotList}});
    }
    ASSERT_TRUE(writeFileAtomically(dir / "settings.json", Json({{"decks", decks}}).dump()));
    ASSERT_TRUE(writeFileAtomically(dir / "loop.wav", "x"));
    std::atomic<int> running{0}, most{0};
    Rig rig;
    GrooveModel m(dir.path());
    rig.attach(m, [&](const std::filesystem::path&, double) -> Ref<TrackBuffer> {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --running;
        return rampTrack("Loop", 2);
    });
    rig.settle(m);
    EXPECT_LE(most.load(), 2);
    EXPECT_GE(most.load(), 1);
    for (int d = 0; d < 4; ++d)
        for (int s = 0; s < 8; ++s) {
            SCOPED_TRACE(d * 8 + s);
            const GrooveSlotState st = m.states()[size_t(d)].slotStates[size_t(s)];
            if (d == 3 && s == 7) {
                EXPECT_EQ(st.loopID, 0u);
                EXPECT_FALSE(m.settings().decks[3].slotRecords[7]);
            } else {
                EXPECT_NE(st.loopID, 0u);
                EXPECT_EQ(st.gain, 0.25f);
            }
        }
    EXPECT_EQ(m.states()[0].bank, 1);
    EXPECT_TRUE(m.states()[0].multi);
    EXPECT_EQ(*m.notice(), L("groove.missing", {std::string("Gone")}));
}

}  // namespace
}  // namespace groove_model_test
}  // namespace sorvane
