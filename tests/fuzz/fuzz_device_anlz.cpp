// The players' analysis files: any bytes as a whole file through the tag walk and the path, grid
// and cue readers, and as an outside tag through the checks that take it over.
#include "library/device_export/device_analysis.h"
#include "library/interchange/crateline_phrases.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    (void)DeviceAnalysisFiles::tags(bytes);
    (void)DeviceAnalysisFiles::readPath(bytes);
    (void)DeviceAnalysisFiles::readBeats(bytes);
    (void)DeviceAnalysisFiles::readCues(bytes);
    (void)DeviceAnalysisFiles::localVBR(bytes);
    (void)DeviceAnalysisFiles::localWave("PWAV", bytes);
    (void)DeviceAnalysisFiles::localWave("PWV2", bytes);
    (void)DeviceAnalysisFiles::segmentedKey(bytes);
    (void)DeviceAnalysisFiles::seekTable(bytes);
    if (auto structure = DeviceAnalysisFiles::songStructure(bytes)) (void)CratelinePhrases::pssi(*structure);
    return 0;
}
