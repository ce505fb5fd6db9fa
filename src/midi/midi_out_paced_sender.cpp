#include "midi/midi_out_paced_sender.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "midi/midi_event.h"

namespace sorvane {

bool MidiOutQueue::isEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const bool sysA = !a.empty() && a[0] == 0xF0, sysB = !b.empty() && b[0] == 0xF0;
    if (sysA != sysB) return false;
    if (sysA) return a == b;
    if (a.size() >= 2 && b.size() >= 2) return a[0] == b[0] && a[1] == b[1];
    return a == b;
}

void MidiOutQueue::enqueue(std::vector<uint8_t> message, int64_t priority) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return isEqual(e.bytes, message); }),
                   entries_.end());
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.priority < priority; });
    entries_.insert(at, Entry{std::move(message), priority});
}

std::optional<MidiOutQueue::Entry> MidiOutQueue::pass() {
    if (entries_.empty()) return std::nullopt;
    Entry first = std::move(entries_.front());
    entries_.erase(entries_.begin());
    return first;
}

MidiOutPacedSender::MidiOutPacedSender(int64_t intervalMs, Send send)
    : intervalMs_(intervalMs < 1 ? 1 : intervalMs), send_(std::move(send)) {}

MidiOutPacedSender::~MidiOutPacedSender() { stop(); }

void MidiOutPacedSender::start() {
    std::lock_guard g(lock_);
    if (started_ || stopped_) return;
    started_ = true;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "Sorvane MIDIout");  // thread names hold 15 characters
        run();
    });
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

size_t MidiOutPacedSender::waiting() {
    std::lock_guard g(lock_);
    return queue_.count();
}

void MidiOutPacedSender::enqueue(std::vector<uint8_t> message, int64_t priority) {
    {
        std::lock_guard g(lock_);
        if (stopped_) return;
        queue_.enqueue(std::move(message), priority);
    }
    wake_.notify_all();
}

void MidiOutPacedSender::run() {
    const uint64_t interval = uint64_t(intervalMs_) * 1000000u;
    std::unique_lock g(lock_);
    while (true) {
        wake_.wait(g, [this] { return stopped_ || !queue_.isEmpty(); });
        if (stopped_) return;
        const uint64_t now = midiHostTime();
        if (lastPass_ != 0 && now < lastPass_ + interval) {
            // Sleeps on the condition, so stop() cuts the wait short.
            const auto rest = std::chrono::nanoseconds(lastPass_ + interval - now);
            wake_.wait_for(g, rest, [this] { return stopped_; });
            continue;
        }
        lastPass_ = now;
        auto entry = queue_.pass();
        if (!entry) continue;
        if (entry->priority == MidiOutQueue::endPriority) {
            stopped_ = true;
            queue_.clear();
        }
        g.unlock();
        send_(entry->bytes);
        g.lock();
        if (stopped_) return;
    }
}

}  // namespace sorvane
