// The audio decoder on any file: no crash, no sanitizer finding, no runaway memory (run with
// -rss_limit_mb / -malloc_limit_mb), and a successful decode is consistent.
#include "fuzz_support.h"
#include "platform/audio_decoder.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the request; the container is sniffed from the content (the
    // extension only hints).
    static const char* const names[] = {"in.wav", "in.mp3", "in.flac", "in.m4a", "in.aiff", "in.ogg"};
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const auto file = fuzz::scratchFile(names[mode % 6], data + 1, size - 1);
    DecodeOptions options;
    options.sampleRate = (mode & 0x40) != 0 ? 44100 : 0;
    options.channels = (mode & 0x80) != 0 ? 0 : 2;
    options.blockFrames = 4096;
    int blocks = 0;
    options.shouldStop = [&] { return ++blocks > 4096; };  // bounded work per input
    auto decoded = decodeAudioFile(file, options);
    if (decoded.ok()) {
        fuzz::check(decoded->frames > 0);
        for (const auto& c : decoded->channels) fuzz::check(int64_t(c.size()) == decoded->frames);
    } else {
        fuzz::check(!decoded.error().description().empty());
    }
    return 0;
}
