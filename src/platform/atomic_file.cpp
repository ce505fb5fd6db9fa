#include "platform/atomic_file.h"
#include "platform/regular_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

FileError::Kind kindFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR: return FileError::Kind::notFound;
        case EACCES:
        case EPERM:
        case EROFS: return FileError::Kind::permission;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return FileError::Kind::noSpace;
        case EISDIR: return FileError::Kind::notRegular;
        default: return FileError::Kind::io;
    }
}

FileError errorFromErrno(int err, const std::filesystem::path& path) {
    return FileError{kindFromErrno(err), path.string(), std::strerror(err)};
}

// A suffix for the temp file that no other writer picks: pid, a process-wide counter and random bits.
std::string tempSuffix() {
    static std::atomic<uint64_t> counter{0};
    uint64_t rnd = 0;
    if (getrandom(&rnd, sizeof rnd, GRND_NONBLOCK) != sizeof rnd) rnd = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, ".%d.%llu.%08llx.tmp", int(getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1)), static_cast<unsigned long long>(rnd & 0xFFFFFFFFu));
    return buf;
}

bool writeAll(int fd, const char* p, size_t n, int& err) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (w == 0) {
            err = ENOSPC;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

Status<FileError> writeBytes(const std::filesystem::path& path, const AtomicPieces& produce) {
    if (path.empty() || !path.has_filename()) return fail(FileError{FileError::Kind::notRegular, path.string(), "no file name"});
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    // The old file's mode bits carry over; a folder or device in the way is refused.
    struct stat old{};
    bool hadOld = false;
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) return fail(FileError{FileError::Kind::notRegular, path.string(), "not a regular file"});
        hadOld = true;
    } else if (errno != ENOENT) {
        return fail(errorFromErrno(errno, path));
    }

    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = tempSiblingPath(path, tempSuffix());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(errorFromErrno(errno, path));
    }
    if (fd < 0) return fail(errorFromErrno(EEXIST, path));

    int err = 0;
    bool ok = produce([&](std::string_view piece) { return writeAll(fd, piece.data(), piece.size(), err); });
    if (!ok && err == 0) err = ECANCELED;  // the producer gave up
    if (ok && hadOld && ::fchmod(fd, old.st_mode & 07777) != 0) {
        ok = false;
        err = errno;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(errorFromErrno(err, path));
    }
    syncDirectory(folder);
    return Ok{};
}

}  // namespace

std::filesystem::path tempSiblingPath(const std::filesystem::path& target, std::string_view suffix) {
    constexpr size_t kMaxBase = 96;
    std::string base = target.filename().string();
    if (base.size() > kMaxBase) {
        size_t cut = kMaxBase;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return target.parent_path() / ("." + base + std::string(suffix));
}

void syncDirectory(const std::filesystem::path& folder) {
    const std::filesystem::path f = folder.empty() ? std::filesystem::path(".") : folder;
    const int dfd = ::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

Status<FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    return writeBytes(path, [&](const AtomicPieceWrite& write) { return write(bytes); });
}

Status<FileError> writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return writeBytes(path, [&](const AtomicPieceWrite& write) {
        return write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    });
}

Status<FileError> writeFileAtomically(const std::filesystem::path& path, const AtomicPieces& produce) {
    return writeBytes(path, produce);
}

Result<std::string, FileError> readFile(const std::filesystem::path& path) {
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is refused below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(errorFromErrno(errno, path));
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return fail(errorFromErrno(e, path));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(FileError{FileError::Kind::notRegular, path.string(), "not a regular file"});
    }
    std::string out;
    try {
        if (st.st_size > 0) out.reserve(size_t(st.st_size));
        char buf[65536];
        for (;;) {
            ssize_t r = ::read(fd, buf, sizeof buf);
            if (r < 0) {
                if (errno == EINTR) continue;
                int e = errno;
                ::close(fd);
                return fail(errorFromErrno(e, path));
            }
            if (r == 0) break;
            out.append(buf, size_t(r));
        }
    } catch (const std::exception&) {  // bad_alloc, length_error: a file too large to hold
        ::close(fd);
        return fail(FileError{FileError::Kind::io, path.string(), "the file is too large to read"});
    }
    ::close(fd);
    return out;
}

bool isReadableRegularFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        char byte;
        ssize_t r;
        do r = ::read(fd, &byte, 1);
        while (r < 0 && errno == EINTR);
        ok = r >= 0;
    }
    ::close(fd);
    return ok;
}

Status<FileError> ensureDirectory(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        // create_directories reports an existing non-folder as "file exists".
        if (ec.value() == EEXIST) return fail(FileError{FileError::Kind::notRegular, path.string(), "not a folder"});
        return fail(errorFromErrno(ec.value(), path));
    }
    if (!std::filesystem::is_directory(path, ec))
        return fail(FileError{FileError::Kind::notRegular, path.string(), "not a folder"});
    return Ok{};
}

}  // namespace sorvane
