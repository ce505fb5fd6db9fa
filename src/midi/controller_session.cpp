#include "midi/controller_session.h"

#include <algorithm>
#include <chrono>

namespace sorvane {

namespace {
bool startsWith(const std::vector<uint8_t>& m, const std::optional<std::vector<uint8_t>>& prefix) {
    return prefix && !prefix->empty() && m.size() >= prefix->size() && std::equal(prefix->begin(), prefix->end(), m.begin());
}
}  // namespace

ControllerSession::ControllerSession(ControllerHandshake handshake, Send send)
    : handshake_(std::move(handshake)), send_(std::move(send)) {}

ControllerSession::~ControllerSession() {
    std::unique_lock g(lock_);
    endTimer(g);
}

void ControllerSession::endTimer(std::unique_lock<std::mutex>& g) {
    ++generation_;
    wake_.notify_all();
    if (!timer_.joinable()) return;
    std::thread t = std::move(timer_);
    g.unlock();
    t.join();
    g.lock();
}

void ControllerSession::start() {
    {
        std::unique_lock g(lock_);
        endTimer(g);
        version_.reset();
        serial_.reset();
    }
    for (const auto* m : {&handshake_.connect, &handshake_.dump, &handshake_.versionRequest, &handshake_.serialRequest})
        if (*m) send_(**m);
    if (!handshake_.keepAlive) return;
    std::unique_lock g(lock_);
    const uint64_t mine = generation_;
    const auto every = std::chrono::milliseconds(std::max(handshake_.keepAliveIntervalMs, 10));
    timer_ = std::thread([this, mine, every] {
        std::unique_lock t(lock_);
        while (true) {
            if (wake_.wait_for(t, every, [&] { return generation_ != mine; })) return;
            t.unlock();
            send_(*handshake_.keepAlive);
            t.lock();
        }
    });
}

void ControllerSession::stop() {
    {
        std::unique_lock g(lock_);
        endTimer(g);
    }
    if (handshake_.keepAliveEnd) send_(*handshake_.keepAliveEnd);
}

bool ControllerSession::receive(const std::vector<uint8_t>& sysEx) {
    std::lock_guard g(lock_);
    if (startsWith(sysEx, handshake_.versionReply)) {
        version_ = sysEx;
        return true;
    }
    if (startsWith(sysEx, handshake_.serialReply)) {
        serial_ = sysEx;
        return true;
    }
    return false;
}

std::optional<std::vector<uint8_t>> ControllerSession::version() const {
    std::lock_guard g(lock_);
    return version_;
}

std::optional<std::vector<uint8_t>> ControllerSession::serialNumber() const {
    std::lock_guard g(lock_);
    return serial_;
}

}  // namespace sorvane
