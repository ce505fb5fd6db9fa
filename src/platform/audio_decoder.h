#pragma once
// Audio file decoding on FFmpeg: any file FFmpeg opens (MP3, AAC/M4A, ALAC, FLAC, WAV, AIFF,
// Ogg Vorbis/Opus, the audio of MP4/MOV) to 32-bit float at a requested rate, in blocks.
//
// - Decoding runs to the end of the stream; the container's duration is only an estimate used
//   for progress and reservation, never a limit.
// - Gapless policy: the samples that the file itself marks as not part of the signal are dropped,
//   exactly as FFmpeg's demuxers announce them to the decoder (skip-samples side data), and
//   nothing else:
//   - MP3 with a LAME/Xing/Info header: encoder delay + 529 frames (the MP3 decoder's own delay)
//     are dropped at the start and padding − 529 at the end, so the output starts with the first
//     sample given to the encoder and has the encoded length. For a typical LAME file that is
//     1105 frames at the start (576 + 529). Measured with our own encoder (libmp3lame): a click
//     encoded with its peak at frame n decodes with its peak at frame n (offset 0).
//   - MP3 without such a header: nothing is dropped; the output carries the encoder's and the
//     decoder's delay (about 1105 frames for LAME) at its start.
//   - Ogg Opus and Vorbis: the pre-skip and the end trim of the last granule are applied.
//   - MP4/M4A AAC: the priming announced by the edit list is dropped (1024 frames for FFmpeg's
//     own encoder); the padding at the end stays (FFmpeg does not trim it there).
//   - WAV, AIFF, FLAC, ALAC and the like keep every sample.
//   info().encoderDelay / encoderPadding report the source frames actually dropped at the start
//   and at the end; they are known once decoding has passed those points (final at the end).
// - Damage: a packet the decoder refuses here and there (junk or a tag between MP3 frames, a
//   cut-off last frame) is skipped, as FFmpeg's own tools do; a stream that is mostly refused is
//   a read error. A file that ends well before the length its header states (FLAC STREAMINFO,
//   an MP3 Xing/Info frame count, a WAV data chunk, MP4 durations) is a read error too, "the file
//   ends early (truncated)", rather than a track loaded short; "well before" is by more than
//   max(8192 frames, 1 %). A stream longer than its header states is decoded in full.
// - Errors are typed and keep FFmpeg's text. A stop request is polled once per input block.
// - Only local regular files are opened (never a URL or another FFmpeg protocol).
// - Hostile headers stay cheap: a stream rate outside 1 kHz to 768 kHz is refused (a huge rate
//   builds a huge resampler, a tiny one expands every sample tens of thousands of times), the
//   memory reserved up front is bounded by what the file's size can hold, and no single FFmpeg
//   allocation may exceed 256 MB (a tag that declares gigabytes).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"

namespace sorvane {

struct DecodeError {
    enum class Kind {
        open,       // the file cannot be opened or is not a media file FFmpeg understands
        noAudio,    // no audio stream
        codec,      // no decoder for the stream, or the decoder cannot be opened
        converter,  // the sample converter cannot be set up for the asked format
        read,       // a read or decode error in the middle of the stream, or a truncated file
        stopped,    // the stop request was honoured
        empty,      // the stream decoded to zero frames
        rate,       // the stream's sample rate lies outside 1 kHz to 768 kHz
    };
    Kind kind = Kind::open;
    std::string path;
    std::string message;  // FFmpeg's text where there is one
    std::string description() const;
};

struct AudioFileInfo {
    double sampleRate = 0;         // the stream's own rate
    int channels = 0;              // the stream's own channel count
    int64_t estimatedFrames = 0;   // at the stream's rate; 0 when unknown
    double durationSeconds = 0;    // container estimate; 0 when unknown
    std::string codec;             // FFmpeg codec name ("mp3", "flac", ...)
    std::string container;         // FFmpeg format name
    int64_t encoderDelay = 0;      // source frames dropped at the start (gapless; see above)
    int64_t encoderPadding = 0;    // source frames dropped at the end
};

// Pull-style reader: open, then read blocks until it returns 0.
class AudioFileReader {
public:
    // outputRate <= 0 keeps the file's rate; outputChannels 0 keeps the file's channels,
    // 1 mixes to mono ((L+R)/2 for stereo), 2 gives stereo (mono is duplicated).
    static Result<std::unique_ptr<AudioFileReader>, DecodeError> open(
        const std::filesystem::path& path, double outputRate, int outputChannels);
    ~AudioFileReader();
    const AudioFileInfo& info() const;
    double outputRate() const;
    int outputChannels() const;
    // Appends about maxFrames output frames to `planes` (resized to one vector per output channel):
    // whole decoded packets, so up to one packet's worth more. Returns the frames appended; 0 only
    // at the end of the stream. A decode error mid-stream returns a read error, and so does every
    // later call.
    Result<int64_t, DecodeError> read(std::vector<std::vector<float>>& planes, int64_t maxFrames);
    // Source frames consumed so far, for progress against info().estimatedFrames.
    int64_t sourceFramesRead() const;

private:
    AudioFileReader();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct DecodeOptions {
    double sampleRate = 0;   // <= 0: the file's own rate
    int channels = 2;        // 0: the file's own channels
    int64_t blockFrames = 65536;
    std::function<bool()> shouldStop;                              // polled before each block
    std::function<void(int64_t sourceFramesRead, int64_t estimatedTotal)> progress;  // after each block
};

struct DecodedAudio {
    double sampleRate = 0;
    std::vector<std::vector<float>> channels;  // planar
    int64_t frames = 0;
    AudioFileInfo info;
};

// Decodes a whole file. Zero frames is DecodeError::empty.
Result<DecodedAudio, DecodeError> decodeAudioFile(const std::filesystem::path& path, const DecodeOptions& options);

}  // namespace sorvane
