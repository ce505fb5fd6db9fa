#pragma once
// How many processor cores this process may run on.
namespace sorvane {

// The cores in the process's affinity mask (what `taskset` or a container grants), not the
// machine's total; at least 1.
int activeProcessorCount();

}  // namespace sorvane
