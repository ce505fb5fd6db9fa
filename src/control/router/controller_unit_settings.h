#pragma once
// A controller unit's own hardware settings, the rows the unit reports when they change on the
// hardware, and the engine commands the microphone and booth settings become.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/engine/engine_command.h"
#include "audio/engine/engine_settings.h"
#include "audio/input/mic_channel.h"

namespace sorvane {

// The microphone's TALKOVER mode and level, which the unit shows as two of its rows.
struct Talkover {
    TalkoverMode mode = TalkoverMode::advanced;
    double levelDB = -18;
};

struct ControllerUnitSettings {
    int backSpinLength = 2;
    bool faderStart = true;
    bool crossfaderReverse = false;
    int cutLag = 7;
    bool levelMeterChannel = true;
    bool micLowLatency = false;
    int smartFaderFader = 0;
    bool slipModeFlashing = true;
    int slipBlinkMode = 1;
    int autoBeatLoop = 1;
    int unitMixerMode = 1;
    int micMaximumInputLevel = 1;
    int masterAttLevel = 1;
    int boothAttLevel = 1;
    int boothMonoStereo = 2;
    bool micPeakLimiter = true;
    bool micPeakLimiterMaster = true;
    bool micPeakLimiterBooth = true;
    int demoMode = 4;
    bool autoStandby = true;
    bool micBoothOutput = true;
    bool micLowCutFilter = true;
    bool micRecOut = true;
    int jogLedBrightness = 4;
    int jogDisplayBrightness = 5;
    int oledBrightness = 3;
    int jogDisplayMode = 1;
    int jogRingColor = 2;
    int jogRingCustomColor = 0;
    int headphoneMonoSplit = 1;
    bool headphoneInvert = false;
    int jogIllumination = 1;
    int talkoverMode = 1;
    int talkoverLevel = 3;
    int crossfaderCurveStep = 16;
    bool operator==(const ControllerUnitSettings&) const = default;

    // Every field in its range: some clamped, others back to their defaults.
    ControllerUnitSettings sanitized() const;
    // Microphone low cut, booth output, master and booth limiters, booth settings.
    std::vector<EngineCommand> engineCommands(bool singleMicLimiter, bool boothLimiterFollowsMaster) const;
    // The five fields other settings own, filled from them (the talkover rows when given).
    ControllerUnitSettings filled(const MixerSettings& mixer, int smartFaderFader,
                                  std::optional<Talkover> talkover = std::nullopt) const;
    // 1 to 4 for a level within 0.01 dB of -6, -12, -18 or -24 dB; else 0 (no level to send).
    static int talkoverLevelIndex(double dB);

    // Writes a reported row into its field; false for a row it does not know.
    static bool applyUnitReport(const std::string& row, int value, ControllerUnitSettings& settings);
    static const std::vector<std::string>& reportRows();
    static constexpr double talkoverLevelsDB[4] = {-6, -12, -18, -24};

    // The stored integer and Bool fields that carry their own names as keys.
    static const std::vector<std::pair<const char*, int ControllerUnitSettings::*>>& round11IntKeys();
    static const std::vector<std::pair<const char*, bool ControllerUnitSettings::*>>& round11BoolKeys();
};

}  // namespace sorvane
