#include "library/device_export/device_audio_info.h"

#include <algorithm>
#include <cmath>

#include "platform/atomic_file.h"
#include "platform/tag_reader.h"
#include "platform/unicode.h"

namespace sorvane {

std::optional<MP3Frames::Frame> MP3Frames::frame(std::span<const uint8_t> b, size_t i) {
    if (i + 3 >= b.size() || b[i] != 0xFF || b[i + 1] < 0xE0) return std::nullopt;
    if (((b[i + 1] >> 1) & 3) != 1) return std::nullopt;  // Layer III
    const int version = (b[i + 1] >> 3) & 3;
    if (version == 1) return std::nullopt;
    const int rateIndex = b[i + 2] >> 4;
    const int sampleIndex = (b[i + 2] >> 2) & 3;
    const int padding = (b[i + 2] >> 1) & 1;
    if (rateIndex == 0 || rateIndex == 15 || sampleIndex == 3) return std::nullopt;
    static constexpr int v1Rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int v2Rates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr int v1Samples[] = {44100, 48000, 32000};
    static constexpr int v2Samples[] = {22050, 24000, 16000};
    static constexpr int v25Samples[] = {11025, 12000, 8000};
    const bool mpeg1 = version == 3;
    const int64_t bitrate = mpeg1 ? v1Rates[rateIndex - 1] : v2Rates[rateIndex - 1];
    const int64_t sampleRate = mpeg1 ? v1Samples[sampleIndex] : version == 2 ? v2Samples[sampleIndex] : v25Samples[sampleIndex];
    const uint32_t samples = mpeg1 ? 1152 : 576;
    const int64_t length = int64_t(samples / 8) * bitrate * 1000 / sampleRate + padding;
    if (length < 5) return std::nullopt;
    return Frame{length, samples};
}

uint32_t MP3Frames::sampleCount(std::span<const uint8_t> b) {
    size_t pos = 0, end = b.size();
    if (end >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
        const size_t size = (size_t(b[6] & 0x7F) << 21) | (size_t(b[7] & 0x7F) << 14) | (size_t(b[8] & 0x7F) << 7) |
                            size_t(b[9] & 0x7F);
        pos = 10 + size + ((b[5] & 0x10) ? 10 : 0);
    }
    if (end >= 128 && b[end - 128] == 'T' && b[end - 127] == 'A' && b[end - 126] == 'G') end -= 128;
    uint64_t total = 0;
    while (pos < end && end - pos >= 4) {
        const auto f = frame(b.subspan(0, end), pos);
        if (!f) {
            ++pos;
            continue;
        }
        if (pos + size_t(f->length) > end) break;
        total += f->samples;
        pos += size_t(f->length);
    }
    return uint32_t(std::min<uint64_t>(total, 4294967295u));
}

uint32_t MP3Frames::sampleCount(const std::filesystem::path& file) {
    const auto bytes = readFile(file);  // plain reads of a regular file
    if (!bytes) return 0;
    return sampleCount(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

DeviceAudioInfo DeviceAudioInfo::read(const std::filesystem::path& file, uint64_t fileSize, double duration) {
    DeviceAudioInfo info;
    std::string ext = file.extension().string();
    if (!ext.empty()) ext = toLower(ext.substr(1));
    const auto stream = readAudioStreamFacts(file);
    const AudioStreamFacts* facts = stream.opened ? &stream : nullptr;
    if (facts && facts->sampleRate && std::isfinite(*facts->sampleRate) && *facts->sampleRate > 0 &&
        *facts->sampleRate < 10000000)
        info.sampleRate = std::llround(*facts->sampleRate);
    bool sized = true;
    if (facts && (ext == "wav" || ext == "wave" || ext == "aif" || ext == "aiff")) {
        info.sampleDepth = facts->sourceBits && *facts->sourceBits > 0 ? *facts->sourceBits : 16;
        const int64_t product = info.sampleRate * info.sampleDepth * std::max(facts->channels, 0);
        if (product >= 1000) {
            info.bitrate = product / 1000;
            sized = false;
        }
    }
    if (facts && (ext == "flac" || ext == "fla") && facts->sourceBits && *facts->sourceBits >= 1)
        info.sampleDepth = *facts->sourceBits;
    if (sized) {
        if (std::isfinite(duration) && duration > 0) {
            const double q = double(fileSize) * 8.0 / duration / 1000.0;
            info.bitrate = std::isfinite(q) ? std::llround(std::min(q, 1000000.0)) : 0;
        } else {
            info.bitrate = 0;
        }
    }
    if (ext == "mp3") info.mp3SampleCount = MP3Frames::sampleCount(file);
    return info;
}

}  // namespace sorvane
