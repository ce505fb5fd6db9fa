#include "audio/output/recording_info.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/positioned_file.h"
#include "platform/unicode.h"

namespace sorvane {

namespace {

uint32_t riffWord(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint64_t riffLong(const std::vector<uint8_t>& b, size_t at) {
    return uint64_t(riffWord(b, at)) | uint64_t(riffWord(b, at + 4)) << 32;
}

bool isId(const std::vector<uint8_t>& b, size_t at, std::string_view id) {
    return b.size() >= at + 4 && std::string_view(reinterpret_cast<const char*>(b.data() + at), 4) == id;
}

// A tag's text: up to its first NUL, UTF-8 as written or Latin-1 turned into UTF-8.
std::string tagText(const uint8_t* data, size_t size) {
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    if (const auto nul = raw.find('\0'); nul != std::string_view::npos) raw = raw.substr(0, nul);
    return isValidUTF8(raw) ? std::string(raw) : latin1ToUTF8(raw);
}

void readInfoList(const std::vector<uint8_t>& list, RecordingInfo& info) {
    // "INFO", then sub-chunks of id, size and text, each padded to an even size.
    size_t at = 4;
    while (at + 8 <= list.size()) {
        const uint32_t size = riffWord(list, at + 4);
        if (size > list.size() - at - 8) break;
        const std::string text = tagText(list.data() + at + 8, size);
        if (isId(list, at, "INAM")) info.title = text;
        else if (isId(list, at, "IART")) info.artist = text;
        else if (isId(list, at, "IPRD")) info.album = text;
        else if (isId(list, at, "IGNR")) info.genre = text;
        else if (isId(list, at, "ICMT")) info.comment = text;
        at += 8 + size + (size & 1);
    }
}

}  // namespace

RecordingInfo RecordingInfo::read(const std::filesystem::path& file) {
    constexpr uint32_t kMaxListBytes = 1 << 20;  // tags, not audio
    RecordingInfo info;
    auto opened = PositionedFile::open(file);
    if (!opened) return info;
    PositionedFile& f = opened.value();
    const auto head = f.read(0, 12);
    if (!head || !(isId(*head, 0, "RIFF") || isId(*head, 0, "RF64")) || !isId(*head, 8, "WAVE")) return info;
    const bool rf64 = isId(*head, 0, "RF64");
    std::optional<uint64_t> dataSize64;  // an RF64 file's real data size, from its ds64 chunk
    uint64_t at = 12;
    while (at + 8 <= f.size()) {
        const auto chunk = f.read(at, 8);
        if (!chunk) break;
        uint64_t size = riffWord(*chunk, 4);
        if (rf64 && isId(*chunk, 0, "ds64") && size >= 16) {
            if (const auto body = f.read(at + 8, 16)) dataSize64 = riffLong(*body, 8);
        } else if (rf64 && isId(*chunk, 0, "data") && size == 0xFFFFFFFFu && dataSize64) {
            size = *dataSize64;
        } else if (isId(*chunk, 0, "LIST") && size >= 4 && size <= kMaxListBytes && size <= f.size() - at - 8) {
            if (const auto list = f.read(at + 8, size_t(size)); list && isId(*list, 0, "INFO")) {
                readInfoList(*list, info);
                return info;
            }
        }
        if (size > f.size() - at - 8) break;  // a chunk running past the end: nothing more to find
        at += 8 + size + (size & 1);
    }
    return info;
}

}  // namespace sorvane
