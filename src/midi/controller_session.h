#pragma once
// A controller's system-exclusive session: the handshake's opening messages, a repeating
// keep-alive from a thread of its own, and recognition of the unit's version and serial replies.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sorvane {

struct ControllerHandshake {
    using Bytes = std::vector<uint8_t>;
    std::optional<Bytes> connect, dump, versionRequest, serialRequest, keepAlive, keepAliveEnd;
    // A reply answers a request when it begins with these bytes.
    std::optional<Bytes> versionReply, serialReply;
    int keepAliveIntervalMs = 1000;
    bool operator==(const ControllerHandshake&) const = default;
};

class ControllerSession {
public:
    using Send = std::function<void(const std::vector<uint8_t>&)>;
    ControllerSession(ControllerHandshake handshake, Send send);
    ~ControllerSession();
    ControllerSession(const ControllerSession&) = delete;
    ControllerSession& operator=(const ControllerSession&) = delete;

    void start();
    void stop();
    // True when the message answers the version or serial request; the answer is kept.
    bool receive(const std::vector<uint8_t>& sysEx);
    std::optional<std::vector<uint8_t>> version() const;
    std::optional<std::vector<uint8_t>> serialNumber() const;

private:
    void endTimer(std::unique_lock<std::mutex>& g);

    const ControllerHandshake handshake_;
    Send send_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::thread timer_;
    uint64_t generation_ = 0;
    std::optional<std::vector<uint8_t>> version_, serial_;
};

}  // namespace sorvane
