// The guard itself: an allocation inside a render scope aborts; outside it is fine.
#include <gtest/gtest.h>

#include <memory>

#include "audio/engine/rt_lock.h"
#include "platform/realtime.h"

namespace rt_guard_test {

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
TEST(RealtimeGuardDeathTest, AllocationInRenderScopeAborts) {
    EXPECT_DEATH(
        {
            sorvane::realtime::RenderScope scope;
            auto p = std::make_unique<int[]>(64);
            (void)p;
        },
        "real-time violation");
}
#endif

TEST(RealtimeGuardDeathTest, BlockingLockInRenderScopeAborts) {
    sorvane::UnfairLock lock;
    EXPECT_DEATH(
        {
            sorvane::realtime::RenderScope scope;
            lock.lock();
        },
        "real-time violation");
    sorvane::realtime::RenderScope scope;
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

}  // namespace rt_guard_test
