#pragma once
// Beat-grid edits on a loaded deck from the screen, the keyboard and the controller: finds the
// deck's grid, refuses locked tracks and decks without a grid, runs the edit rules, sends the new
// grid to the engine and says what happened. Also turns tap-tempo taps into a grid. One desk is
// shared by every router the model builds; every operation holds the desk's lock for its whole run.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "analysis/grid_editor.h"
#include "analysis/grid_state.h"
#include "analysis/tap_tempo.h"
#include "control/desks/desk_engine.h"

namespace sorvane {

class GridEditDesk {
public:
    struct Settings {
        GridEditRange range = GridEditRange::wholeTrack;
        bool locked = false;              // the track's analysis lock: every edit is refused
        std::optional<double> mapBPM;     // the analysed tempo of a deck playing a beat list
        bool operator==(const Settings&) const = default;
    };
    struct Edit {
        int deck = 0;
        GridEditOperation operation;
        GridState before, after;
        uint64_t mapID = 0;  // the beat map sent to the engine; 0 for a constant grid
        GridEditRange range = GridEditRange::wholeTrack;
        GridEditRange panelRange = GridEditRange::wholeTrack;
        // The panel asked for the whole track, the rules applied the edit from the playhead.
        bool appliedFromHere() const {
            return panelRange == GridEditRange::wholeTrack && range == GridEditRange::fromPlayhead;
        }
        bool operator==(const Edit&) const = default;
    };
    struct Outcome {
        enum class Kind { edited, locked, noGrid, unchanged, paused, bpmOutOfRange };
        Kind kind = Kind::unchanged;
        int deck = 0;
        std::optional<Edit> edit;                          // edited
        GridEditRange range = GridEditRange::wholeTrack;  // unchanged: the range tried
        // Which load of the deck the outcome belongs to: the engine's load serial and the desk's
        // count of resets (one per track the model prepares). An outcome that reaches the model
        // after another track came is dropped.
        int64_t loadSerial = 0;
        uint64_t resets = 0;
        bool operator==(const Outcome&) const = default;
    };

    static constexpr double tapGap = 1.5, tapMinGap = 0.12;
    static constexpr int maxTaps = 128;

    explicit GridEditDesk(DeskEngine engine) : engine_(std::move(engine)) {}

    std::optional<Outcome> edit(const GridEditOperation& op, int deck);
    // One tap-tempo tap at `now` (seconds of a steady clock); the screen's taps count on a
    // standing deck, the controller's do not.
    std::optional<Outcome> tap(int deck, double now, bool screen);
    std::optional<GridState> grid(int deck) const;
    Settings settings(int deck) const;
    void set(const Settings& settings, int deck);
    // Forgets the deck's tap run, tap counter and held line; its settings stay.
    void reset(int deck);
    // How often the deck was reset: outcomes carry it.
    uint64_t resets(int deck) const;

    // The grid a beat map stands for; `bpm` is the analysed tempo when known.
    static GridState gridOf(const BeatMap& map, std::optional<double> bpm);
    // Puts a grid on a deck; answers the beat map it sent, none for a constant grid.
    static Ref<BeatMap> send(const GridState& grid, int deck, const DeskEngine& engine);
    // The same through the desk's own engine.
    Ref<BeatMap> send(const GridState& grid, int deck) const { return send(grid, deck, engine_); }

private:
    struct Tap {
        double at = 0, position = 0;
        bool playing = false;
        double wall = 0;
        int64_t seekSerial = 0, playSerial = 0;
    };
    struct Line {
        double position = 0, beat = 0;
    };
    std::optional<Outcome> editLocked(const GridEditOperation& op, int deck);
    std::optional<Outcome> stamped(std::optional<Outcome> o, const DeckSnapshot& s) const;
    std::optional<GridState> currentGrid(const DeckSnapshot& s, const Settings& settings) const;
    Settings settingsLocked(int deck) const;

    DeskEngine engine_;
    mutable std::mutex lock_;
    std::map<int, Settings> settings_;
    std::map<int, std::vector<Tap>> taps_;
    std::map<int, TapCount> counts_;
    std::map<int, Line> line_;
    std::map<int, uint64_t> resets_;
};

}  // namespace sorvane
