#pragma once
// Intrusive reference counting for the objects that travel to the render thread as raw
// retained references (tracks, beat maps, stem sets). The render thread never releases.
#include <atomic>
#include <cstdint>
#include <utility>

namespace sorvane {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    void retain() const noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int64_t retainCount() const noexcept { return count_.load(std::memory_order_relaxed); }
    // Retains only while someone still holds the object (for weak look-ups).
    bool tryRetain() const noexcept {
        int64_t c = count_.load(std::memory_order_relaxed);
        while (c > 0)
            if (count_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) return true;
        return false;
    }

protected:
    virtual ~RefCounted() = default;

private:
    mutable std::atomic<int64_t> count_{1};
};

// A strong reference on the main side. `adopt` takes over a reference already held.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    static Ref adopt(T* p) { Ref r; r.p_ = p; return r; }
    static Ref retain(T* p) { if (p) p->retain(); return adopt(p); }
    Ref(const Ref& o) : p_(o.p_) { if (p_) p_->retain(); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(Ref<U>&& o) noexcept : p_(o.leak()) {}
    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }
    ~Ref() { if (p_) p_->release(); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* leak() { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> makeRef(Args&&... args) { return Ref<T>::adopt(new T(std::forward<Args>(args)...)); }

}  // namespace sorvane
