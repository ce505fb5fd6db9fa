// The model's tests run under a QCoreApplication: model objects use timers and queued calls.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <malloc.h>

int main(int argc, char** argv) {
    // Engines built test after test allocate the same large buffers: fixed thresholds keep them in
    // the heap instead of mapping and faulting in fresh pages each time.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
