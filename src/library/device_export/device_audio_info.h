#pragma once
// The audio facts the player database records for a track file: sample rate, bit depth, bit rate,
// and the sample count of an MP3 file from its Layer III frames. Files on removable media are read
// with plain reads, never mapped: a stick pulled mid-read gives an error, not a fault. Any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace sorvane {

struct DeviceAudioInfo {
    int64_t sampleRate = 44100;
    int64_t sampleDepth = 16;
    int64_t bitrate = 0;  // kbit/s
    uint32_t mp3SampleCount = 0;
    bool operator==(const DeviceAudioInfo&) const = default;

    static DeviceAudioInfo read(const std::filesystem::path& file, uint64_t fileSize, double duration);
};

struct MP3Frames {
    struct Frame {
        int64_t length = 0;
        uint32_t samples = 0;
        bool operator==(const Frame&) const = default;
    };
    // The Layer III frame whose header starts at `at` (bytes at to at+3 exist), or none.
    static std::optional<Frame> frame(std::span<const uint8_t> bytes, size_t at);
    static uint32_t sampleCount(std::span<const uint8_t> bytes);
    static uint32_t sampleCount(const std::filesystem::path& file);  // 0 when unreadable
};

}  // namespace sorvane
