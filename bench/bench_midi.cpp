// Receiving one jog message from the controller and routing it to the engine: the backend's
// receive call through the hub's decoding, the input switch and the router's jog scaling down to
// the engine command. The goal is under 2 µs, with no allocation on the way (`allocations` is the
// count per message; any other value than 0 fails the benchmark).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "control/router/control_router.h"
#include "midi/controller_input_switch.h"
#include "midi/midi_hub.h"

namespace bench_midi {

thread_local bool counting = false;
thread_local size_t allocations = 0;

}  // namespace bench_midi

// Counts the allocations the measured thread makes while counting is on.
void* operator new(std::size_t size) {
    if (bench_midi::counting) ++bench_midi::allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace bench_midi {

using namespace sorvane;

// A backend whose one source delivers straight into the hub, as the sequencer's reader does.
class DirectBackend final : public MidiBackend {
public:
    struct Client final : MidiClient {
        Status<MidiError> connectSource(int32_t) override { return Ok{}; }
        void disconnectSource(int32_t) override {}
        Status<MidiError> send(int32_t, const std::vector<uint8_t>&) override { return Ok{}; }
    };
    std::vector<MidiEndpoint> endpoints() override { return {{"HALVORN DJ KDC-FLX4 MIDI 1", "", 7, true}}; }
    Result<std::unique_ptr<MidiClient>, MidiError> createClient(const std::string&, MidiReceive r) override {
        receive = std::move(r);
        return std::unique_ptr<MidiClient>(std::make_unique<Client>());
    }
    uint64_t endpointsGeneration() override { return 1; }
    MidiReceive receive;
};

void BM_MidiReceiveJog(benchmark::State& state) {
    ControllerProfile profile;
    profile.name = "KDC-FLX4";
    for (int deck = 1; deck <= 2; ++deck) {
        ControlBinding jog;
        jog.control = "JogScratch";
        jog.kind = ControlKind::jogRotate;
        jog.deck = deck;
        jog.status = uint8_t(0xB0 + deck - 1);
        jog.data1 = 0x22;
        profile.inputs.push_back(jog);
    }
    int64_t ticks = 0;
    auto router = std::make_shared<ControlRouter>(profile,
                                                  RouterEngine{[&](const EngineCommand& c) {
                                                                   ticks += c.p.deckInt.value;
                                                                   return true;
                                                               },
                                                               [](int) { return DeckSnapshot{}; }},
                                                  [](ControlRouter::AppAction) {});
    router->setJogRotationSpeed(2);  // 45 rpm: the scaler carries leftovers
    ControllerInputSwitch input;
    input.setRouter(router);
    input.setController("HALVORN DJ KDC-FLX4 MIDI 1", {});
    DirectBackend backend;
    auto hub = MIDIHub::make(backend, [&](const MIDIEvent& e) { input.handle(e); }, {});
    if (!hub || !hub.value()->connectAllSources()) {
        state.SkipWithError("no hub");
        return;
    }
    const uint8_t message[3] = {0xB0, 0x22, 0x42};
    backend.receive(7, message, 3);  // the first message decides the source
    allocations = 0;
    counting = true;
    for (auto _ : state) backend.receive(7, message, 3);
    counting = false;
    benchmark::DoNotOptimize(ticks);
    state.counters["allocations"] = double(allocations) / double(state.iterations());
    if (allocations != 0) state.SkipWithError("receiving a jog message allocated");
}
BENCHMARK(BM_MidiReceiveJog);

// The router alone, as the MIDI thread calls it about a thousand times a second while a jog
// turns: a touched platter on a profile of a few hundred bindings, counting usage and the last
// control. The goal is under 2 µs per message with no allocation.
void BM_RouterHandleJog(benchmark::State& state) {
    ControllerProfile profile;
    profile.name = "KDC-FLX10";
    for (int deck = 1; deck <= 4; ++deck) {
        const uint8_t cc = uint8_t(0xB0 + deck - 1), note = uint8_t(0x90 + deck - 1);
        for (uint8_t n = 0; n < 64; ++n) {
            ControlBinding b;
            b.control = "PAD" + std::to_string(n % 16 + 1);
            b.action = b.control + "_HotCue";
            b.kind = ControlKind::pad;
            b.deck = deck;
            b.status = note;
            b.data1 = uint8_t(0x40 + n);
            profile.inputs.push_back(b);
        }
        ControlBinding touch;
        touch.control = "JogTouch";
        touch.kind = ControlKind::jogTouch;
        touch.deck = deck;
        touch.status = note;
        touch.data1 = 0x36;
        profile.inputs.push_back(touch);
        ControlBinding jog;
        jog.control = "JogScratch";
        jog.kind = ControlKind::jogRotate;
        jog.deck = deck;
        jog.status = cc;
        jog.data1 = 0x22;
        profile.inputs.push_back(jog);
    }
    int64_t ticks = 0;
    ControlRouter router(profile,
                         RouterEngine{[&](const EngineCommand& c) {
                                          ticks += c.p.deckInt.value;
                                          return true;
                                      },
                                      [](int) { return DeckSnapshot{}; }},
                         [](ControlRouter::AppAction) {});
    router.setJogRotationSpeed(2);
    auto touch = MIDIEvent::make("KDC-FLX10", std::vector<uint8_t>{0x90, 0x36, 0x7F});
    auto turn = MIDIEvent::make("KDC-FLX10", std::vector<uint8_t>{0xB0, 0x22, 0x42});
    if (!touch || !turn) {
        state.SkipWithError("no event");
        return;
    }
    router.handle(*touch);
    router.handle(*turn);  // the first turn makes the usage entry and the remainders
    allocations = 0;
    counting = true;
    for (auto _ : state) router.handle(*turn);
    counting = false;
    benchmark::DoNotOptimize(ticks);
    state.counters["allocations"] = double(allocations) / double(state.iterations());
    if (allocations != 0) state.SkipWithError("routing a jog message allocated");
}
BENCHMARK(BM_RouterHandleJog);

}  // namespace bench_midi
