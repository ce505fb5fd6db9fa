// sorvane-render FILE OUT.wav [--seconds S] [--rate R] [--start T] [--tempo PERCENT] [--keylock]
//                [--mic MICFILE] [--with FILE2] [--sync] [--only DECK] [--fx NAME [--fx-level L]]
// sorvane-render --fx-list
// Plays FILE on deck 1 of a four-deck engine driven by the null device faster than real time,
// with the mixer at its defaults and the channel fader and crossfader open, and writes the master
// bus to OUT.wav as 32-bit float. --tempo moves the deck's tempo by PERCENT (-100 ... 100);
// --keylock keeps the pitch while it does. --mic plays through the test device instead, whose
// input hears MICFILE's mono mix on input 1: the microphone channel (on, level 1, flat EQ, low
// cut off) mixes it into the master, where it arrives two periods (1024 frames) late. --with plays
// FILE2 on deck 2 at the same time with the crossfader centred; both decks get the beat grid of
// their analysis. --sync makes deck 1 the master and syncs deck 2 to it; --only DECK lets only that
// deck's channel reach the master. --fx runs deck 1's beat effect unit from the start at one beat
// with wet/dry L (default 1); it also takes a pad effect ("PAD BEAT ECHO", "PAD COLOR SPACE",
// "PAD SCENE SLIP LOOP", "PAD RELEASE V.BRAKE": the catalogue entry held on deck 1 from the
// start, its value scaled by L), a colour effect ("COLOR DUB ECHO": deck 1's colour knob turned
// right by L) or a merge effect ("MERGE SNARE RISER": the type's preset built on deck 1 with the
// knob turned right by L and released at two thirds of the render); for these an L of 0 leaves the
// effect off. Pad and merge effects give deck 1 the grid of its analysis. --fx-list prints every
// name, one a line: the beat effects first.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/track_analyzer.h"
#include "audio/output/device_output.h"
#include "audio/engine/mix_engine.h"
#include "audio/deck/track_buffer.h"
#include "audio/input/mic_channel.h"
#include "audio/input/mic_input.h"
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
                 "[--keylock] [--mic MICFILE] [--with FILE2] [--sync] [--only DECK] [--fx NAME [--fx-level L]]\n"
                 "       sorvane-render --fx-list\n");
    return 2;
}
}  // namespace

// An effect the render can run: a beat effect, a pad catalogue entry, a colour effect or a merge
// effect type.
struct FxChoice {
    enum class Kind { beat, pad, colour, merge };
    Kind kind;
    int index;
    std::string name;
};

std::vector<FxChoice> fxChoices() {
    std::vector<FxChoice> out;
    for (BeatEffect e : beatFxList()) out.push_back({FxChoice::Kind::beat, int(e), beatEffectName(e)});
    static const char* const groups[] = {"BEAT", "COLOR", "SCENE", "RELEASE"};
    for (const PadFxChoice& c : PadFxChoice::catalog())
        if (c.available())
            out.push_back({FxChoice::Kind::pad, c.type, std::string("PAD ") + groups[int(c.group)] + " " + c.name});
    for (int e = 0; e < kColorEffectCount; ++e)
        out.push_back({FxChoice::Kind::colour, e, std::string("COLOR ") + colorEffectName(ColorEffect(e))});
    for (int t = 0; t < 8; ++t)
        out.push_back({FxChoice::Kind::merge, t, std::string("MERGE ") + MergeFx::name(MergeFxType(t))});
    return out;
}

// An effect by its name, upper or lower case.
std::optional<FxChoice> effectNamed(std::string_view name) {
    for (const FxChoice& c : fxChoices()) {
        const std::string_view n = c.name;
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return a == std::toupper((unsigned char)b); }))
            return c;
    }
    return std::nullopt;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--fx-list") {
        for (const FxChoice& c : fxChoices()) std::printf("%s\n", c.name.c_str());
        return 0;
    }
    if (argc < 3) return usage();
    const std::string file = argv[1], outPath = argv[2];
    double seconds = 10, rate = 44100, start = 0, tempoPercent = 0;
    bool keyLock = false, sync = false;
    std::string micFile, second;
    double only = 0;
    std::optional<FxChoice> effect;
    double fxLevel = 1;
    bool levelGiven = false;
    for (int i = 3; i < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--mic") {
            if (i + 1 >= argc) return usage();
            micFile = argv[i + 1];
            continue;
        }
        if (flag == "--fx") {
            if (i + 1 >= argc || !(effect = effectNamed(argv[i + 1]))) {
                std::fprintf(stderr, "sorvane-render: no effect named \"%s\" (see --fx-list)\n",
                             i + 1 < argc ? argv[i + 1] : "");
                return 2;
            }
            continue;
        }
        if (flag == "--fx-level") {
            if (i + 1 >= argc || !parseNumber(argv[i + 1], fxLevel) || fxLevel < 0 || fxLevel > 1) return usage();
            levelGiven = true;
            continue;
        }
        if (flag == "--keylock" || flag == "--sync") {
            (flag == "--sync" ? sync : keyLock) = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) return usage();
        if (flag == "--with") {
            second = argv[i + 1];
            continue;
        }
        if (flag == "--only") {
            if (!parseNumber(argv[i + 1], only) || (only != 1 && only != 2)) return usage();
            continue;
        }
        double* target = flag == "--seconds" ? &seconds
                         : flag == "--rate"  ? &rate
                         : flag == "--start" ? &start
                         : flag == "--tempo" ? &tempoPercent
                                             : nullptr;
        if (!target || !parseNumber(argv[i + 1], *target)) return usage();
    }
    if (!(seconds > 0) || !(rate >= 8000 && rate <= 384000) || start < 0 || std::fabs(tempoPercent) > 100)
        return usage();
    if ((sync || only == 2) && second.empty()) return usage();
    if (levelGiven && !effect) return usage();

    auto engine = std::make_shared<MixEngine>(rate, 4, EngineTuning(), true);
    auto loaded = TrackBuffer::load(file, rate);
    if (!loaded) {
        std::fprintf(stderr, "sorvane-render: %s\n", loaded.error().description().c_str());
        return 1;
    }
    std::vector<float> mic;
    if (!micFile.empty()) {
        auto decoded = TrackBuffer::decodeMono(micFile, rate);
        if (!decoded) {
            std::fprintf(stderr, "sorvane-render: %s\n", decoded.error().description().c_str());
            return 1;
        }
        mic = std::move(decoded.value());
    }

    Ref<TrackBuffer> secondTrack;
    if (!second.empty()) {
        auto loadedSecond = TrackBuffer::load(second, rate);
        if (!loadedSecond) {
            std::fprintf(stderr, "sorvane-render: %s\n", loadedSecond.error().description().c_str());
            return 1;
        }
        secondTrack = loadedSecond.value();
    }

    constexpr uint32_t period = 512;
    test::Stereo master;
    master.sampleRate = rate;
    bool capturing = false;
    auto capture = [&](const float* l, const float* r, int frames) {
        if (!capturing) return;
        master.left.insert(master.left.end(), l, l + frames);
        master.right.insert(master.right.end(), r, r + frames);
    };

    // The null device, or with a microphone the test device, whose input hears MICFILE.
    NullAudioBackend nullDevice(NullAudioBackend::Clock::manual, 2);
    TestAudioBackend testDevice;
    AudioBackend* backend = &nullDevice;
    if (!micFile.empty()) {
        AudioDeviceDescription d;
        d.key = "render";
        d.name = "Render device";
        d.outputChannels = 2;
        d.inputChannels = 1;
        d.nominalRate = rate;
        testDevice.addDevice(d);
        backend = &testDevice;
    }
    backend->setNominalRate(micFile.empty() ? NullAudioBackend::deviceId : testDevice.outputDevices().front().id, rate);
    auto info = DeviceOutput::defaultOutputDevice(*backend);
    if (!info) {
        std::fprintf(stderr, "sorvane-render: no output device\n");
        return 1;
    }
    auto output = DeviceOutput::create(*backend, *info, engine, period);
    if (!output) {
        std::fprintf(stderr, "sorvane-render: %s\n", output.error().description().c_str());
        return 1;
    }
    (*output)->setRouting(OutputRouting::standard(info->outputChannels));
    if (auto started = (*output)->start(); !started) {
        std::fprintf(stderr, "sorvane-render: %s\n", started.error().description().c_str());
        return 1;
    }
    nullDevice.setSink([&](const float* const* ch, int count, int frames) {
        if (count >= 2) capture(ch[0], ch[1], frames);
    });
    auto pump = [&](int64_t frames) {
        if (micFile.empty()) {
            nullDevice.pump(frames);
            return;
        }
        for (int64_t done = 0; done < frames; done += period) {
            const int n = int(std::min<int64_t>(period, frames - done));
            const size_t before = testDevice.captured[0].size();
            testDevice.pump(n);
            capture(testDevice.captured[0].data() + before, testDevice.captured[1].data() + before, n);
        }
    };

    std::unique_ptr<MicInput> micInput;
    if (!micFile.empty()) {
        const auto devices = MicInput::inputDevices(testDevice);
        auto made = MicInput::create(testDevice, devices.front(), engine->micRing(), rate, 1, std::nullopt);
        if (!made) {
            std::fprintf(stderr, "sorvane-render: %s\n", made.error().description().c_str());
            return 1;
        }
        micInput = std::move(made.value());
        if (auto s = micInput->start(); !s) {
            std::fprintf(stderr, "sorvane-render: %s\n", s.error().description().c_str());
            return 1;
        }
        engine->send(MicControl::of(MicControlKind::lowCut, false).command());
        engine->send(MicControl::of(MicControlKind::on, true).command());
    }

    // Load as the application does, open the channel and put the crossfader on deck 1's side.
    engine->load(loaded.value(), 1);
    engine->send(EngineCommand::crossfader(secondTrack ? 0.5f : 0.0f));
    engine->send(EngineCommand::deckFloat(CommandKind::fader, 1, 1));
    engine->send(EngineCommand::deckDouble(CommandKind::seek, 1, start));
    // Each deck gets the grid of its analysis, as a load from the library does.
    const auto grid = [&](const TrackBuffer& t, int deck) {
        const auto a = TrackAnalyzer::analyze(t.left(), t.right(), size_t(t.frames()), rate, false);
        if (!a.bpm || !a.firstBeat) {
            std::fprintf(stderr, "sorvane-render: deck %d has no beat grid\n", deck);
            return;
        }
        std::fprintf(stderr, "sorvane-render: deck %d grid %.2f BPM, first beat %.4f s\n", deck, *a.bpm,
                     *a.firstBeat);
        engine->send(EngineCommand::setGrid(deck, *a.bpm, *a.firstBeat, a.firstDownbeat.value_or(*a.firstBeat)));
    };
    if (secondTrack) {
        engine->load(secondTrack, 2);
        grid(*loaded.value(), 1);
        grid(*secondTrack, 2);
        engine->send(EngineCommand::deckFloat(CommandKind::fader, 2, 1));
        if (sync) {
            engine->send(EngineCommand::deckOnly(CommandKind::setMaster, 1));
            engine->send(EngineCommand::deckBool(CommandKind::setSync, 2, true));
        }
        if (only != 0) engine->send(EngineCommand::mute(only == 1 ? 2 : 1, true));
    }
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
    using FxKind = FxChoice::Kind;
    const bool otherFx = effect && effect->kind != FxKind::beat;
    if (effect && effect->kind == FxKind::beat) {
        // Deck 1's row: the effect at one beat, wet/dry as asked, on from the start.
        engine->send(EngineCommand::fx(1, FxControl::target(1)));
        engine->send(EngineCommand::fx(1, FxControl::select(effect->index)));
        engine->send(EngineCommand::fx(1, FxControl::beat(5)));
        engine->send(EngineCommand::fx(1, FxControl::depth(float(fxLevel))));
    }
    if (otherFx && (effect->kind == FxKind::pad || effect->kind == FxKind::merge) && !secondTrack)
        grid(*loaded.value(), 1);
    if (otherFx && fxLevel > 0) {
        const float L = float(fxLevel);
        switch (effect->kind) {
        case FxKind::pad: {
            PadFxPreset p = *PadFxChoice::catalog()[size_t(effect->index)].fresh();
            if (p.kind == PadFxPreset::Kind::beat || p.kind == PadFxPreset::Kind::color) p.value *= L;
            p.level *= L;
            engine->send(EngineCommand::padFxPreset(0, p));
            break;
        }
        case FxKind::colour:
            engine->send(EngineCommand::globalInt(CommandKind::colorFXType, effect->index));
            engine->send(EngineCommand::deckFloat(CommandKind::colorFX, 1, 0.5f + 0.5f * L));
            break;
        case FxKind::merge:
            engine->send(EngineCommand::mergeSettings(true, false));
            engine->send(EngineCommand::mergePreset(0, MergeFxPreset::defaultPreset(MergeFxType(effect->index))));
            break;
        case FxKind::beat: break;
        }
    }
    // Let the smoothed crossfader (and the microphone's switch) settle before the deck starts.
    pump(int64_t(rate / 2) / period * period);
    engine->collectGarbage();
    engine->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    if (effect && effect->kind == FxKind::beat) engine->send(EngineCommand::fx(1, FxControl::setOn(true)));
    if (otherFx && fxLevel > 0 && effect->kind == FxKind::merge) {
        engine->send(EngineCommand::merge(1, MergeFxControl::on(true)));
        engine->send(EngineCommand::merge(1, MergeFxControl::knobAt(0.5f + 0.5f * float(fxLevel))));
    }
    if (!micFile.empty()) {
        // The microphone hears MICFILE from the first captured period on.
        testDevice.input = {mic};
        testDevice.inputRead = 0;
    }
    if (secondTrack) engine->send(EngineCommand::deckOnly(CommandKind::playPause, 2));
    capturing = true;
    const int64_t frames = int64_t(std::llround(seconds * rate));
    if (otherFx && fxLevel > 0 && effect->kind == FxKind::pad) {
        // The pad goes down once the deck plays (a slip loop needs a playing deck).
        const int64_t first = std::min<int64_t>(period, frames);
        pump(first);
        engine->send(EngineCommand::padFx(1, 0, true));
        pump(frames - first);
    } else if (otherFx && fxLevel > 0 && effect->kind == FxKind::merge) {
        // The build for two thirds, then the release.
        const int64_t build = frames * 2 / 3 / period * period;
        pump(build);
        engine->send(EngineCommand::merge(1, MergeFxControl::on(false)));
        pump(frames - build);
    } else {
        pump(frames);
    }
    (*output)->stop();
    if (micInput) micInput->stop();
    master.left.resize(size_t(frames));
    master.right.resize(size_t(frames));

    for (int d = 1; d <= (secondTrack ? 2 : 1); ++d) {
        const auto snap = engine->snapshot(d);
        if (snap.refusalSerial > 0) {
            std::fprintf(stderr, "sorvane-render: deck %d refused (%s)\n", d, refusalNoticeKey(snap.refusal));
            return 1;
        }
    }
    test::writeWav(outPath, master, 32);
    return 0;
}
