#pragma once
// LED and display feedback goes out one message per interval from a thread of its own, so a
// controller's input buffer never overflows. The queue keeps only the newest message per address,
// and higher priorities go first.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sorvane {

class MidiOutQueue {
public:
    struct Entry {
        std::vector<uint8_t> bytes;
        int64_t priority = 0;
        bool operator==(const Entry&) const = default;
    };
    // Entry priority that ends the sender: it goes out last and everything after it is dropped.
    // Priorities from profiles stay below it.
    static constexpr int64_t endPriority = 1000;

    // Whether two messages share an address: status and first data byte; SysEx and short
    // messages only when identical.
    static bool isEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
    // Drops a waiting message of the same address, then queues behind every entry of equal or
    // higher priority.
    void enqueue(std::vector<uint8_t> message, int64_t priority);
    std::optional<Entry> pass();
    bool isEmpty() const { return entries_.empty(); }
    size_t count() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};

class MidiOutPacedSender {
public:
    using Send = std::function<void(const std::vector<uint8_t>&)>;
    MidiOutPacedSender(int64_t intervalMs, Send send);
    ~MidiOutPacedSender();
    MidiOutPacedSender(const MidiOutPacedSender&) = delete;
    MidiOutPacedSender& operator=(const MidiOutPacedSender&) = delete;

    void start();
    // Empties the queue and ends the thread; later enqueues are dropped. A stopped sender is not
    // started again.
    void stop();
    void enqueue(std::vector<uint8_t> message, int64_t priority);
    size_t waiting();
    int64_t intervalMs() const { return intervalMs_; }

private:
    void run();

    const int64_t intervalMs_;
    Send send_;
    std::mutex lock_;
    std::condition_variable wake_;
    MidiOutQueue queue_;
    bool stopped_ = false, started_ = false;
    uint64_t lastPass_ = 0;
    std::thread thread_;
};

}  // namespace sorvane
