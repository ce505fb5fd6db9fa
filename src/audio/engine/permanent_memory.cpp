#include "audio/engine/permanent_memory.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace sorvane {

namespace {
std::mutex& registryLock() {
    static std::mutex m;
    return m;
}
// Deliberately never destroyed: the blocks must outlive every static destructor too.
std::vector<void*>* registry() {
    static auto* blocks = new std::vector<void*>();
    return blocks;
}
}  // namespace

void* allocatePermanent(size_t bytes) {
    void* p = std::calloc(bytes > 0 ? bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    std::lock_guard<std::mutex> lock(registryLock());
    registry()->push_back(p);
    return p;
}

}  // namespace sorvane
