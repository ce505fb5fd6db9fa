// Track analysis on a generated five-minute track (44.1 kHz stereo: accented clicks at 128 BPM over
// a minor chord progression and a little noise). Each benchmark also reports its time as a ratio
// to decoding the same audio from an MP3 file ("per_decode"), the cost that every analysis pays
// before it starts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "analysis/beat_tracker.h"
#include "analysis/downbeat_detector.h"
#include "analysis/key_detector.h"
#include "analysis/loudness_r128.h"
#include "analysis/waveform.h"
#include "analysis/onset_curves.h"
#include "analysis/resampler.h"
#include "platform/audio_decoder.h"
#include "platform/audio_encoder.h"
#include "support/synth.h"

namespace {

using namespace sorvane;

constexpr double kSeconds = 300;
constexpr double kRate = 44100;

struct Material {
    test::Stereo stereo;
    std::vector<float> mix;  // 11025 Hz mono
    OnsetCurves curves;
    test::TempDir dir;
    std::filesystem::path mp3;
    double decodeSeconds = 0;  // one decode of the MP3 to 44.1 kHz stereo
};

Material& material() {
    static Material* m = [] {
        auto* mat = new Material;
        test::ClickOptions o;
        o.bpm = 128;
        o.seconds = kSeconds;
        o.rate = kRate;
        o.firstBeat = 0.31;
        o.accentEvery = 4;
        std::vector<float> mono = test::clickTrack(o);
        test::mixInto(mono, test::progression(9, true, kSeconds, kRate, 1.875), 0.5);
        test::mixInto(mono, test::whiteNoise(kSeconds, kRate, 0.02, 5));
        mat->stereo = test::toStereo(mono, kRate);
        mat->mix = Resampler::monoDownsampled(mat->stereo.left.data(), mat->stereo.right.data(),
                                              mat->stereo.frames(), kRate, 11025);
        mat->curves = OnsetCurves(mat->mix, 11025, 512, 32);
        mat->mp3 = mat->dir / "track.mp3";
        EncodeSettings s;
        s.format = AudioFileFormat::mp3;
        s.bitRate = 256000;
        if (!encodeAudioFile(mat->mp3, {mat->stereo.left, mat->stereo.right}, s)) {
            std::fprintf(stderr, "MP3 encoding unavailable; decode reference from WAV\n");
            mat->mp3 = mat->dir / "track.wav";
            test::writeWav(mat->mp3, mat->stereo);
        }
        DecodeOptions d;
        d.sampleRate = kRate;
        const auto start = std::chrono::steady_clock::now();
        auto decoded = decodeAudioFile(mat->mp3, d);
        mat->decodeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!decoded) std::fprintf(stderr, "decode failed: %s\n", decoded.error().description().c_str());
        return mat;
    }();
    return *m;
}

// Runs `work` per iteration and reports its mean time over the decode time.
template <class F>
void measured(benchmark::State& state, F&& work) {
    Material& m = material();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work(m);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (state.iterations() > 0 && m.decodeSeconds > 0) {
        state.counters["per_decode"] = total / double(state.iterations()) / m.decodeSeconds;
    }
}

void BM_DecodeMp3_5min(benchmark::State& state) {
    Material& m = material();
    DecodeOptions d;
    d.sampleRate = kRate;
    for (auto _ : state) {
        auto decoded = decodeAudioFile(m.mp3, d);
        benchmark::DoNotOptimize(decoded.ok());
    }
}
BENCHMARK(BM_DecodeMp3_5min)->Unit(benchmark::kMillisecond);

void BM_Resample_5min(benchmark::State& state) {
    measured(state, [](Material& m) {
        auto mix = Resampler::monoDownsampled(m.stereo.left.data(), m.stereo.right.data(), m.stereo.frames(), kRate, 11025);
        benchmark::DoNotOptimize(mix.data());
    });
}
BENCHMARK(BM_Resample_5min)->Unit(benchmark::kMillisecond);

void BM_OnsetCurves_5min(benchmark::State& state) {
    measured(state, [](Material& m) {
        OnsetCurves c(m.mix, 11025, 512, 32);
        benchmark::DoNotOptimize(c.full.data());
    });
}
BENCHMARK(BM_OnsetCurves_5min)->Unit(benchmark::kMillisecond);

void BM_BeatTracking_5min(benchmark::State& state) {
    const bool precise = state.range(0) != 0;
    measured(state, [precise](Material& m) {
        auto grid = BeatTracker::track(m.curves, precise);
        benchmark::DoNotOptimize(grid);
    });
    state.SetLabel(state.range(0) ? "high precision" : "normal");
}
BENCHMARK(BM_BeatTracking_5min)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Downbeat_5min(benchmark::State& state) {
    static const std::optional<BeatGrid> grid = BeatTracker::track(material().curves, false);
    measured(state, [](Material& m) {
        if (!grid) return;
        auto refined = DownbeatDetector::refine(*grid, m.mix, 11025, m.curves);
        benchmark::DoNotOptimize(refined);
    });
}
BENCHMARK(BM_Downbeat_5min)->Unit(benchmark::kMillisecond);

void BM_Key_5min(benchmark::State& state) {
    measured(state, [](Material& m) {
        auto chroma = KeyDetector::chroma(m.mix, 11025, 8192, 4096);
        if (chroma) benchmark::DoNotOptimize(KeyDetector::classify(*chroma));
    });
}
BENCHMARK(BM_Key_5min)->Unit(benchmark::kMillisecond);

void BM_Loudness_5min(benchmark::State& state) {
    measured(state, [](Material& m) {
        auto r = LoudnessR128::measure(m.stereo.left.data(), m.stereo.right.data(), m.stereo.frames(), kRate);
        benchmark::DoNotOptimize(r);
    });
}
BENCHMARK(BM_Loudness_5min)->Unit(benchmark::kMillisecond);

void BM_Waveform_5min(benchmark::State& state) {
    measured(state, [](Material& m) {
        auto w = Waveform::build(m.mix, 11025, 100);
        benchmark::DoNotOptimize(w.low.data());
    });
}
BENCHMARK(BM_Waveform_5min)->Unit(benchmark::kMillisecond);

}  // namespace
