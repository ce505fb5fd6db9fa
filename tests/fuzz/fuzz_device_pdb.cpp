// The players' databases: any bytes as "export.pdb" or "exportExt.pdb", through the row finder,
// the column readers, the history reader and the whole browse contents.
#include "library/device_export/device_browse.h"
#include "library/device_export/device_pdb.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    (void)DeviceBrowse::contents(file);
    (void)DevicePDB::contentRows(file);
    (void)DevicePDB::history(file);
    (void)DevicePDB::deviceName(file);
    (void)DevicePDB::propertyDate(file);
    (void)DevicePDB::extMyTags(file);
    (void)DevicePDB::extSongMyTags(file);
    (void)DevicePDB::extMyTagMasterDBID(file);
    // Every schema over every row of a few tables, whatever the row holds.
    for (uint32_t type : {1u, 3u, 6u, 19u})
        for (int64_t row : DevicePDB::rowOffsets(file, type))
            for (int c = 0; c < int(DevicePDB::content().columns.size()); ++c) {
                (void)DevicePDB::textColumn(file, row, DevicePDB::content(), c);
                (void)DevicePDB::intColumn(file, row, DevicePDB::content(), c);
            }
    for (int64_t at = 0; at < int64_t(size) && at < 64; ++at) (void)DevicePDB::readString(file, at);
    return 0;
}
