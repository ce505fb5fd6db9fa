#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <unistd.h>

#include "midi/controller_input_switch.h"
#include "midi/controller_session.h"
#include "midi/midi_hub.h"
#include "midi/midi_out_paced_sender.h"
#include "platform/json.h"
#include "platform/log.h"

using namespace sorvane;

namespace sorvane {
namespace midi_hub_test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Received {
    std::vector<MIDIEvent> events;
    std::vector<std::pair<std::string, Bytes>> sysEx;
};

std::unique_ptr<MIDIHub> hubOn(MemoryMidiBackend& backend, Received& r) {
    auto made = MIDIHub::make(
        backend, [&r](const MIDIEvent& e) { r.events.push_back(e); },
        [&r](const std::string& s, const Bytes& b) { r.sysEx.emplace_back(s, b); });
    EXPECT_TRUE(made.ok());
    return made ? std::move(made.value()) : nullptr;
}

// Parses pieces of one stream; returns the channel messages (three bytes each) and SysEx.
std::pair<std::vector<Bytes>, std::vector<Bytes>> parse(const std::vector<Bytes>& pieces) {
    MidiParser p;
    std::vector<Bytes> messages, sysEx;
    for (const auto& piece : pieces) {
        size_t at = 0;
        while (at < piece.size() || at == 0) {
            MidiParser::Chunk chunk;
            at += p.feed(piece.data() + at, piece.size() - at, chunk);
            for (size_t i = 0; i < chunk.count; ++i)
                messages.emplace_back(chunk.messages[i].begin(), chunk.messages[i].end());
            for (auto& s : chunk.sysEx) sysEx.push_back(std::move(s));
            if (piece.empty()) break;
        }
    }
    return {messages, sysEx};
}

class Sink : public MidiEventSink {
public:
    void handle(const MIDIEvent& e) override { seen.push_back(e.source); }
    std::vector<std::string> seen;
};

MIDIEvent from(const char* source) {
    auto e = MIDIEvent::make(source, Bytes{0x90, 1, 127});
    return *e;
}

}  // namespace

TEST(MidiParser, SplitsRunningStatusAndSysExAcrossPiecesAndLeavesSystemTrafficOut) {
    // Note on, then two more under running status, a clock byte in the middle of one, and a
    // SysEx split over two pieces with a clock byte inside it; a program change of two bytes.
    const auto [messages, sysEx] = parse({{0x90, 0x0B, 0x7F, 0x0C, 0xF8, 0x40, 0x0D, 0x00, 0xF0, 0x00, 0x40},
                                          {0xF8, 0x05, 0xF7, 0xC2, 0x07, 0xF2, 0x01, 0x02, 0x22}});
    const std::vector<Bytes> want = {{0x90, 0x0B, 0x7F}, {0x90, 0x0C, 0x40}, {0x90, 0x0D, 0x00}, {0xC2, 0x07, 0x00}};
    EXPECT_EQ(messages, want);  // the song position (F2) and its data break running status
    EXPECT_EQ(sysEx, (std::vector<Bytes>{{0xF0, 0x00, 0x40, 0x05, 0xF7}}));

    // Stray data bytes, a SysEx cut short by a status byte, and a new start discarding an
    // unfinished message.
    const auto [m2, s2] = parse({{0x12, 0x34, 0xF0, 0x01, 0x02, 0x80, 0x3C, 0x00, 0xF0, 0x09, 0xF0, 0x01, 0xF7}});
    EXPECT_EQ(m2, (std::vector<Bytes>{{0x80, 0x3C, 0x00}}));
    EXPECT_EQ(s2, (std::vector<Bytes>{{0xF0, 0x01, 0xF7}}));
}

TEST(MidiEvent, DecodesEachKindWithChannelsCountedFromOne) {
    using K = MIDIEvent::Kind;
    struct Case {
        Bytes bytes;
        K kind;
        int channel, number, value;
    } cases[] = {
        {{0x90, 0x3C, 0x00}, K::noteOff, 1, 0x3C, 0},  // velocity 0 is a release
        {{0x80, 0x3C, 0x40}, K::noteOff, 1, 0x3C, 64}, // release velocity kept
        {{0x93, 61, 127}, K::noteOn, 4, 61, 127},
        {{0xB5, 7, 100}, K::controlChange, 6, 7, 100},
        {{0xCF, 0x05, 0x33}, K::programChange, 16, 5, 0},
        {{0xE3, 0x00, 0x40}, K::pitchBend, 4, 0, 8192},
        {{0xD1, 33}, K::aftertouch, 2, 33, 0},
        {{0xA0, 60, 90}, K::aftertouch, 1, 60, 90},
        {{0xF2, 1, 2}, K::other, 3, 1, 2},
    };
    for (const auto& c : cases) {
        auto e = MIDIEvent::make("X", c.bytes, 7);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind, c.kind) << int(c.bytes[0]);
        EXPECT_EQ(e->channel, c.channel) << int(c.bytes[0]);
        EXPECT_EQ(e->number, c.number) << int(c.bytes[0]);
        EXPECT_EQ(e->value, c.value) << int(c.bytes[0]);
        EXPECT_EQ(e->raw, c.bytes);
    }
    EXPECT_FALSE(MIDIEvent::make("X", Bytes{0x40, 0, 0}));
    EXPECT_FALSE(MIDIEvent::make("X", Bytes{}));

    // The JSON form, in declaration order; every key is required.
    const MIDIEvent e = *MIDIEvent::make("KDC", Bytes{0xB0, 1, 2}, 99);
    auto text = writeJson(e.toJson());
    ASSERT_TRUE(text);
    EXPECT_EQ(text.value(),
              R"({"source":"KDC","kind":"controlChange","channel":1,"number":1,"value":2,"raw":[176,1,2],"hostTime":99})");
    auto back = MIDIEvent::fromJson(parseJson(text.value()).value());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), e);
    for (const char* bad : {R"({"source":"K","kind":"noteOn","channel":1,"number":1,"value":2,"raw":[144]})",
                            R"({"source":"K","kind":"tap","channel":1,"number":1,"value":2,"raw":[],"hostTime":1})",
                            R"({"source":"K","kind":"noteOn","channel":1,"number":1,"value":2,"raw":[300],"hostTime":1})"})
        EXPECT_FALSE(MIDIEvent::fromJson(parseJson(bad).value())) << bad;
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

    // A program change arrives padded to three bytes; real time gives nothing; SysEx goes apart.
    backend.inject(a, {0xCF, 0x05, 0xF8, 0xFA, 0x90, 0x0B, 0x7F, 0xF0, 0x7E, 0xF7});
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].source, "KDC-FLX MIDI 1");
    EXPECT_EQ(r.events[0].raw, (Bytes{0xCF, 0x05, 0x00}));
    EXPECT_EQ(r.events[1].kind, MIDIEvent::Kind::noteOn);
    EXPECT_EQ(r.sysEx, (std::vector<std::pair<std::string, Bytes>>{{"KDC-FLX MIDI 1", {0xF0, 0x7E, 0xF7}}}));

    // Unplugged and plugged in again (a new id): connected anew and reported as newly connected.
    backend.removeEndpoint(a);
    EXPECT_EQ(hub->forgetVanishedSources(), std::vector<std::string>{"KDC-FLX MIDI 1"});
    EXPECT_TRUE(hub->connectAllSources().value().empty());
    EXPECT_FALSE(MIDIHub::sourcePresent(backend, "KDC-FLX MIDI 1"));
    const int32_t again = backend.addSource("KDC-FLX MIDI 1");
    backend.addSource("Keys");
    EXPECT_EQ(hub->connectAllSources().value(), (std::vector<std::string>{"KDC-FLX MIDI 1", "Keys"}));
    EXPECT_EQ(hub->connectedSourceNames(), (std::vector<std::string>{"KDC-FLX MIDI 1", "Keys"}));
    backend.inject(again, {0xB0, 0x13, 0x40});
    EXPECT_EQ(r.events.size(), 3u);
}

TEST(MidiHub, SysExWholeFromPiecesAndTooLongOnesDroppedAndLogged) {
    MemoryMidiBackend backend;
    const int32_t a = backend.addSource("U");
    Received r;
    auto hub = hubOn(backend, r);
    ASSERT_TRUE(hub->connectAllSources());
    backend.inject(a, {0xF0, 1, 2, 3, 0xF7});  // three data bytes in one piece
    backend.inject(a, {0xF0, 1, 2, 3, 4, 5});  // fourteen in three pieces
    backend.inject(a, {6, 7, 8, 9, 10});
    backend.inject(a, {11, 12, 13, 14, 0xF7});
    backend.inject(a, {5, 6, 0xF7});  // a continuation without a start: dropped
    ASSERT_EQ(r.sysEx.size(), 2u);
    EXPECT_EQ(r.sysEx[0].second, (Bytes{0xF0, 1, 2, 3, 0xF7}));
    EXPECT_EQ(r.sysEx[1].second, (Bytes{0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xF7}));

    // A message past the cap is dropped whole, logged once, and the next one arrives.
    std::vector<std::string> logged;
    log::setSinkForTesting(
        [](log::Level, std::string_view, std::string_view message, void* c) {
            static_cast<std::vector<std::string>*>(c)->emplace_back(message);
        },
        &logged);
    Bytes huge(MidiParser::maxSysEx + 10, 0x11);
    huge.front() = 0xF0;
    huge.back() = 0xF7;
    backend.inject(a, huge);
    backend.inject(a, {0xF0, 9, 0xF7});
    log::setSinkForTesting(nullptr, nullptr);
    ASSERT_EQ(r.sysEx.size(), 3u);
    EXPECT_EQ(r.sysEx[2].second, (Bytes{0xF0, 9, 0xF7}));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("too long"), std::string::npos);
}

TEST(MidiHub, SendsToEveryDestinationOfANameAndSeesNewOnes) {
    MemoryMidiBackend backend;
    Received r;
    auto hub = hubOn(backend, r);
    EXPECT_TRUE(hub->send({0x90, 1, 2}, "Nobody").ok());  // nobody bears the name: nothing, no error
    backend.addDestination("U");
    ASSERT_TRUE(hub->send({0x90, 1, 2}, "U").ok());
    backend.addDestination("U");  // a second port of that name, after the look-up was kept
    ASSERT_TRUE(hub->send({0x90, 1, 3}, "U").ok());
    EXPECT_EQ(backend.sent("U"), (std::vector<Bytes>{{0x90, 1, 2}, {0x90, 1, 3}, {0x90, 1, 3}}));

}

// A device whose buffer takes 256 bytes at most.
class SmallBufferBackend final : public MidiBackend {
public:
    struct Client final : MidiClient {
        Status<MidiError> connectSource(int32_t) override { return Ok{}; }
        void disconnectSource(int32_t) override {}
        Status<MidiError> send(int32_t, const std::vector<uint8_t>& bytes) override {
            if (bytes.size() > 256) return fail(MidiError{MidiError::Kind::sendFailed, "too long"});
            return Ok{};
        }
    };
    std::vector<MidiEndpoint> endpoints() override { return {{"U", "", 1, false}}; }
    Result<std::unique_ptr<MidiClient>, MidiError> createClient(const std::string&, MidiReceive) override {
        return std::unique_ptr<MidiClient>(std::make_unique<Client>());
    }
    uint64_t endpointsGeneration() override { return 1; }
};

TEST(MidiHub, AMessageTheDeviceRefusesIsAFailedSend) {
    SmallBufferBackend backend;
    auto hub = MIDIHub::make(backend, {}, {});
    ASSERT_TRUE(hub);
    Bytes sysEx(300, 0x11);
    sysEx.front() = 0xF0;
    sysEx.back() = 0xF7;
    auto refused = hub.value()->send(sysEx, "U");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, MidiError::Kind::sendFailed);
    EXPECT_TRUE(hub.value()->send({0x90, 1, 2}, "U").ok());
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

TEST(ControllerInputSwitch, PassesTheUnitCountsOthersAndReportsEachSourceOnceARun) {
    ControllerInputSwitch sw;
    auto sink = std::make_shared<Sink>();
    sw.setRouter(sink);
    // No endpoint: everything is counted, nothing reported.
    for (int i = 0; i < 5; ++i) sw.handle(from("Keyboard"));
    auto idle = sw.takeIgnored();
    EXPECT_EQ(idle.count, 5);
    EXPECT_TRUE(idle.newSources.empty());

    int claimed = 0;
    sw.setController("FLX MIDI 1", [&](const std::string& s) {
        ++claimed;
        return s.rfind("FLX", 0) == 0;
    });
    for (const char* s : {"FLX MIDI 1", "FLX MIDI 2", "Synth", "Synth", "Synth", "FLX MIDI 2"}) sw.handle(from(s));
    EXPECT_EQ(sink->seen, (std::vector<std::string>{"FLX MIDI 1", "FLX MIDI 2", "FLX MIDI 2"}));
    EXPECT_EQ(claimed, 2);  // once per source; never for the endpoint itself
    auto ignored = sw.takeIgnored();
    EXPECT_EQ(ignored.count, 3);
    EXPECT_EQ(ignored.newSources, std::vector<std::string>{"Synth"});
    sw.handle(from("Synth"));
    sw.handle(from("Synth"));
    EXPECT_EQ(sw.takeIgnored().count, 2);

    // Another controller: Synth is decided again but not reported again.
    sw.setController("Other", {});
    sw.handle(from("Synth"));
    EXPECT_TRUE(sw.takeIgnored().newSources.empty());

    // MIDI learn takes accepted events; foreign ones reach neither receiver.
    std::vector<std::string> learnt;
    sw.setLearn([&](const MIDIEvent& e) { learnt.push_back(e.source); });
    sink->seen.clear();
    sw.handle(from("Other"));
    sw.handle(from("Synth"));
    EXPECT_EQ(learnt, std::vector<std::string>{"Other"});
    EXPECT_TRUE(sink->seen.empty());
    sw.setLearn({});
    sw.handle(from("Other"));
    EXPECT_EQ(sink->seen, std::vector<std::string>{"Other"});
}

TEST(MidiOutQueue, KeepsTheNewestPerAddressBehindEqualOrHigherPriorities) {
    struct Case {
        const char* what;
        std::vector<std::pair<Bytes, int64_t>> in;
        std::vector<Bytes> out;
    } cases[] = {
        {"a newer state replaces a waiting one", {{{0x90, 1, 0x7F}, 0}, {{0x90, 1, 0}, 0}}, {{0x90, 1, 0}}},
        {"note-off is another address", {{{0x90, 1, 0x7F}, 0}, {{0x80, 1, 0}, 0}}, {{0x90, 1, 0x7F}, {0x80, 1, 0}}},
        {"the newer goes behind its equals",
         {{{0xB0, 0x10, 5}, 0}, {{0xB0, 0x11, 5}, 0}, {{0xB0, 0x10, 6}, 0}},
         {{0xB0, 0x11, 5}, {0xB0, 0x10, 6}}},
        {"higher priorities first", {{{0x90, 1, 1}, 0}, {{0x90, 2, 1}, 5}, {{0x90, 3, 1}, 0}},
         {{0x90, 2, 1}, {0x90, 1, 1}, {0x90, 3, 1}}},
        {"identical SysEx coalesce, others stay",
         {{{0xF0, 1, 0xF7}, 0}, {{0xF0, 1, 0xF7}, 0}, {{0xF0, 2, 0xF7}, 0}},
         {{0xF0, 1, 0xF7}, {0xF0, 2, 0xF7}}},
        {"short messages only when identical", {{{0xF8}, 0}, {{0xFA}, 0}, {{0xF8}, 0}}, {{0xFA}, {0xF8}}},
    };
    for (const auto& c : cases) {
        MidiOutQueue q;
        for (const auto& [bytes, priority] : c.in) q.enqueue(bytes, priority);
        std::vector<Bytes> got;
        while (auto e = q.pass()) got.push_back(e->bytes);
        EXPECT_EQ(got, c.out) << c.what;
    }
}

TEST(MidiOutPacedSender, SendsOneAtATimeAndStopsAfterTheEndEntry) {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<Bytes> sent;
    std::atomic<bool> hold{true}, taken{false};
    MidiOutPacedSender sender(1, [&](const Bytes& m) {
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
    sender.enqueue({0x90, 9, 0}, MidiOutQueue::endPriority);  // the last one out
    sender.enqueue({0x90, 3, 127}, 0);                         // behind it: dropped
    hold = false;
    {
        std::unique_lock g(lock);
        ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(5), [&] { return sent.size() >= 2; }));
    }
    sender.enqueue({0x90, 4, 127}, 0);  // the sender has ended: ignored
    sender.stop();
    EXPECT_EQ(sent, (std::vector<Bytes>{{0x90, 1, 127}, {0x90, 9, 0}}));
    EXPECT_EQ(sender.waiting(), 0u);
}

TEST(ControllerSession, GreetsInOrderKeepsAliveAndSignsOff) {
    ControllerHandshake h;
    h.connect = Bytes{0x9F, 0x70, 0x00};
    h.versionRequest = Bytes{0xF0, 0, 0x40, 5, 0, 0, 4, 5, 0, 0x70, 1, 0xF7};
    h.keepAlive = Bytes{0xF0, 0x50, 0xF7};
    h.keepAliveEnd = Bytes{0xF0, 9, 0xF7};
    h.keepAliveIntervalMs = 5;  // raised to 20 ms
    std::mutex lock;
    std::vector<Bytes> sent;
    ControllerSession s(h, [&](const Bytes& m) {
        std::lock_guard g(lock);
        sent.push_back(m);
    });
    s.start();
    s.start();  // again: one timer, the greeting twice
    EXPECT_TRUE(s.isRunning());
    {
        std::lock_guard g(lock);
        EXPECT_EQ(std::vector<Bytes>(sent.begin(), sent.begin() + 4),
                  (std::vector<Bytes>{*h.connect, *h.versionRequest, *h.connect, *h.versionRequest}));
    }
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard g(lock);
            if (sent.size() >= 6) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    s.stop();
    EXPECT_FALSE(s.isRunning());
    size_t stopped = 0;
    {
        std::lock_guard g(lock);
        ASSERT_GE(sent.size(), 7u);
        EXPECT_EQ(sent[4], *h.keepAlive);
        EXPECT_EQ(sent.back(), *h.keepAliveEnd);
        stopped = sent.size();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    std::lock_guard g(lock);
    EXPECT_EQ(sent.size(), stopped);  // no keep-alive after the sign-off
}

TEST(ControllerSession, RecognisesRepliesByTheRequestsFirstTenBytes) {
    ControllerHandshake h;
    h.versionRequest = Bytes{0xF0, 0, 0x40, 5, 0, 0, 4, 5, 0, 0x70, 1, 0xF7};
    h.serialRequest = Bytes{0xF0, 0, 0x40, 5, 0, 0, 4, 5, 0, 0x51, 0, 0xF7};
    ControllerSession s(h, [](const Bytes&) {});
    auto reply = [](const Bytes& request, uint8_t at10, size_t size) {
        Bytes r(request.begin(), request.begin() + 10);
        r.push_back(at10);
        for (size_t i = 11; i + 1 < size; ++i) r.push_back(uint8_t(0x30 + i));
        r.push_back(0xF7);
        return r;
    };
    EXPECT_FALSE(s.receive(reply(*h.versionRequest, 0x41, 21)));  // not 0x42 after the ten bytes
    EXPECT_FALSE(s.receive(reply(*h.versionRequest, 0x42, 20)));  // too short
    const Bytes version = reply(*h.versionRequest, 0x42, 21);
    ASSERT_TRUE(s.receive(version));
    EXPECT_EQ(s.version(), Bytes(version.begin() + 9, version.begin() + 20));
    const Bytes serial = reply(*h.serialRequest, 0x42, 22);
    ASSERT_TRUE(s.receive(serial));
    EXPECT_EQ(s.serialNumber(), Bytes(serial.begin() + 9, serial.begin() + 21));  // up to the F7
    s.start();  // a new start forgets both
    EXPECT_FALSE(s.version());
    EXPECT_FALSE(s.serialNumber());

    // A session with only a sign-off sends it on stop, even never started.
    ControllerHandshake end;
    end.keepAliveEnd = Bytes{0xF0, 0x50, 0, 0xF7};
    std::vector<Bytes> sent;
    ControllerSession quiet(end, [&](const Bytes& m) { sent.push_back(m); });
    quiet.stop();
    EXPECT_EQ(sent, std::vector<Bytes>{*end.keepAliveEnd});
}

TEST(ControllerHandshake, JsonNeedsTheIntervalAndBytesInRange) {
    auto only = ControllerHandshake::fromJson(parseJson(R"({"keepAliveIntervalMs": 200})").value());
    ASSERT_TRUE(only);
    EXPECT_EQ(only.value(), ControllerHandshake{});
    EXPECT_EQ(writeJson(only.value().toJson()).value(), R"({"keepAliveIntervalMs":200})");
    auto full = ControllerHandshake::fromJson(
        parseJson(R"({"keepAlive": [240, 1, 247], "dump": null, "keepAliveIntervalMs": 50})").value());
    ASSERT_TRUE(full);
    EXPECT_EQ(full.value().keepAlive, (Bytes{240, 1, 247}));
    EXPECT_FALSE(full.value().dump);
    for (const char* bad : {R"({"keepAlive": [240]})", R"({"keepAlive": [256], "keepAliveIntervalMs": 1})",
                            R"({"keepAliveIntervalMs": "200"})"})
        EXPECT_FALSE(ControllerHandshake::fromJson(parseJson(bad).value())) << bad;
}

}  // namespace midi_hub_test
}  // namespace sorvane
