#include "platform/positioned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace sorvane {

Result<PositionedFile, FileError> PositionedFile::open(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        const int e = errno;
        FileError::Kind kind = FileError::Kind::io;
        if (e == ENOENT || e == ENOTDIR) kind = FileError::Kind::notFound;
        else if (e == EACCES || e == EPERM) kind = FileError::Kind::permission;
        else if (e == ELOOP) kind = FileError::Kind::notRegular;
        return fail(FileError{kind, path.string(), std::strerror(e)});
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return fail(FileError{FileError::Kind::notRegular, path.string(), "not a regular file"});
    }
    return PositionedFile(fd, uint64_t(st.st_size));
}

PositionedFile::PositionedFile(PositionedFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), bytesRead_(other.bytesRead_) {
    other.fd_ = -1;
}

PositionedFile& PositionedFile::operator=(PositionedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        size_ = other.size_;
        bytesRead_ = other.bytesRead_;
        other.fd_ = -1;
    }
    return *this;
}

PositionedFile::~PositionedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::vector<uint8_t>> PositionedFile::read(uint64_t offset, size_t count) {
    if (fd_ < 0 || offset > uint64_t(std::numeric_limits<off_t>::max()) || count > size_ || offset > size_ - count)
        return std::nullopt;
    std::vector<uint8_t> out(count);
    size_t got = 0;
    while (got < count) {
        const ssize_t r = ::pread(fd_, out.data() + got, count - got, off_t(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        got += size_t(r);
    }
    bytesRead_ += count;
    return out;
}

}  // namespace sorvane
