#include "analysis/decoder_offset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace sorvane {

namespace {

struct Entry {
    DecoderOffset::MP3Header header;
    const char* raw;
    double shift;
};
constexpr Entry kTable[] = {
    {DecoderOffset::MP3Header::notMP3, "notMP3", 0.0},
    {DecoderOffset::MP3Header::plain, "plain", -0.016},
    {DecoderOffset::MP3Header::lame, "lame", -0.055},
    {DecoderOffset::MP3Header::otherInfo, "otherInfo", -0.031},
    {DecoderOffset::MP3Header::infoNoDelay, "infoNoDelay", -0.018},
    {DecoderOffset::MP3Header::unknown, "unknown", -0.018},
};

// Reads up to `want` bytes; fewer only at the end of the file. -1 on a read error.
ssize_t readUpTo(int fd, uint8_t* out, size_t want) {
    size_t done = 0;
    while (done < want) {
        ssize_t n = ::read(fd, out + done, want - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

}  // namespace

const char* DecoderOffset::rawValue(MP3Header header) {
    for (const auto& e : kTable)
        if (e.header == header) return e.raw;
    return "unknown";
}

std::optional<DecoderOffset::MP3Header> DecoderOffset::fromRawValue(std::string_view text) {
    for (const auto& e : kTable)
        if (text == e.raw) return e.header;
    return std::nullopt;
}

double DecoderOffset::cratelineToPlayback(MP3Header header) {
    for (const auto& e : kTable)
        if (e.header == header) return e.shift;
    return -0.018;
}

double DecoderOffset::cratelineToPlayback(const std::filesystem::path& path) {
    return cratelineToPlayback(header(path));
}

DecoderOffset::MP3Header DecoderOffset::classify(const uint8_t* b, size_t n) {
    if (n < 5) return MP3Header::unknown;
    size_t i = 0;
    bool found = false;
    for (; i + 5 <= n; ++i) {
        if (b[i] == 0xFF && b[i + 1] >= 0xE0) {
            found = true;
            break;
        }
    }
    if (!found) return MP3Header::unknown;
    bool mpeg1 = ((b[i + 1] >> 3) & 0x03) == 0x03;
    bool mono = b[i + 3] >= 0xC0;
    size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    size_t t = i + 4 + side;
    if (t + 8 >= n) return MP3Header::unknown;
    if (std::memcmp(b + t, "Xing", 4) != 0 && std::memcmp(b + t, "Info", 4) != 0) return MP3Header::plain;
    uint8_t flags = b[t + 7];
    size_t e = t + 8;
    if (flags & 1) e += 4;
    if (flags & 2) e += 4;
    if (flags & 4) e += 100;
    if (flags & 8) e += 4;
    if (n < e + 24) return MP3Header::infoNoDelay;
    int delay = b[e + 21] * 16 + b[e + 22] / 16;
    if (delay == 0) return MP3Header::infoNoDelay;
    return std::memcmp(b + e, "LAME", 4) == 0 ? MP3Header::lame : MP3Header::otherInfo;
}

DecoderOffset::MP3Header DecoderOffset::header(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".mp3") return MP3Header::notMP3;

    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return MP3Header::unknown;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return MP3Header::unknown;

    uint8_t head[10];
    if (readUpTo(fd, head, 10) != 10) return MP3Header::unknown;
    off_t start = 0;
    if (std::memcmp(head, "ID3", 3) == 0) {
        start = off_t((uint32_t(head[6] & 0x7F) << 21) | (uint32_t(head[7] & 0x7F) << 14) |
                      (uint32_t(head[8] & 0x7F) << 7) | uint32_t(head[9] & 0x7F)) +
                10 + ((head[5] & 0x10) ? 10 : 0);
    }
    if (::lseek(fd, start, SEEK_SET) != start) return MP3Header::unknown;
    std::vector<uint8_t> bytes(65536);
    ssize_t n = readUpTo(fd, bytes.data(), bytes.size());
    if (n <= 0) return MP3Header::unknown;
    return classify(bytes.data(), size_t(n));
}

}  // namespace sorvane
