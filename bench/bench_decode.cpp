// Decoding a five-minute stereo track (MP3 and FLAC) to float, against the ffmpeg command line
// doing the same work (`ffmpeg -v quiet -i FILE -f f32le -` into /dev/null). Compare
// BM_Decode/<format>/44100 with BM_FFmpegCli/<format>: the goal is within 1.2x.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_decoder.h"
#include "platform/audio_encoder.h"
#include "support/synth.h"

extern char** environ;

namespace {

using namespace sorvane;

struct Material {
    test::TempDir dir;
    std::filesystem::path mp3, flac;
    bool ok = false;

    Material() {
        const double rate = 44100, seconds = 300;
        auto left = test::progression(9, true, seconds, rate, 2.0);
        test::ClickOptions clicks;
        clicks.bpm = 124;
        clicks.seconds = seconds;
        clicks.clickHz = 0;  // noise bursts, like hats
        clicks.amplitude = 0.3;
        test::mixInto(left, test::clickTrack(clicks));
        auto right = left;
        test::mixInto(right, test::whiteNoise(seconds, rate, 0.05, 3));
        mp3 = dir / "five-minutes.mp3";
        flac = dir / "five-minutes.flac";
        EncodeSettings s;
        s.sampleRate = rate;
        s.format = AudioFileFormat::mp3;
        s.bitRate = 320000;
        auto a = encodeAudioFile(mp3, {left, right}, s);
        s.format = AudioFileFormat::flac;
        s.bits = 16;
        auto b = encodeAudioFile(flac, {left, right}, s);
        ok = a.ok() && b.ok();
        if (!a.ok()) std::fprintf(stderr, "%s\n", a.error().description().c_str());
        if (!b.ok()) std::fprintf(stderr, "%s\n", b.error().description().c_str());
    }
};

Material& material() {
    static Material m;  // once per run
    return m;
}

const std::filesystem::path& fileFor(int format) { return format == 0 ? material().mp3 : material().flac; }

void BM_Decode(benchmark::State& state) {
    const auto& path = fileFor(int(state.range(0)));
    if (!material().ok) {
        state.SkipWithError("test material could not be made");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        DecodeOptions o;
        o.sampleRate = double(state.range(1));
        o.channels = 2;
        auto r = decodeAudioFile(path, o);
        if (!r.ok()) {
            state.SkipWithError(r.error().description().c_str());
            return;
        }
        frames = r->frames;
        benchmark::DoNotOptimize(r->channels[0].data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetLabel(state.range(0) == 0 ? "mp3" : "flac");
}
BENCHMARK(BM_Decode)
    ->ArgNames({"format", "rate"})
    ->Args({0, 44100})
    ->Args({1, 44100})
    ->Args({0, 48000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FFmpegCli(benchmark::State& state) {
    const auto& path = fileFor(int(state.range(0)));
    if (!material().ok) {
        state.SkipWithError("test material could not be made");
        return;
    }
    std::vector<std::string> args = {"ffmpeg", "-v", "quiet", "-i", path.string(), "-f", "f32le", "-"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            state.SkipWithError("cannot start ffmpeg");
            return;
        }
        int status = 0;
        pid_t waited;
        do {
            waited = waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 300 * 44100);
    state.SetLabel(state.range(0) == 0 ? "mp3" : "flac");
}
BENCHMARK(BM_FFmpegCli)->ArgName("format")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
