#pragma once
// The DJ system's settings as the players and the mixer take them: the display settings
// (DEVSETTING.DAT), the player and mixer settings (MYSETTING.DAT, MYSETTING2.DAT,
// KMXMYSETTING.DAT), the files' frame, origin test, merging and reading, and the chunks exchanged
// over the player link. Pure byte functions; any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct DevSettings {
    int64_t overviewWaveform = 1, waveformColor = 1, keyDisplay = 1, waveformPosition = 1, waveformDivisions = 1,
            jogImage = 1, showUsername = 1;

    struct Choice {
        const char* name;
        int64_t DevSettings::*field;
        std::vector<int64_t> allowed;
    };
    static const std::vector<Choice>& choices();
    // Every field outside its allowed values becomes 1.
    DevSettings clamped() const;
    // A usable 32-byte settings chunk (more lenient than the allowed values).
    static bool isValidChunk(std::span<const uint8_t> chunk);
    Json toJson() const;
    static Result<DevSettings, JsonError> fromJson(const Json& json);
    bool operator==(const DevSettings&) const = default;
};

struct DJSystemSettings {
    int64_t onAirDisplay = 1, lcdBrightness = 3, quantize = 1, autoCueLevel = 8, language = 1, jogRingBrightness = 2,
            jogRingIndicator = 1, slipFlashing = 1, discSlotIllumination = 2, ejectLoadLock = 0, sync = 0, playMode = 1,
            quantizeBeatValue = 0, hotCueAutoLoad = 1, hotCueColor = 0, needleLock = 1, timeModeRemain = 1,
            jogModeVinyl = 1, autoCue = 1, masterTempo = 0, tempoRange = 1, phaseMeter = 0, vinylSpeedAdjust = 1,
            jogDisplayMode = 0, padBrightness = 3, jogLcdBrightness = 3, waveformDivisions = 1, gateCue = 0,
            overwriteCueWithHotCue = 0, waveformPhaseMeter = 0, beatJumpBeatValue = 5, channelFaderCurve = 1,
            crossfaderCurve = 2, headphonesPreEQ = 0, monoSplitA = 0, monoSplitB = 2, beatFxQuantize = 1, micLowCut = 1,
            talkOverMode = 0, talkOverLevel = 1, midiChannel = 0, midiButtonType = 0, displayBrightness = 5,
            indicatorBrightness = 2, longFaderCurve = 0, micEchoBeat = 4;

    struct Range {
        const char* name;
        int64_t DJSystemSettings::*field;
        int64_t low, high;
    };
    // The 46 fields in declaration order, with their closed ranges.
    static const std::vector<Range>& ranges();
    static const std::array<std::pair<uint8_t, uint8_t>, 8> micEchoFractions;
    // Every field outside its range becomes its default.
    DJSystemSettings clamped() const;
    Json toJson() const;
    static Result<DJSystemSettings, JsonError> fromJson(const Json& json);
    bool operator==(const DJSystemSettings&) const = default;
};

struct MySettingsFiles {
    using Bytes = std::vector<uint8_t>;
    using View = std::span<const uint8_t>;
    enum class Origin { crateline, equipment, invalid };

    static constexpr const char* mySetting = "MYSETTING.DAT";
    static constexpr const char* mySetting2 = "MYSETTING2.DAT";
    static constexpr const char* kmxMySetting = "KMXMYSETTING.DAT";
    static constexpr const char* devSetting = "DEVSETTING.DAT";
    static constexpr size_t fileSize = 148, kmxFileSize = 160, devFileSize = 140;
    struct SlotDefine {
        uint8_t lowest, highest;
        bool mayBeEmpty;
    };
    static const std::array<SlotDefine, 18> kmxSlotDefines;

    static uint16_t crc16(View bytes);  // CRC-16/XMODEM
    static uint32_t get32(View bytes, int64_t at);  // 0 outside the bytes
    static std::string text(View bytes, int64_t at);
    static Bytes header(std::string_view brand, std::string_view software, std::string_view version);

    static Bytes mySettingData(const DJSystemSettings& settings);
    static Bytes mySetting2Data(const DJSystemSettings& settings);
    static Bytes file(View body);
    static Bytes mySettingFile(const DJSystemSettings& settings);
    static Bytes mySetting2File(const DJSystemSettings& settings);
    static Bytes kmxSlots(const DJSystemSettings& settings);
    static Bytes kmxMySettingFile(const DJSystemSettings& settings);
    static Bytes devSettingFile(const DevSettings& settings);
    // Every display field 1 but the waveform colour.
    static Bytes devSettingFile(int64_t waveformColor);

    static Origin origin(View data, std::string_view name);
    static std::optional<Bytes> mergedMySetting(View drive, const DJSystemSettings& settings);
    static std::optional<Bytes> mergedMySetting2(View drive, const DJSystemSettings& settings);
    static std::optional<Bytes> mergedKMXMySetting(View drive, const DJSystemSettings& settings);
    static uint8_t mergedKMXSlot(size_t index, uint8_t drive, uint8_t fresh);
    static std::optional<DJSystemSettings> read(View data, std::string_view name, const DJSystemSettings& base);
};

struct MySettingsLink {
    using Bytes = std::vector<uint8_t>;
    using View = std::span<const uint8_t>;
    struct Applied {
        DJSystemSettings settings;
        Bytes extra;
    };
    struct DevApplied {
        DevSettings settings;
        Bytes extra;
    };
    static Bytes chunk(const DJSystemSettings& settings, const std::optional<Bytes>& extra);
    static Applied applyWrite(View payload, const DJSystemSettings& settings, const std::optional<Bytes>& extra);
    static void checkInvalidFields(Bytes& body);
    static Bytes devChunk(const DevSettings& settings, const std::optional<Bytes>& extra, int kind);
    // A player's display-settings write; its values are clamped to the allowed ones before they
    // reach the settings or any file.
    static std::optional<DevApplied> applyDevWrite(View payload, const DevSettings& settings, const std::optional<Bytes>& extra);
};

}  // namespace sorvane
