#include "midi/controller_session.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "platform/json.h"

namespace sorvane {

namespace {

constexpr const char* kMessageKeys[] = {"keepAlive", "keepAliveEnd", "connect", "dump", "versionRequest",
                                        "serialRequest"};

std::optional<std::vector<uint8_t>> ControllerHandshake::* const kMessageFields[] = {
    &ControllerHandshake::keepAlive,      &ControllerHandshake::keepAliveEnd, &ControllerHandshake::connect,
    &ControllerHandshake::dump,           &ControllerHandshake::versionRequest,
    &ControllerHandshake::serialRequest};

// A reply answers a request of at least ten bytes when it repeats the request's first ten bytes
// and has 0x42 after them.
bool answers(const std::vector<uint8_t>& reply, const std::optional<std::vector<uint8_t>>& request) {
    return request && request->size() >= 10 && reply.size() >= 21 && reply[10] == 0x42 &&
           std::equal(request->begin(), request->begin() + 10, reply.begin());
}

}  // namespace

Result<ControllerHandshake, JsonError> ControllerHandshake::fromJson(const Json& o) {
    if (!o.is_object()) return fail(JsonError::wrongType);
    auto interval = o.find("keepAliveIntervalMs");
    if (interval == o.end()) return fail(JsonError::missingKey);
    if (!interval->is_number_integer()) return fail(JsonError::wrongType);
    ControllerHandshake h;
    h.keepAliveIntervalMs = interval->get<int64_t>();
    for (size_t i = 0; i < std::size(kMessageKeys); ++i) {
        auto it = o.find(kMessageKeys[i]);
        if (it == o.end() || it->is_null()) continue;
        if (!it->is_array()) return fail(JsonError::wrongType);
        std::vector<uint8_t> bytes;
        for (const auto& v : *it) {
            if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255)
                return fail(JsonError::wrongType);
            bytes.push_back(uint8_t(v.get<int64_t>()));
        }
        h.*kMessageFields[i] = std::move(bytes);
    }
    return h;
}

Json ControllerHandshake::toJson() const {
    Json o = Json::object();
    for (size_t i = 0; i < std::size(kMessageKeys); ++i)
        if (const auto& m = this->*kMessageFields[i]) o[kMessageKeys[i]] = *m;
    o["keepAliveIntervalMs"] = keepAliveIntervalMs;
    return o;
}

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
    const auto every = std::chrono::milliseconds(std::max(handshake_.keepAliveIntervalMs, minimumIntervalMs));
    timer_ = std::thread([this, mine, every] {
        pthread_setname_np(pthread_self(), "Sorvane keepliv");
        std::unique_lock t(lock_);
        // Fixed-rate firing: each deadline follows the last, so a slow send does not drift the pace.
        auto next = std::chrono::steady_clock::now() + every;
        while (true) {
            if (wake_.wait_until(t, next, [&] { return generation_ != mine; })) return;
            next += every;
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

bool ControllerSession::isRunning() const {
    std::lock_guard g(lock_);
    return timer_.joinable();
}

bool ControllerSession::receive(const std::vector<uint8_t>& reply) {
    std::lock_guard g(lock_);
    if (answers(reply, handshake_.versionRequest)) {
        version_ = std::vector<uint8_t>(reply.begin() + 9, reply.begin() + 20);
        return true;
    }
    if (answers(reply, handshake_.serialRequest)) {
        auto end = std::find(reply.begin() + 9, reply.end(), uint8_t(0xF7));
        serial_ = std::vector<uint8_t>(reply.begin() + 9, end);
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
