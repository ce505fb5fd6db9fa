#pragma once
// The groove circuit's stored form: one settings record (switches, capture preferences, each
// deck's eight slots, the named presets) kept whole in "settings.json" of the groove folder, and
// the beat times of a dropped file. A damaged entry costs only itself; a file that is not a
// record at all is moved aside before anything can overwrite it.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/json.h"

namespace sorvane {

struct GrooveSlotRecord {
    std::optional<std::string> path;
    std::optional<std::string> factory;  // a bare file name of the built-in loops
    std::string title;
    std::vector<double> beats;
    float gain = 0.5f;
    bool operator==(const GrooveSlotRecord&) const = default;

    OrderedJson toJson() const;
    // None for a slot missing "title", "beats" or "gain", or naming a factory loop by anything
    // but a bare file name.
    static std::optional<GrooveSlotRecord> fromJson(const Json& j);
    static bool bareName(const std::string& name);
};

using GrooveSlots = std::array<std::optional<GrooveSlotRecord>, 8>;

struct GrooveDeckRecord {
    int bank = 0;
    bool multi = false;
    float deckGain = 0.5f;
    GrooveSlots slotRecords{};
    bool operator==(const GrooveDeckRecord&) const = default;
};

struct GroovePresetRecord {
    std::string name;
    GrooveSlots slotRecords{};
    bool operator==(const GroovePresetRecord&) const = default;
};

struct GrooveSettingsRecord {
    bool enabled = true;
    bool shown = false;
    bool loadLock = true;
    bool showTitles = true;
    std::string captureSource = "drums";
    int captureLength = 4;
    std::optional<std::string> captureFolder;
    std::array<GrooveDeckRecord, 4> decks{};
    std::vector<GroovePresetRecord> presets;
    bool operator==(const GrooveSettingsRecord&) const = default;

    OrderedJson toJson() const;
    std::string encode() const;
    // The normalised record; none when the bytes are not a JSON object. Entries that are missing
    // or of the wrong type keep their defaults; a damaged slot or preset is dropped alone.
    static std::optional<GrooveSettingsRecord> decode(std::string_view bytes);

    struct Loaded {
        enum class Status { fresh, read, keptAside, unreadable };
        Status status = Status::fresh;
        // keptAside: where the unusable file went; unreadable: why it could not be moved.
        std::string detail;
    };
    // Reads "settings.json" of the folder. An unusable file is renamed beside itself (never
    // overwritten) and the defaults are used; `loaded` says what happened.
    static GrooveSettingsRecord load(const std::filesystem::path& folder, Loaded* loaded = nullptr);
    // Creates the folder and writes the file atomically.
    Status<FileError> save(const std::filesystem::path& folder) const;
};

namespace GrooveGrid {
// Beat times over a file of `duration` seconds from a constant grid: from the earliest beat at or
// after 0 s, at most 35, none for fewer than two or a grid that is not finite and positive.
std::optional<std::vector<double>> beatTimes(double duration, double bpm, double firstBeat);
}  // namespace GrooveGrid

}  // namespace sorvane
