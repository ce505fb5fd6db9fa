// The full track analysis against real time, beside the decode of the same track: a generated
// five-minute track (44.1 kHz stereo: kick and hats at 124 BPM, a minor progression and a sung
// voice in every other minute), encoded to MP3 once. "x_realtime" is track seconds per second of
// work on one core; the analysis (decode excluded) is meant to run at least 100 times real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "analysis/phrase_analyzer.h"
#include "analysis/resampler.h"
#include "analysis/track_analyzer.h"
#include "analysis/vocal_level_detector.h"
#include "platform/audio_decoder.h"
#include "platform/audio_encoder.h"
#include "support/synth.h"
#include "support/voice_synth.h"

namespace {

using namespace sorvane;

constexpr double kSeconds = 300;
constexpr double kRate = 44100;

struct Track {
    test::Stereo stereo;
    std::vector<float> mix;
    test::TempDir dir;
    std::filesystem::path mp3;
};

Track& track() {
    static Track* t = [] {
        auto* m = new Track;
        test::ClickOptions kick;
        kick.bpm = 124;
        kick.seconds = kSeconds;
        kick.rate = kRate;
        kick.firstBeat = 0.2;
        kick.clickHz = 60;
        kick.clickSeconds = 0.1;
        std::vector<float> mono = test::clickTrack(kick);
        test::ClickOptions hats = kick;
        hats.firstBeat += 60 / 124.0 / 2;
        hats.clickHz = 0;
        hats.clickSeconds = 0.015;
        hats.amplitude = 0.12;
        test::mixInto(mono, test::clickTrack(hats));
        test::mixInto(mono, test::progression(9, true, kSeconds, kRate, 4 * 60 / 124.0), 0.4);
        for (int minute = 1; minute < 5; minute += 2)
            test::mixInto(mono, test::sungVoice(60, kRate, uint32_t(minute)), 1.0, size_t(minute * 60 * kRate));
        m->stereo = test::toStereo(mono, kRate);
        m->mix = Resampler::monoDownsampled(m->stereo.left.data(), m->stereo.right.data(), m->stereo.frames(),
                                            kRate, 11025);
        m->mp3 = m->dir / "track.mp3";
        EncodeSettings s;
        s.format = AudioFileFormat::mp3;
        s.bitRate = 256000;
        if (!encodeAudioFile(m->mp3, {m->stereo.left, m->stereo.right}, s)) {
            m->mp3 = m->dir / "track.wav";
            test::writeWav(m->mp3, m->stereo);
        }
        return m;
    }();
    return *t;
}

void realtime(benchmark::State& state) {
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TrackDecode_5min(benchmark::State& state) {
    Track& t = track();
    DecodeOptions d;
    d.sampleRate = kRate;
    for (auto _ : state) {
        auto decoded = decodeAudioFile(t.mp3, d);
        benchmark::DoNotOptimize(decoded.ok());
    }
    realtime(state);
}
BENCHMARK(BM_TrackDecode_5min)->Unit(benchmark::kMillisecond);

void BM_TrackAnalysis_5min(benchmark::State& state) {
    Track& t = track();
    const bool vocal = state.range(0) != 0;
    for (auto _ : state) {
        auto a = TrackAnalyzer::analyze(t.stereo.left.data(), t.stereo.right.data(), t.stereo.frames(), kRate, vocal);
        benchmark::DoNotOptimize(a.bpm);
    }
    realtime(state);
    state.SetLabel(vocal ? "with vocal levels" : "without vocal levels");
}
BENCHMARK(BM_TrackAnalysis_5min)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_VocalLevels_5min(benchmark::State& state) {
    Track& t = track();
    for (auto _ : state) {
        auto levels = VocalLevelDetector::detect(t.mix, 11025);
        benchmark::DoNotOptimize(levels.levels.data());
    }
    realtime(state);
}
BENCHMARK(BM_VocalLevels_5min)->Unit(benchmark::kMillisecond);

void BM_Phrases_5min(benchmark::State& state) {
    Track& t = track();
    const GridState grid(124, 0.2, 0.2);
    for (auto _ : state) {
        auto phrases = PhraseAnalyzer::analyze(t.mix, 11025, grid, {});
        benchmark::DoNotOptimize(phrases.data());
    }
    realtime(state);
}
BENCHMARK(BM_Phrases_5min)->Unit(benchmark::kMillisecond);

}  // namespace
