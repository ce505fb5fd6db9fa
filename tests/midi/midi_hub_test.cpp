#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <unistd.h>

#include "midi/controller_input_switch.h"
#include "midi/controller_session.h"
#include "midi/midi_hub.h"
#include "midi/midi_out_paced_sender.h"

using namespace sorvane;

namespace midi_hub_test {
namespace {

struct Received {
    std::vector<MIDIEvent> events;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sysEx;
};

std::unique_ptr<MIDIHub> hubOn(MemoryMidiBackend& backend, Received& r) {
    auto made = MIDIHub::make(
        backend, [&r](const MIDIEvent& e) { r.events.push_back(e); },
        [&r](const std::string& s, const std::vector<uint8_t>& b) { r.sysEx.emplace_back(s, b); });
    EXPECT_TRUE(made.ok());
    return made ? std::move(made.value()) : nullptr;
}

class Sink : public MidiEventSink {
public:
    void handle(const MIDIEvent& e) override { seen.push_back(e.source); }
    std::vector<std::string> seen;
};

}  // namespace

TEST(MidiParser, SplitsRunningStatusRealTimeAndSysExAcrossPieces) {
    MidiParser p;
    MidiParser::Output out;
    // Note on, then two more under running status, a clock byte in the middle of one, and a
    // SysEx split over two pieces with a clock byte inside it.
    const std::vector<uint8_t> a = {0x90, 0x0B, 0x7F, 0x0C, 0xF8, 0x40, 0x0D, 0x00, 0xF0, 0x00, 0x40};
    const std::vector<uint8_t> b = {0xF8, 0x05, 0xF7, 0xC2, 0x07, 0xB1};
    p.feed(a.data(), a.size(), out);
    p.feed(b.data(), b.size(), out);
    const std::vector<std::vector<uint8_t>> want = {
        {0x90, 0x0B, 0x7F}, {0xF8}, {0x90, 0x0C, 0x40}, {0x90, 0x0D, 0x00}, {0xF8}, {0xC2, 0x07}};
    EXPECT_EQ(out.messages, want);
    ASSERT_EQ(out.sysEx.size(), 1u);
    EXPECT_EQ(out.sysEx[0], (std::vector<uint8_t>{0xF0, 0x00, 0x40, 0x05, 0xF7}));

    // Stray data bytes without a status, and a SysEx cut short by a status byte, are dropped.
    MidiParser q;
    MidiParser::Output o2;
    const std::vector<uint8_t> c = {0x12, 0x34, 0xF0, 0x01, 0x02, 0x80, 0x3C, 0x00};
    q.feed(c.data(), c.size(), o2);
    EXPECT_EQ(o2.messages, (std::vector<std::vector<uint8_t>>{{0x80, 0x3C, 0x00}}));
    EXPECT_TRUE(o2.sysEx.empty());
}

TEST(MidiParser, DecodesEachKindOfChannelMessage) {
    struct Case {
        std::vector<uint8_t> bytes;
        MIDIEvent::Kind kind;
        int channel, number, value;
    };
    const Case cases[] = {
        {{0x80, 60, 10}, MIDIEvent::Kind::noteOff, 0, 60, 10},
        {{0x93, 61, 127}, MIDIEvent::Kind::noteOn, 3, 61, 127},
        {{0xB5, 7, 100}, MIDIEvent::Kind::controlChange, 5, 7, 100},
        {{0xCF, 9}, MIDIEvent::Kind::programChange, 15, 0, 9},
        {{0xE0, 0x00, 0x40}, MIDIEvent::Kind::pitchBend, 0, 0, 8192},
        {{0xD1, 33}, MIDIEvent::Kind::channelPressure, 1, 0, 33},
    };
    for (const auto& c : cases) {
        const MIDIEvent e = decodeMidiMessage(c.bytes, "X", 1);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.channel, c.channel);
        EXPECT_EQ(e.number, c.number);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.raw, c.bytes);
    }
}

TEST(MidiHub, ConnectsSourcesOnceForgetsVanishedOnesAndDeliversByName) {
    MemoryMidiBackend backend;
    const int32_t a = backend.addSource("KDC-FLX MIDI 1");
    backend.addDestination("KDC-FLX MIDI 1");
    Received r;
    auto hub = hubOn(backend, r);
    auto first = hub->connectAllSources();
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value(), std::vector<std::string>{"KDC-FLX MIDI 1"});
    EXPECT_TRUE(hub->connectAllSources().value().empty());

    backend.inject(a, {0x90, 0x0B, 0x7F, 0xF0, 0x7E, 0xF7});
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].source, "KDC-FLX MIDI 1");
    ASSERT_EQ(r.sysEx.size(), 1u);
    EXPECT_EQ(r.sysEx[0].first, "KDC-FLX MIDI 1");

    // Unplugged and plugged in again (a new id): connected anew and reported as newly connected.
    backend.removeEndpoint(a);
    EXPECT_TRUE(hub->connectAllSources().value().empty());
    EXPECT_FALSE(MIDIHub::sourcePresent(backend, "KDC-FLX MIDI 1"));
    const int32_t again = backend.addSource("KDC-FLX MIDI 1");
    EXPECT_EQ(hub->connectAllSources().value(), std::vector<std::string>{"KDC-FLX MIDI 1"});
    backend.inject(again, {0xB0, 0x13, 0x40});
    EXPECT_EQ(r.events.size(), 2u);

    ASSERT_TRUE(hub->send({0x90, 0x0B, 0x7F}, "KDC-FLX MIDI 1").ok());
    EXPECT_EQ(backend.sent("KDC-FLX MIDI 1").size(), 1u);
    EXPECT_FALSE(hub->send({0x90, 0x0B, 0x7F}, "Nobody").ok());
}

TEST(MidiHub, FailsOnlyWhenNothingConnectsAndTheServerGoneIsTyped) {
    MemoryMidiBackend backend;
    backend.addSource("A");
    backend.setConnectFails(true);
    Received r;
    auto hub = hubOn(backend, r);
    auto result = hub->connectAllSources();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, MidiError::Kind::connectFailed);

    backend.setServerUp(false);
    EXPECT_FALSE(MIDIHub::serverReachable(backend));
    auto none = MIDIHub::make(backend, {}, {});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, MidiError::Kind::serverUnreachable);
}

TEST(MidiHub, AlsaWithoutASequencerListsNothingAndMakesNoClient) {
    // Containers and build servers have no /dev/snd/seq: that is the MIDI-server-gone path.
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "a sequencer is present";
    auto backend = makeAlsaMidiBackend();
    EXPECT_TRUE(backend->endpoints().empty());
    EXPECT_FALSE(MIDIHub::serverReachable(*backend));
    EXPECT_FALSE(MIDIHub::make(*backend, {}, {}).ok());
}

TEST(ControllerInputSwitch, PassesTheControllerAndItsUnitAndCountsOthersOncePerSource) {
    ControllerInputSwitch sw;
    auto sink = std::make_shared<Sink>();
    sw.setRouter(sink);
    sw.setController("FLX MIDI 1", [](const std::string& s) { return s.rfind("FLX", 0) == 0; });
    for (const char* s : {"FLX MIDI 1", "FLX MIDI 2", "Keys", "Keys", "Pads"}) {
        MIDIEvent e;
        e.source = s;
        e.kind = MIDIEvent::Kind::noteOn;
        sw.handle(e);
    }
    EXPECT_EQ(sink->seen, (std::vector<std::string>{"FLX MIDI 1", "FLX MIDI 2"}));
    auto ignored = sw.takeIgnored();
    EXPECT_EQ(ignored.count, 3);
    EXPECT_EQ(ignored.newSources, (std::vector<std::string>{"Keys", "Pads"}));
    EXPECT_EQ(sw.takeIgnored().count, 0);
}

TEST(MidiOutPacedSender, CoalescesPerAddressAndSendsHigherPrioritiesFirst) {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::vector<uint8_t>> sent;
    std::atomic<bool> hold{true}, taken{false};
    MidiOutPacedSender sender(1, [&](const std::vector<uint8_t>& m) {
        taken = true;
        while (hold) std::this_thread::yield();  // the first send waits so the queue fills behind it
        std::lock_guard g(lock);
        sent.push_back(m);
        cv.notify_all();
    });
    sender.start();
    sender.enqueue({0x90, 1, 127}, 0);  // taken at once, held
    while (!taken) std::this_thread::yield();
    sender.enqueue({0x90, 2, 127}, 0);
    sender.enqueue({0x80, 2, 0}, 0);    // same address as note-on 2: replaces it
    sender.enqueue({0x90, 3, 127}, 5);  // higher priority: goes before 2
    hold = false;
    std::unique_lock g(lock);
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(5), [&] { return sent.size() >= 3; }));
    EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{{0x90, 1, 127}, {0x90, 3, 127}, {0x80, 2, 0}}));
    g.unlock();
    sender.stop();
    sender.enqueue({0x90, 4, 127}, 0);  // after stop: dropped
    EXPECT_EQ(MidiOutPacedSender::priority({0xF0, 1, 0xF7}, {{0xF001, 9}}), 0);
    EXPECT_EQ(MidiOutPacedSender::priority({0x81, 7, 0}, {{0x9107, 4}}), 4);
}

TEST(ControllerSession, SendsTheHandshakeInOrderRecognisesRepliesAndEndsTheKeepAlive) {
    ControllerHandshake h;
    h.connect = {0xF0, 1, 0xF7};
    h.versionRequest = {0xF0, 3, 0xF7};
    h.versionReply = {0xF0, 0x40};
    h.keepAliveEnd = {0xF0, 9, 0xF7};
    std::vector<std::vector<uint8_t>> sent;
    ControllerSession s(h, [&](const std::vector<uint8_t>& m) { sent.push_back(m); });
    s.start();
    EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{*h.connect, *h.versionRequest}));
    EXPECT_TRUE(s.receive({0xF0, 0x40, 1, 0xF7}));
    EXPECT_FALSE(s.receive({0xF0, 0x41, 0xF7}));
    EXPECT_TRUE(s.version());
    s.stop();
    EXPECT_EQ(sent.back(), *h.keepAliveEnd);
}

}  // namespace midi_hub_test
