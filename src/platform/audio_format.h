#pragma once
// The stored format of an audio file, read from its headers without decoding (FFmpeg): the rate,
// channels and bits per sample that the file declares. Only local regular files are opened.
#include <filesystem>
#include <optional>

namespace sorvane {

struct AudioFormatFacts {
    double sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;  // 0 when the format has none (compressed streams)
};

// None when the file cannot be opened as audio.
std::optional<AudioFormatFacts> audioFormatFacts(const std::filesystem::path& file);

}  // namespace sorvane
