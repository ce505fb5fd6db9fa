// sorvane-analyze FILE...: decodes each file to 44.1 kHz stereo as the application does, runs the
// full analysis with default options (vocal levels included) and prints one line per file: the
// analysis JSON exactly as the analysis cache writes it. Decode and analysis times go to standard
// error. A file that cannot be decoded is reported there and the exit status is 1.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "analysis/track_analyzer.h"
#include "platform/audio_decoder.h"
#include "platform/json.h"

using namespace sorvane;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: sorvane-analyze FILE...\n";
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        DecodeOptions options;
        options.sampleRate = 44100;
        options.channels = 2;
        auto start = std::chrono::steady_clock::now();
        auto decoded = decodeAudioFile(path, options);
        auto decodedAt = std::chrono::steady_clock::now();
        if (!decoded) {
            std::cerr << path.string() << ": " << decoded.error().description() << "\n";
            status = 1;
            continue;
        }
        const auto& d = *decoded;
        const float* left = d.channels[0].data();
        const float* right = d.channels.size() > 1 ? d.channels[1].data() : left;
        auto analysis = TrackAnalyzer::analyze(left, right, size_t(d.frames), d.sampleRate, true);
        auto analysedAt = std::chrono::steady_clock::now();
        auto text = writeJson(analysis.toOrderedJson());
        if (!text) {
            std::cerr << path.string() << ": the analysis cannot be written: " << toString(text.error()) << "\n";
            status = 1;
            continue;
        }
        std::cout << *text << "\n" << std::flush;
        const double decodeSeconds = std::chrono::duration<double>(decodedAt - start).count();
        const double analysisSeconds = std::chrono::duration<double>(analysedAt - decodedAt).count();
        std::fprintf(stderr, "%s: %.1f s of audio, decode %.3f s, analysis %.3f s (%.0fx real time)\n",
                     path.string().c_str(), analysis.duration, decodeSeconds, analysisSeconds,
                     analysisSeconds > 0 ? analysis.duration / analysisSeconds : 0.0);
    }
    return status;
}
