#pragma once
// What an audio file says about itself: its metadata items as the tag readers name them, and the
// facts of its audio stream. TagLib reads the tags, FFmpeg the stream; nothing here throws or
// reports, and each call opens the file anew and keeps nothing.
//
// Items carry the key space and key of the platform's audio-visual framework, so the library's
// picking rules read the same items from every format:
//   id3     ID3v2 frames by their four-letter identifier (TIT2, TRCK, TXXX:<description>, APIC)
//   mp4     MP4 atoms by their four-character code ("\xA9nam", "trkn", "aART", "covr")
//   itlk    MP4 long-form items "----:<mean>:<name>", keyed "<mean>.<name>"
//   xiph    Vorbis comments (FLAC, Ogg) by their upper-case field name
// and the common key space ("title", "artist", "albumName", "type", "artwork") is built from them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct MetadataItem {
    std::string space;  // "id3", "mp4", "itlk", "xiph" or "common"
    std::string key;
    std::optional<std::string> text;         // the item's string value
    std::optional<std::vector<uint8_t>> data;  // the item's raw data (pictures, MP4 number pairs)
    std::optional<int64_t> number;           // the item's number value
};

struct FileMetadata {
    bool opened = false;  // false: the file could not be read as tagged audio
    std::vector<MetadataItem> common;  // the common key space, in tag order
    std::vector<MetadataItem> items;   // every item, in tag order
};

struct AudioStreamFacts {
    bool opened = false;
    std::optional<double> sampleRate;    // Hz
    std::optional<int64_t> bitRate;      // bits per second
    std::optional<int64_t> sourceBits;   // the source's bit depth where the format keeps one
    int64_t bitsPerChannel = 0;          // of the decoded data format, 0 when unknown
    int channels = 0;                    // 0 when unknown
};

FileMetadata readMetadata(const std::filesystem::path& file);
AudioStreamFacts readAudioStreamFacts(const std::filesystem::path& file);

}  // namespace sorvane
