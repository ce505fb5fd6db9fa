#pragma once
// A fixed ring for one producer and one consumer. It holds at most capacity - 1 elements:
// one slot stays empty so that a full ring and an empty ring differ.
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>

namespace sorvane {

template <class Element>
class SPSCQueue {
    static_assert(std::is_trivially_copyable_v<Element>, "ring elements are plain values");

public:
    explicit SPSCQueue(int capacity) : capacity_(capacity < 2 ? 2 : capacity), storage_(new Element[size_t(capacity_)]) {}
    SPSCQueue(const SPSCQueue&) = delete;
    SPSCQueue& operator=(const SPSCQueue&) = delete;

    int capacity() const { return capacity_; }

    bool push(const Element& e) noexcept {
        const int t = tail_.load(std::memory_order_relaxed);
        const int next = (t + 1) % capacity_;
        if (next == head_.load(std::memory_order_acquire)) return false;
        storage_[size_t(t)] = e;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    std::optional<Element> pop() noexcept {
        const int h = head_.load(std::memory_order_relaxed);
        if (h == tail_.load(std::memory_order_acquire)) return std::nullopt;
        Element e = storage_[size_t(h)];
        head_.store((h + 1) % capacity_, std::memory_order_release);
        return e;
    }

    // Elements the producer can still push (the consumer may only make it more).
    int room() const noexcept {
        const int used = (tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire) + capacity_) % capacity_;
        return capacity_ - 1 - used;
    }

    bool empty() const noexcept {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    const int capacity_;
    std::unique_ptr<Element[]> storage_;
    alignas(64) std::atomic<int> head_{0};
    alignas(64) std::atomic<int> tail_{0};
};

}  // namespace sorvane
