// Settings files of any content: the groove settings, the lighting setup and the browse settings
// (the user defaults and the outside software's browse file). Each is read, saved and read again
// in a folder of this input alone; a record that reads saves to one that reads back the same.
#include "fuzz_support.h"
#include "library/browse/browser_settings.h"
#include "library/interchange/crateline_browse_settings.h"
#include "lighting/lighting_settings.h"
#include "model/features/groove_model.h"
#include "platform/defaults.h"
#include "platform/json.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InputFolder folder;
    {
        const auto groove = folder.path() / "Groove";
        std::filesystem::create_directories(groove);
        folder.write("Groove/settings.json", data, size);
        GrooveModel first(groove);
        first.setShown(!first.settings().shown);
        const GrooveModel again(groove);
        fuzz::check(again.settings() == first.settings());
    }
    {
        const auto file = folder.write("lighting.json", data, size);
        if (auto setup = LightingSetup::load(file)) {
            setup->save(file);
            auto back = LightingSetup::load(file);
            fuzz::check(back.has_value() && back->settings == setup->settings);
        }
        if (auto json = parseJson(fuzz::text(data, size)))
            if (auto settings = LightingSettings::fromJson(*json))
                fuzz::check(LightingSettings::fromJson(settings->toJson()) == settings);
    }
    {
        const auto file = folder.write("browse.json", data, size);
        (void)CratelineBrowseSettings::writeMyTag(file);
        Defaults defaults(file);
        (void)PlaybackTimeSetting::load(defaults);
        (void)AutoRelocateFolderChoice::load(defaults, true);
        (void)MediaBrowserVisibility::load(defaults, false);
        (void)BrowserTextSetting::load(defaults);
    }
    return 0;
}
