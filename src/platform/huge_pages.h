#pragma once
// Large buffers written once from start to end (a decoded track, the records of a whole library):
// on a machine that gives huge pages only on request, asking for them before the first write
// saves most of the page faults of filling them.
#include <cstddef>

namespace sorvane {

// Asks for huge pages over the whole 2 MiB blocks inside the range; does nothing for a range too
// small to hold two, or where the system has none. Never changes the memory's contents.
void adviseHugePages(void* data, size_t bytes);

}  // namespace sorvane
