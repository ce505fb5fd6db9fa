#pragma once
// The pure planning of a deck load from its sources: which grid the deck plays, the engine
// commands that set the deck up, the first cue and the cue colours and comments to show.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/cue_store.h"
#include "analysis/grid_state.h"
#include "analysis/musical_key.h"
#include "analysis/track_edits_store.h"
#include "audio/engine/engine_command.h"
#include "library/interchange/crateline_grids.h"
#include "library/interchange/crateline_library.h"

namespace sorvane {

// Colours and comments of a deck's cues: hot cues by slot, memory cues by position in whole
// milliseconds.
struct CueMarks {
    std::map<int, CueColor> hotColors;
    std::map<int, std::string> hotComments;
    std::map<int64_t, CueColor> memoryColors;
    std::map<int64_t, std::string> memoryComments;
    bool operator==(const CueMarks&) const = default;
};

struct TrackLoadPlan {
    enum class GridSource { edited, cratelineXML, cratelineAnalysis, sorvane };

    struct Sources {
        double duration = 0;
        TrackEdits edits;
        // The outside software's grid of the file from its XML library and from its analysis
        // files, and how far its decoding of the file runs ahead of ours (seconds, added to its
        // times).
        std::optional<CratelineGrids::Grid> cratelineXMLGrid;
        std::optional<CratelineGrids::Grid> cratelineAnalysisGrid;
        std::optional<GridState> sorvaneGrid;
        double cratelineShift = 0;
        std::optional<CueStore::TrackCues> storedCues;
        // The outside software's cues of the file from its XML library; used only without a
        // stored entry (an empty stored entry hides them too).
        std::vector<CratelineLibrary::Cue> cratelineCues;
    };
    struct ChosenGrid {
        GridState grid;
        GridSource source = GridSource::sorvane;
    };
    struct BeatList {
        std::vector<double> beats;
        std::vector<int> numbers;
    };
    struct StartCue {
        double start = 0;
        std::optional<double> end;
    };

    // The grid the user's edits impose: the locked grid while the analysis is locked and one was
    // kept, else the edited grid; none when that is absent or not valid.
    static std::optional<GridState> editedGrid(const TrackEdits& edits);
    // The edited grid, else the outside XML grid (when it ends within a second of the decoded
    // audio), else the outside analysis grid (both moved by the shift, their first beat and
    // downbeat not below 0), else the system's own, each only when valid.
    static std::optional<ChosenGrid> grid(const Sources& sources);
    // The beat-list form of the chosen grid (one with beat times), numbered 1...4 cyclically when
    // it has no numbers.
    // An empty beat list counts as none.
    static std::optional<BeatList> dynamicGrid(const Sources& sources);
    static bool hasCues(const Sources& sources);
    static std::vector<EngineCommand> cueCommands(int deck, const Sources& sources);
    // setKey, setGrid, the cue commands, then the start-at-cue positioning.
    static std::vector<EngineCommand> loadCommands(int deck, const Sources& sources,
                                                   const std::optional<MusicalKey>& key, bool startAtCue);
    static std::optional<StartCue> loadStartCue(const Sources& sources);
    static CueMarks marks(const Sources& sources);
};

// The memory-cue key of a position: seconds × 1000 rounded, guarded against non-finite values.
int64_t memoryCueKey(double seconds);

}  // namespace sorvane
