#pragma once
// Writes a track's key into the audio file's own tags, so other software finds it there:
//   MP3        an ID3v2 tag at the start, frame TKEY;
//   AIFF/AIFC  an ID3v2 tag inside an "ID3 " chunk;
//   FLAC       a Vorbis comment INITIALKEY.
// MP4/M4A, WAV and everything else are not written.
//
// A file is never edited in place: the whole new file is built in memory, written to a hidden
// temporary file beside it, read back and checked (the audio bytes must be identical), and only
// then renamed over the user's file. The replacement keeps the file's mode bits and, where the
// process may, its owner and group; a symbolic link is followed and its target replaced (the
// link stays a link); a file with more than one hard link is refused, since renaming over it
// would silently split it from its other names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/musical_key.h"

namespace sorvane {

enum class TagFormat { mp3, aiff, flac };

struct KeyTagWriter {
    using Bytes = std::vector<uint8_t>;

    struct Outcome {
        enum class Kind { failed, written, unchanged, unsupported };
        Kind kind = Kind::unsupported;
        std::string text;  // failed only: "unreadable", "verify", or a file-system error's description

        static Outcome failed(std::string text) { return {Kind::failed, std::move(text)}; }
        static Outcome written() { return {Kind::written, {}}; }
        static Outcome unchanged() { return {Kind::unchanged, {}}; }
        static Outcome unsupported() { return {Kind::unsupported, {}}; }
        bool operator==(const Outcome&) const = default;
    };

    // One container's retag step.
    struct Retag {
        Bytes data;           // the complete new file; the old content when unchanged
        bool unchanged = false;
        // Given the bytes read back from the written file: did the audio part survive?
        std::function<bool(const Bytes&)> keepsAudio;
    };

    // The ID3v2 step on its own.
    struct Id3Retag {
        Bytes data;
        size_t oldTagLength = 0;
        bool unchanged = false;
    };

    struct AiffChunk {
        std::string id;  // 4 characters
        Bytes bytes;     // header, body and pad byte
        bool operator==(const AiffChunk&) const = default;
    };
    struct AiffFile {
        std::string formType;  // "AIFF" or "AIFC"
        std::vector<AiffChunk> chunks;
    };

    struct FlacBlock {
        int type = 0;  // 0…127
        Bytes body;
    };
    struct FlacFile {
        Bytes prefix;  // a leading ID3v2 tag, kept as it is
        std::vector<FlacBlock> blocks;
        size_t audioStart = 0;
    };

    struct VorbisComments {
        std::string vendor;
        std::vector<std::string> comments;  // raw bytes each
    };

    // Container by the file name's extension, compared lower-cased.
    static std::optional<TagFormat> tagFormat(const std::filesystem::path& path);

    static Outcome write(const MusicalKey& key, const std::filesystem::path& path);
    static Outcome writeText(std::string_view keyText, const std::filesystem::path& path);
    static std::string text(const MusicalKey& key);

    // TKEY of an ID3v2 tag at the start of the file, whatever its type.
    static std::optional<std::string> readKey(const std::filesystem::path& path);
    // The key as the container of the file's extension holds it.
    static std::optional<std::string> readAnyKey(const std::filesystem::path& path);

    // Pure steps on file bytes.
    static std::optional<Retag> retagged(const Bytes& file, std::string_view key, TagFormat format);
    static std::optional<Id3Retag> retaggedId3(const Bytes& file, std::string_view key);
    static std::optional<Retag> retaggedAIFF(const Bytes& file, std::string_view key);
    static std::optional<Retag> retaggedFLAC(const Bytes& file, std::string_view key);

    static std::optional<std::string> readKeyId3(const uint8_t* data, size_t size);
    // The chunks up to the file's end, whatever FORM size the header declares; none when a
    // chunk runs past the end or bytes are left over that make no whole chunk.
    static std::optional<AiffFile> aiffChunks(const Bytes& file);
    static std::optional<FlacFile> flacBlocks(const Bytes& file);
    static std::optional<VorbisComments> vorbisComments(const Bytes& body);
    static std::string fieldName(std::string_view comment);

    static std::array<uint8_t, 4> syncsafeBytes(uint32_t value);
    static std::array<uint8_t, 4> le32Bytes(uint32_t value);
};

}  // namespace sorvane
