#pragma once
// MP3 decoders disagree about where a file's first sample lies (encoder delay, priming, the
// Xing/Info/LAME header frame). Times measured on the outside DJ software's decoding are moved
// onto our playback timeline by a fixed shift chosen from the kind of header frame the file
// starts with. Only MP3 files are shifted.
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
