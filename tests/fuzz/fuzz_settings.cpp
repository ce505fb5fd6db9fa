// Settings: a user-defaults file of any content, read by the stores that hold the mixer,
// quantize and analysis settings, and the analysis options from any JSON text. Each input has a
// folder of its own: an unreadable file renamed aside goes with it.
#include "analysis/analysis_options.h"
#include "audio/engine/engine_settings_store.h"
#include "fuzz_support.h"
#include "platform/defaults.h"
#include "platform/json.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        const fuzz::InputFolder folder;
        const auto file = folder.write("settings.json", data, size);
        Defaults defaults(file);  // read now; nothing is written unless a value is set
        (void)loadMixerSettings(defaults);
        (void)loadQuantizeSettings(defaults);
        (void)defaultSmartFaderSettings(defaults);
        (void)AnalysisOptions::loadCurrent(defaults);
    }
    if (auto ordered = parseOrderedJson(fuzz::text(data, size))) (void)AnalysisOptions::fromJson(*ordered);
    if (auto json = parseJson(fuzz::text(data, size))) (void)AnalysisOptions::fromJson(*json);
    return 0;
}
