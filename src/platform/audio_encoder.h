#pragma once
// Audio file encoding on FFmpeg: planar 32-bit float in, WAV (16/24-bit integer or 32-bit float),
// FLAC (16 or 24 bit) or MP3 (libmp3lame, constant bit rate, with a LAME/Xing header that
// announces the encoder delay and padding) out; AIFF, ALAC and AAC (.m4a), Ogg Vorbis and Ogg Opus
// too, mainly so that tests can make every kind of file the decoder reads.
//
// - The file is written under a temporary name in the target's folder and renamed over the
//   target by finish(); a writer dropped without finish(), or one that fails, removes its
//   temporary file and leaves any existing file at the target untouched.
// - Samples beyond ±1 are clipped for integer formats; NaN and infinities are written as 0.
// - Errors are typed and keep FFmpeg's text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"

namespace sorvane {

enum class AudioFileFormat {
    wav,     // PCM WAV; bits 16, 24 or 32 (32 = IEEE float)
    flac,    // bits 16 or 24
    mp3,     // libmp3lame; bitRate
    aiff,    // bits 16 or 24
    alac,    // Apple Lossless in an .m4a (MP4) file; bits 16 or 24
    aac,     // AAC-LC in an .m4a (MP4) file, with an edit list for the encoder delay; bitRate
    vorbis,  // Ogg Vorbis; bitRate
    opus,    // Ogg Opus (48000 Hz only); bitRate
};

struct EncodeSettings {
    AudioFileFormat format = AudioFileFormat::wav;
    double sampleRate = 44100;  // whole Hz; MP3 takes 8000 ... 48000 Hz rates only
    int channels = 2;           // 1 ... 8; MP3 takes 1 or 2
    int bits = 16;              // WAV, FLAC, AIFF, ALAC
    int bitRate = 320000;       // lossy formats, bits per second (MP3 at most 320000)
    bool mp3InfoHeader = true;  // MP3: write the Xing/Info frame with the LAME delay and padding
};

struct EncodeError {
    enum class Kind {
        settings,  // the settings are out of range, or the codec refuses them (rate, channels)
        codec,     // the encoder or container is not available in this FFmpeg build
        create,    // the file cannot be created
        encode,    // the encoder failed on the samples
        write,     // writing or finishing the file failed (disk full, I/O error)
        state,     // the writer was already finished or has failed before
    };
    Kind kind = Kind::settings;
    std::string path;
    std::string message;  // FFmpeg's or the system's text where there is one
    std::string description() const;
};

// Streaming writer: open, write blocks, finish.
class AudioFileWriter {
public:
    static Result<std::unique_ptr<AudioFileWriter>, EncodeError> open(const std::filesystem::path& path,
                                                                      const EncodeSettings& settings);
    ~AudioFileWriter();  // without finish(): the partial file is removed
    const EncodeSettings& settings() const;
    // planes: one pointer per channel, each to `frames` samples.
    Status<EncodeError> write(const float* const* planes, int64_t frames);
    // Flushes the encoder, writes the trailer (with the MP3 delay/padding header) and moves the
    // file to its place.
    Status<EncodeError> finish();

private:
    AudioFileWriter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Encodes whole planar channels (all of the same length) in one call.
Status<EncodeError> encodeAudioFile(const std::filesystem::path& path, const std::vector<std::vector<float>>& channels,
                                    const EncodeSettings& settings);

}  // namespace sorvane
