#pragma once
// LED and display feedback goes out one message per interval from a thread of its own, so a
// controller's input buffer never overflows. A newer message to the same address replaces a queued
// older one; higher priorities go first.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sorvane {

class MidiOutPacedSender {
public:
    using Send = std::function<void(const std::vector<uint8_t>&)>;
    MidiOutPacedSender(int intervalMs, Send send);
    ~MidiOutPacedSender();
    MidiOutPacedSender(const MidiOutPacedSender&) = delete;
    MidiOutPacedSender& operator=(const MidiOutPacedSender&) = delete;

    void start();
    void stop();
    void enqueue(std::vector<uint8_t> message, int priority);
    int intervalMs() const { return intervalMs_; }

    // The address a message coalesces under: status and first data byte (note-off as note-on);
    // SysEx and short messages never coalesce.
    static std::optional<uint16_t> address(const std::vector<uint8_t>& message);
    // 0 for a short or SysEx message; otherwise the table's entry for the address, else 0.
    static int priority(const std::vector<uint8_t>& message, const std::map<uint16_t, int>& table);

private:
    struct Item {
        std::vector<uint8_t> bytes;
        int priority;
    };
    void run();

    const int intervalMs_;
    Send send_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopped_ = false, started_ = false;
    std::thread thread_;
};

}  // namespace sorvane
