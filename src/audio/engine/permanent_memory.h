#pragma once
// Memory the render thread reaches through raw pointers for the rest of the process (jog cutter
// banks, metronome click samples): allocated once off the render thread, zeroed, never freed.
// The blocks stay reachable from a process-wide list, so leak checkers do not report them.
#include <cstddef>

namespace sorvane {

// At least one byte; aligned for any scalar type. Thread-safe; never call it on the render thread.
void* allocatePermanent(size_t bytes);

template <class T>
T* allocatePermanentArray(size_t count) {
    return static_cast<T*>(allocatePermanent(sizeof(T) * (count > 0 ? count : 1)));
}

}  // namespace sorvane
