#pragma once
// The persisted forms of the mixer and quantize settings in the user defaults ("mixerSettings",
// "quantizeSettings", "smartFaderRecommendedCurve"). A missing key or a value of the wrong type
// takes the field's default.
#include "audio/engine/engine_settings.h"

namespace sorvane {

class Defaults;

MixerSettings loadMixerSettings(const Defaults& defaults);
void saveMixerSettings(const MixerSettings& settings, Defaults& defaults);
QuantizeSettings loadQuantizeSettings(const Defaults& defaults);
void saveQuantizeSettings(const QuantizeSettings& settings, Defaults& defaults);
// True when the key is missing or holds no Bool.
bool savedRecommendedCurve(const Defaults& defaults);
// SmartFaderSettings() with the saved recommended-curve choice.
SmartFaderSettings defaultSmartFaderSettings(const Defaults& defaults);

}  // namespace sorvane
