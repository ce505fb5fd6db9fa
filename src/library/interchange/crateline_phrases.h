#pragma once
// The song structure the outside DJ software stores in the "PSSI" tag of a track's
// "ANLZ0000.EXT" analysis file: reading the tag (stored plain or masked), naming its entries by
// the track's mood, and placing them on a beat grid as phrases. Stateless; any thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/grid_state.h"
#include "analysis/phrase.h"
#include "library/interchange/crateline_grids.h"

namespace sorvane {

class CratelineVocal;

struct CratelinePhrases {
    struct Entry {
        int64_t beat = 0;  // counted from 1 on the outside grid
        int64_t kind = 0;  // meaning depends on the mood
        int64_t k1 = 0, k2 = 0, k3 = 0;
        bool operator==(const Entry&) const = default;
    };
    struct Info {
        int64_t mood = 0;  // 1 high, 2 mid, 3 low
        int64_t endBeat = 0;
        std::vector<Entry> entries;
        bool operator==(const Info&) const = default;
    };
    struct Named {
        std::string name;
        Phrase::Kind kind = Phrase::Kind::intro;
        bool operator==(const Named&) const = default;
    };

    // The XOR mask the tag may be stored with, from its mood field to its end. The one copy:
    // writers of analysis files and readers of players' song structure use this value too.
    static const std::array<uint8_t, 19> scrambleMask;
    // The one rule, for readers and for the writer of analysis files alike: a tag is stored masked
    // when its mood field (bytes 18 and 19, at least 20 bytes) is not 1, 2 or 3; its entries are
    // 24 to 64 bytes long.
    static bool isMasked(std::span<const uint8_t> tag);
    static bool entrySizeAccepted(uint32_t entrySize) { return entrySize >= 24 && entrySize <= 64; }

    // The entry's name and kind in the track's mood; none for a kind the mood does not name.
    static std::optional<Named> name(int64_t mood, const Entry& entry);
    // One tag's bytes, from its code to its end.
    static std::optional<Info> pssi(std::span<const uint8_t> tag);
    // The first "PSSI" tag of an analysis file, read by positioned reads (never the whole file).
    static std::optional<Info> readFile(const std::filesystem::path& file);
    // The same walk over a whole file in memory.
    static std::optional<Info> read(std::span<const uint8_t> data);
    // The track's tag, found through the analysis-file index: the exact file's, else the one
    // moved candidate's; none when none or several give one.
    static std::optional<Info> info(const std::filesystem::path& track, CratelineVocal& index);
    // The named entries as phrases on `grid`, with strictly increasing start bars.
    static std::vector<Phrase> phrases(const Info& info, const std::function<std::optional<double>(int64_t)>& beatTime,
                                       const GridState& grid);
    // The time of beat `beat` (from 1) on an outside grid; none outside 1 ... 1000000.
    static std::optional<double> beatTime(int64_t beat, const CratelineGrids::Grid& grid);
};

}  // namespace sorvane
