#pragma once
// Marks the code that runs on a real-time audio thread. Inside a render scope nothing may
// allocate, free, lock or wait; test builds check this (a replaced allocator and the lock type
// consult `inRenderScope`).
#include <atomic>

namespace sorvane::realtime {

// Depth of render scopes on the calling thread.
int renderScopeDepth() noexcept;
inline bool inRenderScope() noexcept { return renderScopeDepth() > 0; }

class RenderScope {
public:
    RenderScope() noexcept;
    ~RenderScope();
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;
};

// Flushes denormal floats to zero on the calling thread while it lives (the render thread's
// filters and feedback lines would otherwise crawl through denormal tails), restoring the
// previous mode afterwards.
class DenormalsFlushed {
public:
    DenormalsFlushed() noexcept;
    ~DenormalsFlushed();
    DenormalsFlushed(const DenormalsFlushed&) = delete;
    DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;

private:
    unsigned saved_ = 0;
};

// Called when render-side code did something it must not do (a blocking lock). Aborts when a
// check is armed (tests), otherwise does nothing.
void violation(const char* what) noexcept;
void setChecksArmed(bool armed) noexcept;
bool checksArmed() noexcept;

}  // namespace sorvane::realtime
