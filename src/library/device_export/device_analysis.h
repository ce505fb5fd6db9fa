#pragma once
// The players' analysis files of one track ("ANLZ0000.DAT", ".EXT" and ".2EX"): beat grid, cue
// lists with colours and comments, seven waveform encodings, vocal levels, and the outside
// software's tags taken over after a check. Pure byte functions; any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/waveform.h"
#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct DeviceBeat {
    int64_t number = 1;  // 1 to 4 in the bar
    double bpm = 0;
    double time = 0;  // seconds
    bool operator==(const DeviceBeat&) const = default;
};

struct DeviceCue {
    std::optional<int64_t> hotCue;  // slot, 0 for A; absent for a memory cue
    double start = 0;
    std::optional<double> end;
    std::string comment;
    std::optional<int64_t> red, green, blue;
    bool hasColor() const { return red && green && blue; }
    bool operator==(const DeviceCue&) const = default;
};

struct DeviceVocal {
    uint16_t version = 0;  // bit 15: the levels are already scrambled
    std::vector<uint8_t> levels;
    bool operator==(const DeviceVocal&) const = default;
};

// The outside software's own tags of a track, whole, as it stored them.
struct CratelineExportSections {
    std::optional<std::vector<uint8_t>> songStructure, seekTable, segmentedKey, datSeekIndex, datPreviewWave, datTinyWave;
    bool isEmpty() const {
        return !songStructure && !seekTable && !segmentedKey && !datSeekIndex && !datPreviewWave && !datTinyWave;
    }
    bool operator==(const CratelineExportSections&) const = default;
};

struct DeviceAnalysis {
    std::string devicePath;
    double duration = 0;
    std::vector<DeviceBeat> beats;
    std::vector<DeviceCue> cues;
    std::optional<Waveform> waveform;
    double waveformShift = 0;
    uint32_t mp3SampleCount = 0;
    std::optional<CratelineExportSections> cratelineSections;
    std::optional<DeviceVocal> vocal;
    bool operator==(const DeviceAnalysis&) const = default;
};

// JSON forms: keys are the field names; absent optionals left out. "number", "bpm", "time",
// "start" and "comment" are required when reading.
Json toJson(const DeviceBeat& beat);
Json toJson(const DeviceCue& cue);
Result<DeviceBeat, JsonError> deviceBeatFromJson(const Json& json);
Result<DeviceCue, JsonError> deviceCueFromJson(const Json& json);

struct DeviceAnalysisFiles {
    using Bytes = std::vector<uint8_t>;
    using View = std::span<const uint8_t>;

    static constexpr int detailPerSecond = 150;
    static constexpr int previewColumns = 400;
    static constexpr int tinyColumns = 100;
    static constexpr int colorPreviewColumns = 1200;
    static constexpr double maxDuration = 21600;
    static constexpr int maxCues = 1000;

    static Bytes dat(const DeviceAnalysis& analysis);
    static Bytes ext(const DeviceAnalysis& analysis);
    static Bytes twoEx(const DeviceAnalysis& analysis);

    // Framing.
    static Bytes tag(std::string_view code, const Bytes& header, const Bytes& body);
    static Bytes file(const std::vector<Bytes>& tags);
    static uint32_t rd32(View bytes, int64_t at);  // 0 outside the bytes
    static uint32_t ms(double seconds);

    // Tags.
    static Bytes path(const std::string& devicePath);
    static Bytes beatGrid(const std::vector<DeviceBeat>& beats);
    static std::vector<DeviceCue> ordered(const std::vector<DeviceCue>& cues, bool hot, int slotsFrom, int slotsTo);
    static Bytes cueList(const std::vector<DeviceCue>& cues, bool hot, int slotsFrom, int slotsTo);
    static Bytes extendedCueList(const std::vector<DeviceCue>& cues, bool hot);
    static Bytes emptyMemoryCueList();
    static Bytes waveNormalizeCoef();
    static std::optional<Bytes> vocalDetect(const DeviceVocal& vocal);
    static void scrambleSongStructure(Bytes& tag);
    static size_t scrambleVocal(Bytes& levels);

    // Copies of the outside software's tags, checked and rebuilt; none when refused.
    static std::optional<Bytes> localVBR(View source);
    static std::optional<Bytes> localWave(std::string_view code, View source);
    static std::optional<Bytes> segmentedKey(View source);
    static std::optional<Bytes> seekTable(View source);
    static std::optional<Bytes> songStructure(View source);

    // Cue colours.
    static uint8_t memoryColorID(const DeviceCue& cue);
    static uint8_t hotCueColorCode(int64_t red, int64_t green, int64_t blue);
    static uint32_t devicePadColor(int64_t code);

    // Readers of the files back, bounded by the bytes whatever they hold.
    struct TagPlace {
        std::string code;
        int64_t offset = 0, length = 0;
    };
    static std::vector<TagPlace> tags(View file);
    static std::optional<std::string> readPath(View file);
    static std::vector<DeviceBeat> readBeats(View file);
    // The cues of the extended lists (hot cues A to P and memory cues), with comments; colours are
    // the ones the players show.
    static std::vector<DeviceCue> readCues(View file);

    // The track's waveform resampled into the players' columns.
    struct Column {
        int l = 0, m = 0, h = 0;
        bool operator==(const Column&) const = default;
    };
    struct Waves {
        std::vector<uint8_t> low, mid, high;
        double pointsPerSecond = 100;
        double shift = 0;
        double duration = 0;

        explicit Waves(const DeviceAnalysis& analysis);
        Column bands(double from, double to) const;
        std::vector<Column> columns(int count) const;
        std::vector<Column> detailColumns() const;
        int64_t detailCount() const;
        Bytes preview() const;
        Bytes tiny() const;
        Bytes monoDetail() const;
        Bytes colorDetail() const;
        Bytes colorPreview() const;
        Bytes threeBandDetail() const;
        Bytes threeBandPreview() const;
    };
};

}  // namespace sorvane
