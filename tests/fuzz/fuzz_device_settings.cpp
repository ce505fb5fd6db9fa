// The players' settings files and link chunks: any bytes under each file name through the origin
// test, the mergers and the reader, and as a player's write through the link.
#include "library/device_export/player_settings.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const DJSystemSettings base;
    for (const char* name : {MySettingsFiles::mySetting, MySettingsFiles::mySetting2, MySettingsFiles::kmxMySetting,
                             MySettingsFiles::devSetting}) {
        (void)MySettingsFiles::origin(bytes, name);
        (void)MySettingsFiles::read(bytes, name, base);
    }
    (void)MySettingsFiles::mergedMySetting(bytes, base);
    (void)MySettingsFiles::mergedMySetting2(bytes, base);
    (void)MySettingsFiles::mergedKMXMySetting(bytes, base);
    const std::vector<uint8_t> extra(bytes.begin(), bytes.end());
    (void)MySettingsLink::applyWrite(bytes, base, extra);
    if (auto applied = MySettingsLink::applyDevWrite(bytes, DevSettings(), extra)) {
        // What lands must be among the allowed values.
        if (!(applied->settings == applied->settings.clamped())) __builtin_trap();
    }
    return 0;
}
