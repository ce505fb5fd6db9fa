#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

bool isFifo(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::take(const fs::path& folder) {
    std::unique_ptr<InstanceLock> lock(new InstanceLock());
    lock->folder_ = folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = folder / lockName;
    // No O_TRUNC: a refused start must not wipe what the holder wrote.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        lock->error_ = file.string() + ": " + std::strerror(errno);
        return lock;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        lock->error_ = file.string() + ": not a regular file";
        return lock;
    }
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            lock->outcome_ = Outcome::held;
        } else {
            lock->error_ = file.string() + ": " + std::strerror(err);
        }
        return lock;
    }
    lock->lockFd_ = fd;
    lock->outcome_ = Outcome::acquired;
    // The holder's process number, for a person looking at the folder.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    lock->listen();
    return lock;
}

void InstanceLock::listen() {
    const fs::path fifo = folder_ / raiseName;
    struct stat st {};
    if (::lstat(fifo.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode)) ::unlink(fifo.c_str());
    if (::mkfifo(fifo.c_str(), 0600) != 0 && errno != EEXIST) return;
    const int readFd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (readFd < 0) return;
    if (!isFifo(readFd)) {
        ::close(readFd);
        return;
    }
    raiseRead_ = readFd;
    raiseKeep_ = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
}

bool InstanceLock::takeRaiseRequests() {
    if (raiseRead_ < 0) return false;
    bool any = false;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(raiseRead_, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return any;
}

bool InstanceLock::askToRaise(const fs::path& folder) {
    const fs::path fifo = folder / raiseName;
    // Without a reader the open fails at once (ENXIO) instead of waiting.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool sent = false;
    if (isFifo(fd)) {
        const char request = 'r';
        sent = ::write(fd, &request, 1) == 1;
    }
    ::close(fd);
    return sent;
}

InstanceLock::~InstanceLock() {
    if (raiseKeep_ >= 0) ::close(raiseKeep_);
    if (raiseRead_ >= 0) ::close(raiseRead_);
    // Closing the descriptor releases the lock; the file stays for the next start.
    if (lockFd_ >= 0) ::close(lockFd_);
}

}  // namespace sorvane
