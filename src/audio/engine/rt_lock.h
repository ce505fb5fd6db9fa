#pragma once
// Small locks for state shared with the render thread. The render thread may only try-lock;
// a blocking lock taken inside a render scope is a violation.
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/realtime.h"

namespace sorvane {

class UnfairLock {
public:
    void lock() noexcept {
        if (realtime::inRenderScope()) realtime::violation("blocking lock on the render thread");
        while (flag_.exchange(true, std::memory_order_acquire)) {
            while (flag_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    bool try_lock() noexcept {
        return !flag_.load(std::memory_order_relaxed) && !flag_.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { flag_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};

// A value published by the render thread with a try-lock (a write is skipped while a reader
// holds the lock) and read elsewhere with a blocking lock.
template <class T>
class PublishedBox {
public:
    bool tryPublish(const T& value) noexcept {
        if (!lock_.try_lock()) return false;
        value_ = value;
        lock_.unlock();
        return true;
    }
    T read() const {
        std::lock_guard<UnfairLock> guard(lock_);
        return value_;
    }

private:
    mutable UnfairLock lock_;
    T value_{};
};

}  // namespace sorvane
