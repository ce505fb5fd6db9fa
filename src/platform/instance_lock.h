#pragma once
// One Sorvane per data folder. Two copies on one library would each save their own view and
// the last to quit would win, so the first start holds "sorvane.lock" in the folder with
// flock(2) for the life of the process and a second start is refused. The kernel drops the lock
// when the holder ends, however it ends, so a lock file left behind by a crash holds nothing and
// the next start takes it over.
//
// A refused start may ask the holder to bring its window to the front: the holder listens on a
// FIFO beside the lock ("sorvane.raise"); a request is one byte written without waiting.
#include <filesystem>
#include <memory>
#include <string>

namespace sorvane {

class InstanceLock {
public:
    enum class Outcome {
        acquired,  // this process holds the folder
        held,      // another live process holds it
        failed,    // the lock file could not be made or locked (the reason is in `error`)
    };

    // Creates the folder when needed. The lock, when acquired, lasts until the object goes.
    static std::unique_ptr<InstanceLock> take(const std::filesystem::path& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome outcome() const { return outcome_; }
    const std::string& error() const { return error_; }
    const std::filesystem::path& folder() const { return folder_; }

    // The holder's end of the raise requests, to watch for reading; -1 when there is none.
    int raiseRequests() const { return raiseRead_; }
    // Reads the requests that came; true when there was at least one.
    bool takeRaiseRequests();

    // From a refused start: asks the holder of the folder to come to the front. False when
    // nobody listens.
    static bool askToRaise(const std::filesystem::path& folder);

    static constexpr const char* lockName = "sorvane.lock";
    static constexpr const char* raiseName = "sorvane.raise";

private:
    InstanceLock() = default;
    void listen();
    Outcome outcome_ = Outcome::failed;
    std::string error_;
    std::filesystem::path folder_;
    int lockFd_ = -1;
    int raiseRead_ = -1;
    int raiseKeep_ = -1;  // a writer of our own, so the reader never sees the end of the FIFO
};

}  // namespace sorvane
