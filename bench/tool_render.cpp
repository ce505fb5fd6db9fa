// sorvane-render FILE OUT.wav [--seconds S] [--rate R] [--start T] [--tempo PERCENT] [--keylock]
// Plays FILE on deck 1 of a four-deck engine driven by the null device faster than real time,
// with the mixer at its defaults and the channel fader and crossfader open, and writes the master
// bus to OUT.wav as 32-bit float. --tempo moves the deck's tempo by PERCENT (-100 ... 100);
// --keylock keeps the pitch while it does.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "audio/output/device_output.h"
#include "audio/engine/mix_engine.h"
#include "audio/deck/track_buffer.h"
#include "platform/audio_backend.h"
#include "support/synth.h"

using namespace sorvane;

namespace {
bool parseNumber(std::string_view text, double& out) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);
}
int usage() {
    std::fprintf(stderr,
                 "usage: sorvane-render FILE OUT.wav [--seconds S] [--rate R] [--start T] [--tempo PERCENT] "
                 "[--keylock]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string file = argv[1], outPath = argv[2];
    double seconds = 10, rate = 44100, start = 0, tempoPercent = 0;
    bool keyLock = false;
    for (int i = 3; i < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--keylock") {
            keyLock = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) return usage();
        double* target = flag == "--seconds" ? &seconds
                         : flag == "--rate"  ? &rate
                         : flag == "--start" ? &start
                         : flag == "--tempo" ? &tempoPercent
                                             : nullptr;
        if (!target || !parseNumber(argv[i + 1], *target)) return usage();
    }
    if (!(seconds > 0) || !(rate >= 8000 && rate <= 384000) || start < 0 || std::fabs(tempoPercent) > 100)
        return usage();

    auto engine = std::make_shared<MixEngine>(rate, 4);
    auto loaded = TrackBuffer::load(file, rate);
    if (!loaded) {
        std::fprintf(stderr, "sorvane-render: %s\n", loaded.error().description().c_str());
        return 1;
    }
    NullAudioBackend device(NullAudioBackend::Clock::manual, 2);
    device.setNominalRate(NullAudioBackend::deviceId, rate);
    auto info = DeviceOutput::defaultOutputDevice(device);
    if (!info) {
        std::fprintf(stderr, "sorvane-render: no null device\n");
        return 1;
    }
    constexpr uint32_t period = 512;
    auto output = DeviceOutput::create(device, *info, engine, period);
    if (!output) {
        std::fprintf(stderr, "sorvane-render: %s\n", output.error().description().c_str());
        return 1;
    }
    (*output)->setRouting(OutputRouting::standard(info->outputChannels));
    if (auto started = (*output)->start(); !started) {
        std::fprintf(stderr, "sorvane-render: %s\n", started.error().description().c_str());
        return 1;
    }

    test::Stereo master;
    master.sampleRate = rate;
    bool capturing = false;
    device.setSink([&](const float* const* ch, int count, int frames) {
        if (!capturing || count < 2) return;
        master.left.insert(master.left.end(), ch[0], ch[0] + frames);
        master.right.insert(master.right.end(), ch[1], ch[1] + frames);
    });

    // Load as the application does, open the channel and put the crossfader on deck 1's side.
    engine->load(loaded.value(), 1);
    engine->send(EngineCommand::crossfader(0));
    engine->send(EngineCommand::deckFloat(CommandKind::fader, 1, 1));
    engine->send(EngineCommand::deckDouble(CommandKind::seek, 1, start));
    if (tempoPercent != 0) {
        // The narrowest slider range that holds the change, then the slider position within it.
        double range = 1.0;
        for (double r : {0.06, 0.10, 0.16})
            if (std::fabs(tempoPercent) / 100 <= r) {
                range = r;
                break;
            }
        engine->send(EngineCommand::deckFloat(CommandKind::tempoRangeKeepingPosition, 1, float(range)));
        engine->send(EngineCommand::deckFloat(CommandKind::tempo, 1, float(tempoPercent / 100 / range)));
    }
    if (keyLock) engine->send(EngineCommand::deckBool(CommandKind::keyLock, 1, true));
    // Let the smoothed crossfader settle before the deck starts.
    device.pump(int64_t(rate / 2) / period * period);
    engine->collectGarbage();
    engine->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    capturing = true;
    const int64_t frames = int64_t(std::llround(seconds * rate));
    device.pump(frames);
    (*output)->stop();
    master.left.resize(size_t(frames));
    master.right.resize(size_t(frames));

    const auto snap = engine->snapshot(1);
    if (snap.refusalSerial > 0) {
        std::fprintf(stderr, "sorvane-render: deck 1 refused (%s)\n", refusalNoticeKey(snap.refusal));
        return 1;
    }
    test::writeWav(outPath, master, 32);
    return 0;
}
