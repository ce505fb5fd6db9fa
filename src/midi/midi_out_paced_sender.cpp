#include "midi/midi_out_paced_sender.h"

#include <chrono>
#include <optional>

namespace sorvane {

MidiOutPacedSender::MidiOutPacedSender(int intervalMs, Send send)
    : intervalMs_(intervalMs < 1 ? 1 : intervalMs), send_(std::move(send)) {}

MidiOutPacedSender::~MidiOutPacedSender() { stop(); }

void MidiOutPacedSender::start() {
    std::lock_guard g(lock_);
    if (started_ || stopped_) return;
    started_ = true;
    thread_ = std::thread([this] { run(); });
}

void MidiOutPacedSender::stop() {
    {
        std::lock_guard g(lock_);
        stopped_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::optional<uint16_t> MidiOutPacedSender::address(const std::vector<uint8_t>& m) {
    if (m.size() < 2 || m[0] == 0xF0) return std::nullopt;
    uint8_t status = m[0];
    if ((status & 0xF0) == 0x80) status = uint8_t(0x90 | (status & 0x0F));
    return uint16_t(status * 256 + m[1]);
}

int MidiOutPacedSender::priority(const std::vector<uint8_t>& m, const std::map<uint16_t, int>& table) {
    const auto a = address(m);
    if (!a) return 0;
    auto it = table.find(*a);
    return it == table.end() ? 0 : it->second;
}

void MidiOutPacedSender::enqueue(std::vector<uint8_t> message, int priority) {
    {
        std::lock_guard g(lock_);
        if (stopped_) return;
        if (const auto a = address(message)) {
            for (auto& item : queue_)
                if (address(item.bytes) == a) {
                    item.bytes = std::move(message);
                    item.priority = std::max(item.priority, priority);
                    wake_.notify_all();
                    return;
                }
        }
        queue_.push_back({std::move(message), priority});
    }
    wake_.notify_all();
}

void MidiOutPacedSender::run() {
    std::unique_lock g(lock_);
    while (!stopped_) {
        wake_.wait(g, [this] { return stopped_ || !queue_.empty(); });
        if (stopped_) break;
        // The highest priority first; among equals, the oldest.
        auto best = queue_.begin();
        for (auto it = queue_.begin(); it != queue_.end(); ++it)
            if (it->priority > best->priority) best = it;
        Item item = std::move(*best);
        queue_.erase(best);
        g.unlock();
        send_(item.bytes);
        g.lock();
        wake_.wait_for(g, std::chrono::milliseconds(intervalMs_), [this] { return stopped_; });
    }
}

}  // namespace sorvane
