#include "library/store/track_artwork.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "platform/hashing.h"

namespace sorvane {

namespace fs = std::filesystem;

std::optional<TrackArtwork::Kind> TrackArtwork::kind(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 8);
    if (head.size() >= 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
        static_cast<unsigned char>(head[1]) == 0xD8 && static_cast<unsigned char>(head[2]) == 0xFF)
        return Kind::jpeg;
    static constexpr char png[] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    if (head == std::string_view(png, 8)) return Kind::png;
    return std::nullopt;
}

std::optional<TrackArtwork::Kind> TrackArtwork::kindOfFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    char buf[8];
    size_t got = 0;
    while (got < sizeof buf) {
        const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
        if (n <= 0) break;  // a read error counts as no more bytes
        got += size_t(n);
    }
    ::close(fd);
    return kind(std::string_view(buf, got));
}

Result<std::string, TrackArtwork::Failure> TrackArtwork::store(const fs::path& picture, const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_regular_file(picture, ec)) return fail(Failure::unsupported);
    const auto k = kindOfFile(picture);
    if (!k) return fail(Failure::unsupported);
    const std::string name = makeUUID() + "." + extension(*k);
    fs::create_directories(folder, ec);
    if (ec) return fail(Failure::copyFailed);
    fs::copy_file(picture, folder / name, fs::copy_options::none, ec);
    if (ec) return fail(Failure::copyFailed);
    return name;
}

bool TrackArtwork::isStoredName(std::string_view name) {
    if (name.size() != 40 || name[36] != '.') return false;
    const std::string_view ext = name.substr(37);
    if (ext != "jpg" && ext != "png") return false;
    return isUUID(name.substr(0, 36));
}

std::optional<fs::path> TrackArtwork::location(std::string_view name, const fs::path& folder) {
    if (!isStoredName(name)) return std::nullopt;
    return folder / std::string(name);
}

}  // namespace sorvane
