// The application model: a deck load from the request to the engine holding the decoded track with
// its grid (the analysis cached), as a ratio to decoding the same five-minute MP3 alone
// ("ratio_to_decode"); and one refresh tick with four playing decks.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "bench_app.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "analysis/analysis_cache.h"
#include "audio/engine/mix_engine.h"
#include "bench_model_seams.h"
#include "model/app/app_model.h"
#include "platform/audio_encoder.h"
#include "platform/paths.h"
#include "support/synth.h"

namespace {

using namespace sorvane;
using Clock = std::chrono::steady_clock;

void ensureApplication() {
    bench::ensureGuiApplication();
}

// The real engine, noting when a deck receives its grid: the last of the set-up a track needs
// to play in time.
class TimedEngine : public MixEnginePort {
public:
    explicit TimedEngine(double rate) : MixEnginePort(std::make_shared<MixEngine>(rate, 4)) {}
    bool send(const EngineCommand& c) override {
        if (c.kind == CommandKind::setGrid) {
            gridAt.store(Clock::now().time_since_epoch().count());
            gridSeen.store(true);
            // Wakes the main thread, which waits for events rather than spinning.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        }
        return MixEnginePort::send(c);
    }
    std::atomic<bool> gridSeen{false};
    std::atomic<Clock::rep> gridAt{0};
};

struct LoadMaterial {
    test::TempDir home;
    std::filesystem::path mp3;
};

LoadMaterial& loadMaterial() {
    static LoadMaterial* m = [] {
        auto* mat = new LoadMaterial;
        paths::setHomeForTesting(mat->home.path());
        constexpr double seconds = 300, rate = 44100;
        test::ClickOptions o;
        o.bpm = 124;
        o.seconds = seconds;
        o.firstBeat = 0.2;
        o.accentEvery = 4;
        std::vector<float> mono = test::clickTrack(o);
        test::mixInto(mono, test::progression(2, false, seconds, rate, 1.94), 0.5);
        const test::Stereo stereo = test::toStereo(mono, rate);
        mat->mp3 = mat->home / "track.mp3";
        EncodeSettings s;
        s.format = AudioFileFormat::mp3;
        s.bitRate = 256000;
        if (!encodeAudioFile(mat->mp3, {stereo.left, stereo.right}, s)) {
            std::fprintf(stderr, "MP3 encoding unavailable; loading a WAV file instead\n");
            mat->mp3 = mat->home / "track.wav";
            test::writeWav(mat->mp3, stereo);
        }
        // The analysis is cached, phrases and loudness included, so the load derives nothing.
        TrackAnalysis a = TrackAnalysis::make(seconds, 124, 0.2, 0.2, MusicalKey(2, false), -10);
        a.lufs = -11;
        a.samplePeak = 0.9;
        a.phrases = std::vector<Phrase>{};
        a.phraseGrid = a.grid();
        (void)AnalysisCache(AnalysisCache::defaultDirectory()).store(a, mat->mp3);
        return mat;
    }();
    return *m;
}

void BM_LoadToPlayable5minMp3(benchmark::State& state) {
    ensureApplication();
    LoadMaterial& mat = loadMaterial();
    paths::setHomeForTesting(mat.home.path());
    bench::QuietModelSeams quiet;
    TimedEngine* engine = nullptr;
    AppModel::Seams seams = quiet.seams();
    seams.makeEngine = [&engine](double rate, const EngineTuning&) {
        auto e = std::make_shared<TimedEngine>(rate);
        engine = e.get();
        return e;
    };
    AppModel model(seams);
    LibraryTrack track;
    track.url = mat.mp3;
    PoolExecutor referencePool(1);
    double loads = 0, decodes = 0;
    for (auto _ : state) {
        // Each round starts from an empty deck, and the decode alone is timed beside it, so
        // both see the same machine.
        {
            // On a pool thread of its own, as the load's decode runs.
            double seconds = 0;
            referencePool.post([&] {
                const auto start = Clock::now();
                auto decoded = TrackBuffer::load(mat.mp3, model.engine().sampleRate());
                benchmark::DoNotOptimize(decoded);
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
            });
            referencePool.waitForDone();
            decodes += seconds;
        }
        engine->gridSeen.store(false);
        const auto start = Clock::now();
        model.load(track, 1);
        while (!engine->gridSeen.load()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double s = std::chrono::duration<double>(Clock::duration(engine->gridAt.load()) - start.time_since_epoch()).count();
        state.SetIterationTime(s);
        loads += s;
        // The rest of the pipeline finishes outside the measurement (cue saving is armed last),
        // then the deck is emptied and its buffer freed.
        while (!model.cueSaveArmed(1)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        model.unload(1);
        quiet.null.pump(4096);
        model.refresh();
    }
    state.counters["ratio_to_decode"] = decodes > 0 ? loads / decodes : 0;
    state.counters["decode_ms"] = decodes / double(std::max<int64_t>(state.iterations(), 1)) * 1000;
}
BENCHMARK(BM_LoadToPlayable5minMp3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_RefreshTickFourDecks(benchmark::State& state) {
    ensureApplication();
    LoadMaterial& mat = loadMaterial();
    paths::setHomeForTesting(mat.home.path());
    bench::QuietModelSeams quiet;
    AppModel::Seams seams = quiet.seams();
    AppModel model(seams);
    const auto tone = test::toStereo(test::sine(440, 120, 44100, 0.3), 44100);
    for (int d = 1; d <= 4; ++d) {
        auto buffer = TrackBuffer::copy("tone", mat.home / ("tone" + std::to_string(d) + ".wav"), 44100,
                                        tone.left.data(), tone.right.data(), int64_t(tone.frames()));
        model.engine().load(buffer, d);
        model.engine().send(EngineCommand::setGrid(d, 120 + d, 0.1, 0.1));
        model.engine().send(EngineCommand::deckOnly(CommandKind::playPause, d));
        model.engine().send(EngineCommand::deckDouble(CommandKind::beatLoop, d, 32));  // plays on for the whole run
        model.engine().send(EngineCommand::deckDouble(CommandKind::placeMemoryCue, d, 10));
        model.engine().send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, d, 0, 5));
    }
    quiet.null.pump(4096);
    for (auto _ : state) {
        state.PauseTiming();
        quiet.null.pump(1470);  // a thirtieth of a second of playback: every deck moves
        state.ResumeTiming();
        model.refresh();
    }
    state.counters["playing_decks"] = 0;
    for (int d = 1; d <= 4; ++d) state.counters["playing_decks"] += model.decks()[size_t(d - 1)].snapshot->playing ? 1 : 0;
}
BENCHMARK(BM_RefreshTickFourDecks)->Unit(benchmark::kMicrosecond);

}  // namespace
