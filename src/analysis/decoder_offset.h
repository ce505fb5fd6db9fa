#pragma once
// MP3 decoders disagree about where a file's first sample lies (encoder delay, priming, the
// Xing/Info/LAME header frame). Times measured on the outside DJ software's decoding are moved
// onto our playback timeline by a fixed shift chosen from the kind of header frame the file
// starts with. Only MP3 files are shifted.
//
// Our own decoding (FFmpeg, gapless) measured against an encoded click: a file whose Xing/Info
// header announces the encoder delay decodes sample-exact (lame, otherInfo); with the delay field
// at 0 the encoder delay (576 samples) stays in front (infoNoDelay); without any header the
// decoder delay too, 1105 samples in all (plain). The shifts below are the outside software's
// relation to the playback timeline and are kept as they are.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace sorvane {

struct DecoderOffset {
    enum class MP3Header { notMP3, plain, lame, otherInfo, infoNoDelay, unknown };

    static const char* rawValue(MP3Header header);
    static std::optional<MP3Header> fromRawValue(std::string_view text);

    // Reads at most the first 10 + 65536 bytes; any failure gives `unknown`.
    static MP3Header header(const std::filesystem::path& path);
    // Bytes starting after any ID3v2 tag.
    static MP3Header classify(const uint8_t* bytes, size_t size);
    // Seconds to add to an outside-software time to get the playback time.
    static double cratelineToPlayback(MP3Header header);
    static double cratelineToPlayback(const std::filesystem::path& path);
};

}  // namespace sorvane
