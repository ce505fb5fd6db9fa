// One deck's 256-frame render with its stems mixing (a part turned down) and one part split off
// to the effect send, read directly and through the key-lock stretcher. "rt%" is the call's
// share of the real time its 256 frames last; four decks cost about four times as much.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "audio/deck/deck_voice.h"
#include "audio/deck/stem_set.h"
#include "support/synth.h"

namespace {

using namespace sorvane;

void BM_DeckStemsSplit256(benchmark::State& state) {
    const double rate = 44100;
    const bool keyLock = (state.range(0) & 1) != 0;
    const bool stems = (state.range(0) & 2) == 0;  // 2, 3: the same deck without stems or send
    auto chord = test::chord({50, 57, 62, 66}, 20.0, rate);
    auto vocal = test::sine(440, 20.0, rate, 0.2);
    auto track = TrackBuffer::copy("chord", "chord.wav", rate, chord.data(), chord.data(), int64_t(chord.size()));
    auto set = makeRef<StemSet>(track);
    set->write(StemKind::vocal, 0, vocal.data(), vocal.data(), int64_t(vocal.size()));
    for (int64_t c = 0; c < set->chunkCount(); ++c) set->markReady(c);

    DeckVoice v(rate, EngineTuning{});
    v.attach(track.get());
    if (stems) v.attachStems(set.get());
    v.stems.apply(DeckStems::Control::level, stemDrums, false, 0.5f);
    v.keyLock = keyLock;
    v.tempo = 0.5;
    v.cfxKnob = 0.2;
    v.setPlaying(true);
    const int frames = 256;
    std::vector<float> l(frames), r(frames), fl(frames), fr(frames);
    int64_t calls = 0;
    double seconds = 0;
    for (auto _ : state) {
        if (v.position > double(v.frames) - 4 * rate) v.position = rate;
        const auto t0 = std::chrono::steady_clock::now();
        const bool split = v.render(frames, l.data(), r.data(), nullptr, fl.data(), fr.data(), 1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(split);
        benchmark::DoNotOptimize(l[0]);
        ++calls;
    }
    v.detachStems();
    v.detach();
    if (calls > 0) state.counters["rt%"] = 100.0 * seconds / (double(calls) * frames / rate);
}
BENCHMARK(BM_DeckStemsSplit256)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
