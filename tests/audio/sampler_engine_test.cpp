// The engine's sampler interface: loads as reserved batches (a full ring changes nothing), the
// throttle that keeps the render side's room for retired buffers, editing and finding slots,
// and the sequence export from a recorded take to a WAV file, its handshake and its rendering.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "audio/sampler/sequence_pattern.h"
#include "engine_support.h"

namespace sorvane {
namespace sampler_engine_test {
namespace {

using K = SamplerControlKind;

Ref<TrackBuffer> flat(float value, int64_t frames, double rate, const std::string& title = "flat") {
    std::vector<float> x(size_t(frames), value);
    return TrackBuffer::copy(title, title + ".wav", rate, x.data(), x.data(), frames);
}

// A decaying tone, so that every frame of a rendered hit differs.
Ref<TrackBuffer> ping(double hz, int64_t frames, double rate) {
    std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        const double env = std::exp(-double(i) / (0.05 * rate));
        l[size_t(i)] = float(0.6 * env * std::sin(2 * M_PI * hz * double(i) / rate));
        r[size_t(i)] = float(0.4 * env * std::cos(2 * M_PI * hz * double(i) / rate));
    }
    return TrackBuffer::copy("ping", "ping.wav", rate, l.data(), r.data(), frames);
}

struct Rig {
    explicit Rig(double rate = 48000) : rate(rate), engine(rate, 4) {}
    double rate;
    MixEngine engine;
    void render(int frames) {
        std::vector<float> l(256), r(256);
        float* ch[2] = {l.data(), r.data()};
        for (int done = 0; done < frames; done += 256) engine.render(std::min(256, frames - done), ch, 2, nullptr);
    }
};

struct TempDir {
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("sorvane-sampler-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    static int& counter() {
        static int c = 0;
        return c;
    }
    std::filesystem::path path;
};

TEST(SamplerInterface, ALoadThatFindsNoRoomChangesNothingAndSaysSo) {
    Rig rig;
    const auto first = flat(0.5f, 4800, rig.rate, "first");
    SamplerSlotInfo loop;
    loop.mode = SamplerPlayMode::loop;
    ASSERT_EQ(rig.engine.samplerLoad(first, 7, loop), SamplerSend::sent);
    rig.render(256);
    // Leave room for fewer than the load and its seven settings.
    int sent = 0;
    while (rig.engine.send(samplerCommand(K::gain, false, 1))) ++sent;
    ASSERT_GT(sent, 0);
    rig.render(256);
    for (int i = 0; i < MixEngine::commandCapacity - 1 - 5; ++i) ASSERT_TRUE(rig.engine.send(samplerCommand(K::gain, false, 1)));

    const auto second = flat(-0.5f, 4800, rig.rate, "second");
    EXPECT_EQ(rig.engine.samplerLoad(second, 7), SamplerSend::busy);
    EXPECT_EQ(rig.engine.samplerSlot(7).title, "first");
    EXPECT_EQ(rig.engine.samplerSlot(7).mode, SamplerPlayMode::loop);
    EXPECT_EQ(rig.engine.samplerTrack(7).get(), first.get());
    EXPECT_EQ(second->retainCount(), 1);
    EXPECT_EQ(rig.engine.samplerEdit(7, [](SamplerSlotInfo& i) { i.gainDB = -6; }), SamplerSend::busy);
    EXPECT_FLOAT_EQ(rig.engine.samplerSlot(7).gainDB, 0);

    // Once the ring drains the same load goes through, settings and all.
    rig.render(256);
    EXPECT_EQ(rig.engine.samplerLoad(second, 7), SamplerSend::sent);
    rig.render(256);
    EXPECT_EQ(rig.engine.samplerForTesting().slot(7).track, second.get());
    EXPECT_FALSE(rig.engine.samplerForTesting().slot(7).loop);
    rig.engine.collectGarbage();
    EXPECT_EQ(first->retainCount(), 1);
}

TEST(SamplerInterface, LoadsWaitingForTheRenderSideAreThrottledAndNoneIsLost) {
    Rig rig;
    std::vector<Ref<TrackBuffer>> buffers;
    SamplerSend last = SamplerSend::sent;
    while (last == SamplerSend::sent) {
        buffers.push_back(flat(0.25f, 64, rig.rate));
        last = rig.engine.samplerLoad(buffers.back(), 0);
    }
    EXPECT_EQ(last, SamplerSend::busy);
    EXPECT_GT(buffers.size(), size_t(MixEngine::retirementCapacity));  // more than the ring holds
    EXPECT_EQ(rig.engine.samplerTrack(0).get(), buffers[buffers.size() - 2].get());
    // Applied without the main side collecting: what the ring cannot take waits on the render side.
    rig.render(256);
    EXPECT_GT(rig.engine.samplerForTesting().overflowUsed(), 0);
    for (int round = 0; round < 4; ++round) {
        rig.engine.collectGarbage();
        rig.render(256);
    }
    rig.engine.collectGarbage();
    EXPECT_EQ(rig.engine.samplerForTesting().overflowUsed(), 0);
    for (size_t i = 0; i + 2 < buffers.size(); ++i) EXPECT_EQ(buffers[i]->retainCount(), 1) << i;
    EXPECT_EQ(rig.engine.samplerLoad(buffers.back(), 0), SamplerSend::sent);
}

TEST(SamplerInterface, EditsKeepLimitsAndEmptySlotsAreFound) {
    Rig rig;
    const auto one = flat(0.5f, 48000, rig.rate);  // one second
    EXPECT_EQ(rig.engine.samplerEdit(3, [](SamplerSlotInfo& i) { i.gainDB = -6; }), SamplerSend::ignored);
    EXPECT_FALSE(rig.engine.samplerSlot(3).loaded);
    ASSERT_EQ(rig.engine.samplerLoad(one, 3), SamplerSend::sent);
    EXPECT_EQ(rig.engine.samplerSlot(3).title, "flat");
    EXPECT_DOUBLE_EQ(rig.engine.samplerSlot(3).duration, 1.0);
    EXPECT_EQ(rig.engine.samplerEdit(3,
                                     [](SamplerSlotInfo& i) {
                                         i.gainDB = 40;
                                         i.bpm = 500;
                                         i.startSeconds = 9;
                                     }),
              SamplerSend::sent);
    const SamplerSlotInfo edited = rig.engine.samplerSlot(3);
    EXPECT_FLOAT_EQ(edited.gainDB, 12);
    EXPECT_DOUBLE_EQ(edited.bpm, 0);
    EXPECT_DOUBLE_EQ(edited.startSeconds, 1.0);
    rig.render(256);
    EXPECT_DOUBLE_EQ(rig.engine.samplerForTesting().slot(3).start, 48000 - 2);

    for (int s = 48; s < 64; ++s) ASSERT_EQ(rig.engine.samplerLoad(one, s), SamplerSend::sent);
    ASSERT_EQ(rig.engine.samplerLoad(one, 0), SamplerSend::sent);
    ASSERT_EQ(rig.engine.samplerLoad(one, 20), SamplerSend::sent);
    rig.render(256);
    struct Find {
        int bank;
        std::optional<int> slot, half;
    };
    for (const Find& f : {Find{3, 1, 8}, Find{1, 16, 24}, Find{0, 1, 8}, Find{9, 1, 8}}) {
        EXPECT_EQ(rig.engine.firstEmptySamplerSlot(f.bank), f.slot) << f.bank;
        EXPECT_EQ(rig.engine.firstEmptySamplerHalfBank(f.bank), f.half) << f.bank;
    }

    EXPECT_FALSE(rig.engine.loadedTrack(1));
    ASSERT_TRUE(rig.engine.load(one, 2));
    EXPECT_EQ(rig.engine.loadedTrack(2).get(), one.get());
    EXPECT_FALSE(rig.engine.loadedTrack(5));
    rig.engine.unload(2);
    EXPECT_FALSE(rig.engine.loadedTrack(2));
}

TEST(SequencePatternRender, KnownLengthsTitlesAndRefusals) {
    const auto sample = flat(0.5f, 200000, 48000);
    auto lookup = [&](int64_t) { return std::optional<PatternSlot>(PatternSlot{sample, 0, 0}); };
    SequencePattern p;
    p.hits = {{0, 0}};
    auto audio = p.render(48000, 64, lookup);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->left.size(), 96000u + 64);
    // A sample longer than the loop: it fades in over 32 frames, and its fade-out wraps onto
    // the loop's start, over its own fade-in.
    EXPECT_FLOAT_EQ(audio->left[50000], 0.5f);
    EXPECT_FLOAT_EQ(audio->left[95999], 0.5f);
    EXPECT_FLOAT_EQ(audio->left[0], 0.5f * (1.0f / 32 + 1.0f));
    EXPECT_FLOAT_EQ(audio->left[96000 + 10], 0.0f);

    p.index = 0;
    p.bpm = 128;
    EXPECT_EQ(p.title(), "PATTERN 1(128.00)");
    EXPECT_DOUBLE_EQ(p.seconds(), 4 * 60 / 128.0);

    struct Refused {
        double lengthBeats, bpm;
        bool hits;
    };
    for (const Refused& r : {Refused{65, 120, true}, Refused{4, 0, true}, Refused{4, 120, false},
                             Refused{4, NAN, true}, Refused{0, 120, true}, Refused{64, 6, true}}) {
        SequencePattern q;
        q.lengthBeats = r.lengthBeats;
        q.bpm = r.bpm;
        if (r.hits) q.hits = {{0, 0}};
        EXPECT_FALSE(q.render(48000, 0, lookup)) << r.lengthBeats << " " << r.bpm;
    }

    // Slot gains are held to −24 … +12 dB; muted positions and hits outside the loop add nothing.
    struct Gain {
        float db;
        double linear;
    };
    for (const Gain& g : {Gain{20, std::pow(10.0, 12.0 / 20)}, Gain{-40, std::pow(10.0, -24.0 / 20)}}) {
        SequencePattern q;
        q.hits = {{0, 1}, {4, 2}, {-1, 2}, {1, 3}};
        q.muteMask = 1 << 3;
        const auto a = q.render(48000, 0, [&](int64_t slot) {
            return slot == 1 ? std::optional<PatternSlot>(PatternSlot{sample, g.db, 0}) : lookup(slot);
        });
        ASSERT_TRUE(a);
        EXPECT_NEAR(a->left[1000], 0.5 * g.linear, 1e-6) << g.db;
        EXPECT_NEAR(a->left[30000], 0.5 * g.linear, 1e-6) << "position 3 is muted";
    }
}

TEST(SequencePatternRender, EachPatternClaimsAFolderOfItsOwn) {
    TempDir dir;
    std::tm local{};
    local.tm_year = 2025 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 3;
    local.tm_hour = 21;
    local.tm_min = 5;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    const auto at = std::chrono::system_clock::from_time_t(std::mktime(&local));
    SequencePattern p;
    p.bpm = 128;
    auto first = p.claimFile(dir.path / "Patterns", at);
    auto second = p.claimFile(dir.path / "Patterns", at);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, dir.path / "Patterns" / "2025-03-03 21.05.09" / "PATTERN 1(128.00).wav");
    EXPECT_EQ(*second, dir.path / "Patterns" / "2025-03-03 21.05.09 2" / "PATTERN 1(128.00).wav");

    // A folder that cannot be made is an error, not a path.
    std::ofstream(dir.path / "file") << "x";
    EXPECT_FALSE(p.claimFile(dir.path / "file" / "Patterns", at));

    EXPECT_FALSE(SequencePattern::afterLoad(1, 4, false));
    EXPECT_FALSE(SequencePattern::afterLoad(1, 0, true));
    EXPECT_TRUE(SequencePattern::afterLoad(1, 4, true));
}

// Pumps the engine offline while `job` runs on another thread, until it is done.
template <class Job>
auto pumpWhile(Rig& rig, Job job) {
    std::atomic<bool> done{false};
    decltype(job()) answer;
    std::thread t([&] {
        answer = job();
        done = true;
    });
    while (!done) rig.render(256);
    t.join();
    return answer;
}

TEST(SequenceExport, ARecordedTakeBecomesAWavEqualToItsDirectRender) {
    Rig rig;
    rig.engine.send(samplerCommand(K::quantize, false));
    const int64_t beat = 24000;  // 120 BPM at 48000 Hz
    ASSERT_EQ(rig.engine.samplerLoad(ping(1000, 30000, rig.rate), 40), SamplerSend::sent);
    for (int p = 0; p < 3; ++p) {
        SamplerSlotInfo info;
        info.gainDB = -3.0f * float(p);
        ASSERT_EQ(rig.engine.samplerLoad(ping(220.0 * (p + 1), 30000, rig.rate), 16 + p, info), SamplerSend::sent);
    }
    rig.engine.send(samplerCommand(K::seqRec));
    rig.render(256);

    // Hits of bank 1 at beats 0, 1, 2 and 3.5, pumped offline; a hit of another bank is played
    // but not recorded.
    const int hits[][2] = {{0, 16}, {1, 17}, {2, 18}, {3, 16}};
    int64_t now = 0;
    for (const auto& h : hits) {
        const int64_t at = h[0] == 3 ? int64_t(3.5 * double(beat)) : h[0] * beat;
        rig.render(int(at - now));
        now = at;
        rig.engine.send(samplerSlotCommand(K::play, h[1]));
        if (h[0] == 1) rig.engine.send(samplerSlotCommand(K::play, 40));
    }
    rig.render(2560);
    const SamplerState recording = rig.engine.samplerState();
    EXPECT_TRUE(recording.seqRecording);
    EXPECT_EQ(recording.seqCount, 4);
    EXPECT_EQ(recording.seqBank, 1);
    rig.engine.send(samplerCommand(K::seqSave));
    rig.render(256);
    const auto events = rig.engine.drainSamplerEvents();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], SamplerEvent::savedOne(0, 4, 1));

    const auto pattern = pumpWhile(rig, [&] { return rig.engine.exportSequence(2.0); });
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->bank, 1);
    EXPECT_DOUBLE_EQ(pattern->bpm, 120);
    ASSERT_EQ(pattern->hits.size(), 4u);
    const double beats[] = {0, 1, 2, 3.5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(pattern->hits[i].beat, beats[i], 1e-6) << i;  // offsets of at most one block's start
        EXPECT_EQ(pattern->hits[i].position, int64_t(hits[i][1] - 16)) << i;
    }

    TempDir dir;
    const auto file = pattern->claimFile(dir.path / "Patterns", std::chrono::system_clock::now());
    ASSERT_TRUE(file);
    const auto track = rig.engine.patternTrack(*pattern, *file);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->frames(), 4 * beat + 64);
    EXPECT_EQ(track->title(), pattern->title());
    ASSERT_TRUE(MixEngine::writeWAV(*track, *file));

    const auto back = TrackBuffer::load(*file, rig.rate);
    ASSERT_TRUE(back);
    ASSERT_EQ((*back)->frames(), track->frames());
    float loudest = 0;
    for (int64_t i = 0; i < track->frames(); ++i) {
        ASSERT_EQ((*back)->left()[i], track->left()[i]) << i;
        ASSERT_EQ((*back)->right()[i], track->right()[i]) << i;
        loudest = std::max(loudest, std::fabs(track->left()[i]));
    }
    EXPECT_GT(loudest, 0.3f);
}

TEST(SequenceExport, AnAnswerToATimedOutExportIsNeverTakenForTheNext) {
    Rig rig;
    rig.engine.send(samplerCommand(K::quantize, false));
    rig.engine.send(samplerSeqLoadCommand(0, 4, 0));
    rig.engine.send(samplerSeqLoadEventCommand(0, 0, 0));
    rig.engine.send(samplerSeqLoadEventCommand(0, 1, 5));
    rig.engine.send(samplerCommand(K::seqCall, false, 0));
    rig.render(256);

    // Nothing renders: the first export times out, its request still in the ring.
    EXPECT_FALSE(rig.engine.exportSequence(0.01));
    rig.engine.send(samplerSlotCommand(K::seqErase, 5));
    // The render side answers the late request just as the next export sends its own.
    std::atomic<bool> tapped{false};
    rig.engine.commandTap = [&](const EngineCommand& c) {
        if (c.kind != CommandKind::extras || c.p.nested.sub != uint8_t(ExtrasKind::exportSequence)) return;
        rig.render(256);
        tapped = true;
    };
    std::optional<SequencePattern> pattern;
    std::atomic<bool> done{false};
    std::thread t([&] {
        pattern = rig.engine.exportSequence(2.0);
        done = true;
    });
    while (!tapped) std::this_thread::yield();
    while (!done) rig.render(256);
    t.join();
    rig.engine.commandTap = nullptr;
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->hits.size(), 1u);  // the erase came before this export, not the stale copy
    EXPECT_EQ(pattern->hits[0].position, 0);
    EXPECT_EQ(rig.engine.sequenceExportSerial(), 2);
}

}  // namespace
}  // namespace sampler_engine_test
}  // namespace sorvane
