#pragma once
// A controller's session: the handshake's greeting when the controller is taken over, a repeating
// keep-alive from a timer thread of its own, the sign-off, and recognition of the unit's answers
// to the version and serial-number requests.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

// The messages that open, keep alive and close a session with one model of controller.
struct ControllerHandshake {
    using Bytes = std::vector<uint8_t>;
    std::optional<Bytes> keepAlive, keepAliveEnd, connect, dump, versionRequest, serialRequest;
    int64_t keepAliveIntervalMs = 200;
    bool operator==(const ControllerHandshake&) const = default;

    // "keepAliveIntervalMs" is required; a message holding a value outside 0 to 255 fails.
    static Result<ControllerHandshake, JsonError> fromJson(const Json& object);
    Json toJson() const;
};

class ControllerSession {
public:
    using Send = std::function<void(const std::vector<uint8_t>&)>;
    // The keep-alive never runs faster than this.
    static constexpr int64_t minimumIntervalMs = 20;

    ControllerSession(ControllerHandshake handshake, Send send);
    // Ends the keep-alive without signing off.
    ~ControllerSession();
    ControllerSession(const ControllerSession&) = delete;
    ControllerSession& operator=(const ControllerSession&) = delete;

    // (Re)starts: sends connect, dump, version and serial requests (those present), then keeps
    // the controller alive every interval when the handshake has a keep-alive.
    void start();
    // Ends the keep-alive, then signs off when the handshake has a sign-off message.
    void stop();
    // True when the message answers the version or the serial-number request; the answer is kept.
    bool receive(const std::vector<uint8_t>& sysEx);
    bool isRunning() const;
    std::optional<std::vector<uint8_t>> version() const;
    std::optional<std::vector<uint8_t>> serialNumber() const;
    const ControllerHandshake& handshake() const { return handshake_; }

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
