#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

namespace sorvane {

int activeProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n >= 1) return n;
    }
    // More cores than one mask holds: what the system has online.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online >= 1 ? int(online) : 1;
}

}  // namespace sorvane
