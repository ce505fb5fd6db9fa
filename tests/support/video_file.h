#pragma once
// Small video files for decoder tests: MPEG-4 Part 2 video (64×48, 10 frames per second) in an
// MP4 or MOV container (by the file's extension), with or without a 16-bit PCM (MOV) or AAC (MP4)
// stereo audio track.
#include <filesystem>

#include "support/synth.h"

namespace sorvane::test {

// `audio` null: a video-only file `seconds` long. Throws std::runtime_error on failure.
void writeVideoFile(const std::filesystem::path& path, const Stereo* audio, double seconds);

}  // namespace sorvane::test
