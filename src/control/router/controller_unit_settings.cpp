#include "control/router/controller_unit_settings.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "audio/input/mic_channel.h"

namespace sorvane {

namespace {
int inRange(int v, int lo, int hi, int fallback) { return v >= lo && v <= hi ? v : fallback; }
}  // namespace

ControllerUnitSettings ControllerUnitSettings::sanitized() const {
    ControllerUnitSettings s = *this;
    s.backSpinLength = std::clamp(s.backSpinLength, 1, 3);
    s.cutLag = std::clamp(s.cutLag, 0, 52);
    s.smartFaderFader = std::clamp(s.smartFaderFader, 0, 2);
    s.autoBeatLoop = inRange(s.autoBeatLoop, 1, 7, 1);
    s.unitMixerMode = inRange(s.unitMixerMode, 1, 2, 1);
    s.micMaximumInputLevel = inRange(s.micMaximumInputLevel, 1, 2, 1);
    s.masterAttLevel = inRange(s.masterAttLevel, 1, 3, 1);
    s.boothAttLevel = inRange(s.boothAttLevel, 1, 3, 1);
    s.boothMonoStereo = inRange(s.boothMonoStereo, 1, 2, 2);
    s.demoMode = inRange(s.demoMode, 1, 5, 4);
    s.jogLedBrightness = inRange(s.jogLedBrightness, 1, 4, 4);
    s.jogDisplayBrightness = inRange(s.jogDisplayBrightness, 1, 5, 5);
    s.oledBrightness = inRange(s.oledBrightness, 1, 3, 3);
    s.jogDisplayMode = inRange(s.jogDisplayMode, 1, 2, 1);
    s.jogRingColor = inRange(s.jogRingColor, 1, 3, 2);
    s.jogRingCustomColor = inRange(s.jogRingCustomColor, 0, 16, 0);
    s.headphoneMonoSplit = inRange(s.headphoneMonoSplit, 1, 2, 1);
    s.jogIllumination = inRange(s.jogIllumination, 1, 6, 1);
    s.talkoverMode = inRange(s.talkoverMode, 1, 2, 1);
    s.talkoverLevel = inRange(s.talkoverLevel, 0, 4, 3);
    s.crossfaderCurveStep = inRange(s.crossfaderCurveStep, 0, 32, 16);
    return s;
}

std::vector<EngineCommand> ControllerUnitSettings::engineCommands(bool singleMicLimiter,
                                                                 bool boothLimiterFollowsMaster) const {
    const bool master = singleMicLimiter ? micPeakLimiter : micPeakLimiterMaster;
    const bool booth = singleMicLimiter ? micPeakLimiter : micPeakLimiterBooth;
    return {MicControl::of(MicControlKind::lowCut, micLowCutFilter).command(),
            MicControl::of(MicControlKind::toBooth, micBoothOutput).command(),
            MicControl::of(MicControlKind::limiterMaster, master).command(),
            MicControl::of(MicControlKind::limiterBooth, booth).command(),
            EngineCommand::booth(BoothSettings{boothMonoStereo == 1, boothLimiterFollowsMaster})};
}

ControllerUnitSettings ControllerUnitSettings::filled(const MixerSettings& mixer, int fader,
                                                     std::optional<Talkover> talkover) const {
    ControllerUnitSettings s = *this;
    s.crossfaderReverse = mixer.crossfaderReverse;
    const float step = std::isfinite(mixer.crossfaderCurve) ? std::round(mixer.crossfaderCurve * 32) : 16;
    s.crossfaderCurveStep = int(std::clamp(step, 0.0f, 32.0f));
    s.smartFaderFader = fader;
    if (talkover) {
        s.talkoverMode = talkover->mode == TalkoverMode::advanced ? 1 : 2;
        s.talkoverLevel = talkoverLevelIndex(talkover->levelDB);
    }
    return s.sanitized();
}

int ControllerUnitSettings::talkoverLevelIndex(double dB) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(dB - talkoverLevelsDB[i]) <= 0.01) return i + 1;
    return 0;
}

bool ControllerUnitSettings::applyUnitReport(const std::string& row, int value, ControllerUnitSettings& s) {
    using U = ControllerUnitSettings;
    static const std::map<std::string, int U::*> ints = {
        {"MasterAttLevelSetting", &U::masterAttLevel},       {"BoothAttLevelSetting", &U::boothAttLevel},
        {"BoothMonoStereoSetting", &U::boothMonoStereo},     {"DemoModeSetting", &U::demoMode},
        {"TalkoverModeSetting", &U::talkoverMode},           {"TalkoverLevelSetting", &U::talkoverLevel},
        {"CrossFaderCutLagSetting", &U::cutLag},             {"CrossFaderCurveSetting", &U::crossfaderCurveStep},
        {"LcdBrightnessSetting", &U::jogDisplayBrightness},  {"OledBrightnessSetting", &U::oledBrightness},
        {"JogBrightnessSetting", &U::jogLedBrightness},      {"HeadphoneMonoSplitSetting", &U::headphoneMonoSplit}};
    static const std::map<std::string, bool U::*> bools = {
        {"MicPeakLimiterSetting", &U::micPeakLimiter},
        {"AutoStandbySetting", &U::autoStandby},
        {"MicBoothOutputSetting", &U::micBoothOutput},
        {"MicPeakLimiterMasterSetting", &U::micPeakLimiterMaster},
        {"MicPeakLimiterBoothSetting", &U::micPeakLimiterBooth},
        {"HeadphoneInvertSetting", &U::headphoneInvert},
        {"MicLowCutFilterSetting", &U::micLowCutFilter}};
    if (auto it = ints.find(row); it != ints.end()) {
        s.*(it->second) = value;
        return true;
    }
    if (auto it = bools.find(row); it != bools.end()) {
        s.*(it->second) = value != 0;
        return true;
    }
    return false;
}

const std::vector<std::string>& ControllerUnitSettings::reportRows() {
    static const std::vector<std::string> rows = {
        "MasterAttLevelSetting",      "BoothAttLevelSetting",        "BoothMonoStereoSetting", "MicPeakLimiterSetting",
        "DemoModeSetting",            "AutoStandbySetting",          "MicBoothOutputSetting",
        "MicPeakLimiterMasterSetting", "MicPeakLimiterBoothSetting", "TalkoverModeSetting",    "TalkoverLevelSetting",
        "CrossFaderCutLagSetting",    "CrossFaderCurveSetting",      "LcdBrightnessSetting",   "OledBrightnessSetting",
        "JogBrightnessSetting",       "HeadphoneMonoSplitSetting",   "HeadphoneInvertSetting", "MicLowCutFilterSetting"};
    return rows;
}

const std::vector<std::pair<const char*, int ControllerUnitSettings::*>>& ControllerUnitSettings::round11IntKeys() {
    using U = ControllerUnitSettings;
    static const std::vector<std::pair<const char*, int U::*>> keys = {
        {"unitMixerMode", &U::unitMixerMode},           {"micMaximumInputLevel", &U::micMaximumInputLevel},
        {"masterAttLevel", &U::masterAttLevel},         {"boothAttLevel", &U::boothAttLevel},
        {"boothMonoStereo", &U::boothMonoStereo},       {"demoMode", &U::demoMode},
        {"jogLedBrightness", &U::jogLedBrightness},     {"jogDisplayBrightness", &U::jogDisplayBrightness},
        {"oledBrightness", &U::oledBrightness},         {"jogDisplayMode", &U::jogDisplayMode},
        {"jogRingColor", &U::jogRingColor},             {"jogRingCustomColor", &U::jogRingCustomColor},
        {"headphoneMonoSplit", &U::headphoneMonoSplit}, {"jogIllumination", &U::jogIllumination}};
    return keys;
}

const std::vector<std::pair<const char*, bool ControllerUnitSettings::*>>& ControllerUnitSettings::round11BoolKeys() {
    using U = ControllerUnitSettings;
    static const std::vector<std::pair<const char*, bool U::*>> keys = {
        {"micPeakLimiter", &U::micPeakLimiter},   {"micPeakLimiterMaster", &U::micPeakLimiterMaster},
        {"micPeakLimiterBooth", &U::micPeakLimiterBooth}, {"autoStandby", &U::autoStandby},
        {"micBoothOutput", &U::micBoothOutput},   {"micLowCutFilter", &U::micLowCutFilter},
        {"micRecOut", &U::micRecOut},             {"headphoneInvert", &U::headphoneInvert}};
    return keys;
}

}  // namespace sorvane
