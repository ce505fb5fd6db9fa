#include "control/router/unit_setting_rows.h"

#include <algorithm>
#include <cmath>

#include "control/router/model_traits.h"

namespace sorvane::UnitSettingRows {

namespace {

std::optional<uint8_t> onOff(bool on) { return uint8_t(on ? 127 : 0); }

std::optional<uint8_t> twoWay(int v) {
    if (v == 1) return uint8_t(0);
    if (v == 2) return uint8_t(127);
    return std::nullopt;
}

std::optional<uint8_t> steps16(int v, int n) {
    if (v < 1 || v > n) return std::nullopt;
    return uint8_t((v - 1) * 16);
}

bool among(const std::vector<std::string>& list, const std::string& row) {
    return std::find(list.begin(), list.end(), row) != list.end();
}

}  // namespace

const std::vector<std::string>& rows() {
    static const std::vector<std::string> r = {"BackSpinLengthSetting",    "FaderStartSetting",
                                               "CrossFaderReverseSetting", "CrossFaderCutLagSetting",
                                               "LevelMeterSetting",        "MicInputSetting",
                                               "FaderForSmartFaderSetting", "SlipModeFlashingSetting",
                                               "SlipButtonFlashingSetting"};
    return r;
}

const std::vector<std::string>& masterRows() {
    static const std::vector<std::string> r = {"MasterMonoStereoSetting", "MasterPeakLimiterSetting"};
    return r;
}

const std::vector<std::string>& round11Rows() {
    static const std::vector<std::string> r = {
        "OnJogIndicatorSetting",       "MixerModeSetting",          "MicInputLevelSetting",
        "MasterAttLevelSetting",       "BoothAttLevelSetting",      "BoothMonoStereoSetting",
        "MicPeakLimiterSetting",       "MicPeakLimiterMasterSetting", "MicPeakLimiterBoothSetting",
        "DemoModeSetting",             "AutoStandbySetting",        "CrossFaderCurveSetting",
        "MicBoothOutputSetting",       "JogBrightnessSetting",      "LcdBrightnessSetting",
        "OledBrightnessSetting",       "TalkoverModeSetting",       "TalkoverLevelSetting",
        "MicLowCutFilterSetting",      "JogLcdDefaultDisplaySetting", "JogRingColorSetting",
        "HeadphoneMonoSplitSetting",   "HeadphoneInvertSetting",    "MicRecOutSetting"};
    return r;
}

std::vector<std::string> initialisationRows(bool flag) {
    std::vector<std::string> r = {"OnJogIndicatorSetting",   "SlipModeFlashingSetting", "SlipButtonFlashingSetting",
                                  "MixerModeSetting",        "FaderStartSetting",       "CrossFaderReverseSetting",
                                  "MicInputLevelSetting",    "LevelMeterSetting",       "BackSpinLengthSetting",
                                  "JogBrightnessSetting",    "MicInputSetting",         "MicLowCutFilterSetting",
                                  "JogLcdDefaultDisplaySetting", "FaderForSmartFaderSetting", "JogRingColorSetting",
                                  "MicRecOutSetting"};
    if (!flag)
        for (const char* more : {"CrossFaderCutLagSetting", "MicBoothOutputSetting", "LcdBrightnessSetting",
                                 "OledBrightnessSetting"})
            r.emplace_back(more);
    return r;
}

std::optional<uint8_t> value(const ControllerUnitSettings& s, const std::string& row) {
    if (row == "BackSpinLengthSetting") return steps16(s.backSpinLength, 3);
    if (row == "FaderStartSetting") return onOff(s.faderStart);
    if (row == "CrossFaderReverseSetting") return uint8_t(0);
    if (row == "CrossFaderCutLagSetting") {
        if (s.cutLag < 0 || s.cutLag > 127) return std::nullopt;
        return uint8_t(std::min(s.cutLag, 52));
    }
    if (row == "LevelMeterSetting") return onOff(!s.levelMeterChannel);
    if (row == "MicInputSetting") return onOff(!s.micLowLatency);
    if (row == "FaderForSmartFaderSetting") {
        if (s.smartFaderFader < 0 || s.smartFaderFader > 2) return std::nullopt;
        return uint8_t(s.smartFaderFader * 16);
    }
    if (row == "SlipModeFlashingSetting") return onOff(s.slipModeFlashing);
    if (row == "SlipButtonFlashingSetting") return twoWay(s.slipBlinkMode);
    return round11Value(s, row);
}

std::optional<uint8_t> round11Value(const ControllerUnitSettings& s, const std::string& row) {
    if (row == "OnJogIndicatorSetting") return steps16(s.jogIllumination, 6);
    if (row == "MixerModeSetting") return twoWay(s.unitMixerMode);
    if (row == "MicInputLevelSetting") return twoWay(s.micMaximumInputLevel);
    if (row == "MasterAttLevelSetting") return steps16(s.masterAttLevel, 3);
    if (row == "BoothAttLevelSetting") return steps16(s.boothAttLevel, 3);
    if (row == "BoothMonoStereoSetting") return twoWay(s.boothMonoStereo);
    if (row == "MicPeakLimiterSetting") return onOff(s.micPeakLimiter);
    if (row == "MicPeakLimiterMasterSetting") return onOff(s.micPeakLimiterMaster);
    if (row == "MicPeakLimiterBoothSetting") return onOff(s.micPeakLimiterBooth);
    if (row == "DemoModeSetting") return steps16(s.demoMode, 5);
    if (row == "AutoStandbySetting") return onOff(s.autoStandby);
    if (row == "CrossFaderCurveSetting") return uint8_t(std::clamp(s.crossfaderCurveStep, 0, 32));
    if (row == "MicBoothOutputSetting") return onOff(s.micBoothOutput);
    if (row == "JogBrightnessSetting") return steps16(s.jogLedBrightness, 4);
    if (row == "LcdBrightnessSetting") return steps16(s.jogDisplayBrightness, 5);
    if (row == "OledBrightnessSetting") return steps16(s.oledBrightness, 3);
    if (row == "TalkoverModeSetting") {
        if (s.talkoverMode == 1) return uint8_t(127);
        if (s.talkoverMode == 2) return uint8_t(0);
        return std::nullopt;
    }
    if (row == "TalkoverLevelSetting") return steps16(s.talkoverLevel, 4);
    if (row == "MicLowCutFilterSetting") return onOff(s.micLowCutFilter);
    if (row == "JogLcdDefaultDisplaySetting") return twoWay(s.jogDisplayMode);
    if (row == "JogRingColorSetting") {
        if (s.jogRingColor == 1) return uint8_t(0);
        if (s.jogRingColor == 2) return uint8_t(32);
        if (s.jogRingColor == 3 && s.jogRingCustomColor >= 0 && s.jogRingCustomColor <= 16)
            return uint8_t(64 + s.jogRingCustomColor);
        return std::nullopt;
    }
    if (row == "HeadphoneMonoSplitSetting") return twoWay(s.headphoneMonoSplit);
    if (row == "HeadphoneInvertSetting") return onOff(s.headphoneInvert);
    if (row == "MicRecOutSetting") return onOff(s.micRecOut);
    return std::nullopt;
}

bool initFlag(const std::string& profileName) {
    const std::string key = ModelTraits::key(profileName);
    return key == "KDC1000" || key == "KDCFLX10";
}

std::pair<bool, bool> engineTraits(const std::string& profileName) {
    const std::string key = ModelTraits::key(profileName);
    return {key == "KDCRB" || key == "KDCRR", key == "KDCRR"};
}

bool isUnitSettingRow(const ControlBinding& b) {
    if (!b.action) return false;
    if (!among(rows(), *b.action) && !among(masterRows(), *b.action) && !among(round11Rows(), *b.action)) return false;
    return b.has("UnitSetting") || b.kind == ControlKind::indicator || b.kind == ControlKind::value;
}

int crossfaderCurveStep(float curve) {
    if (!std::isfinite(curve)) return 16;
    return int(std::round(double(std::clamp(curve, 0.0f, 1.0f)) * 32));
}

std::optional<double> autoBeatLoopBeats(int step) {
    if (step < 2 || step > 7) return std::nullopt;
    return std::pow(2.0, step - 2);
}

double cutLagMillimetres(int step) { return (std::clamp(step, 0, 52) + 3) / 10.0; }

}  // namespace sorvane::UnitSettingRows
