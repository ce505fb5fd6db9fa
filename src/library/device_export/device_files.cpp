// Files on a medium: staged replacement, copies, stamps, day texts, digests, the medium's lock and
// the check that a stored path stays beneath the root.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "library/device_export/device_browse.h"
#include "library/device_export/device_exporter.h"
#include "platform/atomic_file.h"
#include "platform/calendar.h"
#include "platform/file_dates.h"
#include "platform/hashing.h"
#include "platform/paths.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::string filesErrno(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

Status<std::string> filesWriteAll(int fd, const uint8_t* data, size_t size, const fs::path& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(filesErrno("cannot write", path));
        }
        data += n;
        size -= size_t(n);
    }
    return Ok{};
}

int filesOpenStaging(const fs::path& staging) {
    ::unlink(staging.c_str());
    return ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

Status<std::string> filesFinish(int fd, const fs::path& staging) {
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const auto e = filesErrno("cannot sync", staging);
        ::close(fd);
        return fail(e);
    }
    if (::close(fd) != 0) return fail(filesErrno("cannot close", staging));
    return Ok{};
}

struct FilesLockTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<std::mutex>> byRoot;
};
FilesLockTable& filesLockTable() {
    static FilesLockTable* table = new FilesLockTable;  // lives as long as the process
    return *table;
}
std::shared_ptr<std::mutex> filesRootMutex(const std::string& key) {
    auto& t = filesLockTable();
    std::lock_guard lock(t.mutex);
    auto& m = t.byRoot[key];
    if (!m) m = std::make_shared<std::mutex>();
    return m;
}

}  // namespace

const std::vector<std::string>& DeviceExporter::foreignMarkers() {
    static const std::vector<std::string> markers = {".HALVORN", "HALVORN/USBANLZ", "HALVORN/Artwork"};
    return markers;
}

const char* DeviceExporter::reasonName(Reason reason) {
    switch (reason) {
    case Reason::missing: return "missing";
    case Reason::tooLarge: return "tooLarge";
    case Reason::copyFailed: return "copyFailed";
    case Reason::writeFailed: return "writeFailed";
    case Reason::rowTooLarge: return "rowTooLarge";
    case Reason::notEnoughSpace: return "notEnoughSpace";
    }
    return "missing";
}

std::string DeviceExporter::ExportError::description() const {
    switch (kind) {
    case Kind::notEnoughSpace:
        return "not enough space: " + std::to_string(needed) + " bytes needed, " + std::to_string(available) + " free";
    case Kind::unwritable: return "cannot write " + path;
    case Kind::foreignLibrary: return "the medium holds a player library that Sorvane did not write";
    case Kind::changedByAnotherApplication: return "another application changed the medium's library";
    case Kind::cancelled: return "cancelled";
    case Kind::newerManifest: return "the medium was written by a newer version of Sorvane";
    }
    return {};
}

// ------------------------------------------------------------ the medium's lock

DeviceExporter::MediumLock::MediumLock(const Path& root) {
    key_ = paths::standardized(root.string());
    filesRootMutex(key_)->lock();
    // The root folder itself carries the lock between processes, so a medium that is then refused
    // gains no file.
    fd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

DeviceExporter::MediumLock::~MediumLock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    filesRootMutex(key_)->unlock();
}

// ------------------------------------------------------------ paths

std::optional<DeviceExporter::Path> DeviceExporter::onMedium(const Path& root, const std::string& path) {
    return DeviceBrowse::audioURL(root, path);
}

std::string DeviceExporter::withExtension(const std::string& path, const std::string& extension) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "." + extension;
    return path.substr(0, dot + 1) + extension;
}

// ------------------------------------------------------------ staged files

DeviceExporter::Path DeviceExporter::stagingPath(const Path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".svtmp");
}

DeviceExporter::Path DeviceExporter::movedAsidePath(const Path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".svold");
}

Status<std::string> DeviceExporter::replaceFile(const Path& target, const Path& staging) {
    if (::rename(staging.c_str(), target.c_str()) == 0) {
        syncDirectory(target.parent_path());
        return Ok{};
    }
    const Path old = movedAsidePath(target);
    ::unlink(old.c_str());
    struct stat st {};
    const bool existed = ::lstat(target.c_str(), &st) == 0;
    if (existed && ::rename(target.c_str(), old.c_str()) != 0) return fail(filesErrno("cannot move aside", target));
    if (::rename(staging.c_str(), target.c_str()) == 0) {
        if (existed) ::unlink(old.c_str());
        syncDirectory(target.parent_path());
        return Ok{};
    }
    const auto error = filesErrno("cannot replace", target);
    if (existed) ::rename(old.c_str(), target.c_str());
    ::unlink(staging.c_str());
    return fail(error);
}

Status<std::string> DeviceExporter::replace(const Path& target, std::span<const uint8_t> bytes) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail("cannot create " + target.parent_path().string() + ": " + ec.message());
    const Path staging = stagingPath(target);
    const int fd = filesOpenStaging(staging);
    if (fd < 0) return fail(filesErrno("cannot create", staging));
    if (auto w = filesWriteAll(fd, bytes.data(), bytes.size(), staging); !w) {
        ::close(fd);
        return w;
    }
    if (auto f = filesFinish(fd, staging); !f) return f;
    return replaceFile(target, staging);
}

Status<std::string> DeviceExporter::copy(const Path& source, const Path& target) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail("cannot create " + target.parent_path().string() + ": " + ec.message());
    const Path staging = stagingPath(target);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return fail(filesErrno("cannot open", source));
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return fail("not a regular file: " + source.string());
    }
    const int out = filesOpenStaging(staging);
    if (out < 0) {
        const auto e = filesErrno("cannot create", staging);
        ::close(in);
        return fail(e);
    }
    std::vector<uint8_t> buffer(size_t(1) << 20);
    Status<std::string> status = Ok{};
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            status = fail(filesErrno("cannot read", source));
            break;
        }
        if (n == 0) break;
        if (auto w = filesWriteAll(out, buffer.data(), size_t(n), staging); !w) {
            status = w;
            break;
        }
    }
    ::close(in);
    if (!status) {
        ::close(out);
        ::unlink(staging.c_str());
        return status;
    }
    if (auto f = filesFinish(out, staging); !f) {
        ::unlink(staging.c_str());
        return f;
    }
    return replaceFile(target, staging);
}

void DeviceExporter::syncMedium(const Path& root) {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

// ------------------------------------------------------------ facts

std::optional<DeviceExporter::FileStamp> DeviceExporter::fileStamp(const Path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{uint64_t(st.st_size), double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9};
}

std::string DeviceExporter::dayString(double unixSeconds) {
    ZoneCalendar calendar("");
    const auto d = calendar.date(unixSeconds);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", int(d.year), int(d.month), int(d.day));
    return buffer;
}

std::string DeviceExporter::creationDay(const Path& file) {
    const auto dates = fileDates(file);
    if (!dates.created) return "";
    ZoneCalendar calendar("");
    const auto d = calendar.date(*dates.created);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d", int(d.year), int(d.month), int(d.day));
    return buffer;
}

std::string DeviceExporter::sha(std::span<const uint8_t> bytes) {
    return sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool DeviceExporter::isHexDigest(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// ------------------------------------------------------------ artwork

namespace {
std::mutex& filesArtworkMutex() {
    static std::mutex m;
    return m;
}
DeviceExporter::ArtworkEncoder& filesArtworkEncoder() {
    static DeviceExporter::ArtworkEncoder* e = new DeviceExporter::ArtworkEncoder;
    return *e;
}
}  // namespace

void DeviceExporter::setArtworkEncoder(ArtworkEncoder encoder) {
    std::lock_guard lock(filesArtworkMutex());
    filesArtworkEncoder() = std::move(encoder);
}

bool DeviceExporter::writeArtwork(std::span<const uint8_t> image, const Path& root, const std::string& path) {
    ArtworkEncoder encoder;
    {
        std::lock_guard lock(filesArtworkMutex());
        encoder = filesArtworkEncoder();
    }
    if (!encoder) return false;
    const auto first = onMedium(root, path);
    const auto second = onMedium(root, withExtension(path, "").substr(0, withExtension(path, "").size() - 1) + "_m.jpg");
    if (!first || !second) return false;
    const auto small = encoder(image, 80);
    if (!small) return false;
    if (!replace(*first, *small)) return false;
    const auto large = encoder(image, 240);
    if (!large) return false;
    return bool(replace(*second, *large));
}

}  // namespace sorvane
