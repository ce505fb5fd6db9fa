// Real-time guard of the audio test binary: allocation and freeing are replaced, and inside a
// render scope (the engine's render entry, every device callback) they abort the test run.
// Sanitizer builds keep their own allocators and go without the guard.
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "platform/realtime.h"

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define SORVANE_RT_GUARD 0
#else
#define SORVANE_RT_GUARD 1
#endif

namespace {
struct Arm {
    Arm() {
        sorvane::realtime::setChecksArmed(true);
        // Engines built test after test allocate the same large buffers: fixed thresholds keep
        // them in the heap instead of mapping and faulting in fresh pages each time, which
        // glibc's sliding threshold does or not depending on the order of earlier frees.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
} arm;
}  // namespace

#if SORVANE_RT_GUARD
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
inline void check(const char* what) {
    if (sorvane::realtime::inRenderScope()) sorvane::realtime::violation(what);
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    check("malloc on the render thread");
    return __libc_malloc(n);
}
void free(void* p) {
    if (p) check("free on the render thread");
    __libc_free(p);
}
void* calloc(size_t a, size_t b) {
    check("calloc on the render thread");
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    check("realloc on the render thread");
    return __libc_realloc(p, n);
}
}

namespace {
void* allocate(size_t n) {
    check("operator new on the render thread");
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* allocateAligned(size_t n, std::align_val_t a) {
    check("operator new on the render thread");
    if (void* p = __libc_memalign(size_t(a), n ? n : 1)) return p;
    throw std::bad_alloc();
}
void release(void* p) {
    if (!p) return;
    check("operator delete on the render thread");
    __libc_free(p);
}
}  // namespace

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
#endif
