#include "platform/realtime.h"

#include <cstdint>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace sorvane::realtime {

namespace {
constinit thread_local int tDepth = 0;
std::atomic<bool> gArmed{false};
}  // namespace

int renderScopeDepth() noexcept { return tDepth; }
RenderScope::RenderScope() noexcept { ++tDepth; }
RenderScope::~RenderScope() { --tDepth; }

void setChecksArmed(bool armed) noexcept { gArmed.store(armed, std::memory_order_relaxed); }
bool checksArmed() noexcept { return gArmed.load(std::memory_order_relaxed); }

void violation(const char* what) noexcept {
    if (!checksArmed()) return;
    // No stdio buffering: write straight to the descriptor.
    static const char prefix[] = "real-time violation: ";
    (void)!::write(2, prefix, sizeof prefix - 1);
    size_t n = 0;
    while (what[n]) ++n;
    (void)!::write(2, what, n);
    (void)!::write(2, "\n", 1);
    std::abort();
}

#if defined(__x86_64__) || defined(__i386__)
// Flush-to-zero (bit 15) and denormals-are-zero (bit 6) of the SSE control register.
DenormalsFlushed::DenormalsFlushed() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
DenormalsFlushed::~DenormalsFlushed() { _mm_setcsr(saved_); }
#elif defined(__aarch64__)
// Flush-to-zero is bit 24 of the floating-point control register.
DenormalsFlushed::DenormalsFlushed() noexcept {
    uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    saved_ = unsigned(fpcr);
    fpcr |= (uint64_t(1) << 24);
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
}
DenormalsFlushed::~DenormalsFlushed() {
    const uint64_t fpcr = saved_;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
}
#else
DenormalsFlushed::DenormalsFlushed() noexcept {}
DenormalsFlushed::~DenormalsFlushed() {}
#endif

}  // namespace sorvane::realtime
