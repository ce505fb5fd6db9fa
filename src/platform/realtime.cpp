#include "platform/realtime.h"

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

}  // namespace sorvane::realtime
