#pragma once
// Taking back the latest change of a deck's track. The record does not hook into loading: the
// application shows it every deck at each refresh tick, and a change of a deck's track becomes
// the one step that can be undone. Loads from lists whose loads must not be undone (the
// file-system folder and the related tracks) are marked beforehand with `eliminate`; their
// arrival clears the history instead. A plain value, used on the main thread only.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/grid_editor.h"
#include "control/desks/library_navigator.h"
#include "library/browse/browser_source.h"

namespace sorvane {

struct TrackLoadUndo {
    static constexpr int depth = 1;
    static constexpr int dropDecks = 4;  // eliminate marks decks 1 to this

    struct Entry {
        int deck = 0;
        std::optional<std::filesystem::path> url;  // what the deck held before; none when empty
        double position = 0;                       // seconds, at the last observation before the change
        bool operator==(const Entry&) const = default;
    };
    struct Sample {
        std::optional<std::filesystem::path> url;
        double position = 0;  // seconds
        bool playing = false;
        double time = 0;  // uptime seconds of the observation
        bool operator==(const Sample&) const = default;
    };
    // What undo asks the application to do: put `url` back on `deck` (unload when none), seek to
    // `position`, and play when `playing`.
    struct Restore {
        int deck = 0;
        std::optional<std::filesystem::path> url;
        double position = 0;
        bool playing = false;
        bool operator==(const Restore&) const = default;
    };

    std::vector<Entry> entries;           // at most `depth`
    std::optional<int> lastLoadedDeck;    // where a track most recently arrived (unloads do not count)
    std::map<int, Sample> samples;        // the latest observation of each deck (1-based)
    std::map<int, std::filesystem::path> drops;  // per deck, an arrival that clears the history

    bool operator==(const TrackLoadUndo&) const = default;

    // Whether loads from this browser list are marked so that they cannot be undone.
    static bool dropsUndo(const BrowserSource& source);
    // Marks the coming arrival of `url` on `deck` (1 to 4; others are ignored) as not undoable.
    void eliminate(int deck, const std::filesystem::path& url);
    // One deck's state at a refresh tick; a position that is not finite counts as 0.
    void observe(int deck, const std::optional<std::filesystem::path>& url, double position, bool playing,
                 double time);
    // The latest change taken back, or none. Leaves the record as it is: the restore is itself a
    // change the next observation records, so a second undo swaps back.
    std::optional<Restore> undo(double now) const;
};

// The application's state as the command desk sees it: the application builds it, lets the desk
// change it, and writes back only the fields that changed.
struct AppSurface {
    using Url = std::filesystem::path;
    bool fxPanel = false, mixerPanel = false, samplerPanel = false, recPanel = false, mixPointLinkPanel = false;
    bool browseLayout = false;
    LibraryNavigator navigator;
    std::vector<int> deckZoom{4, 4, 4, 4};  // steps of the deck waveform zoom table, deck 1 first
    std::optional<int> exportWaveRatio;     // only while the EXPORT screen shows
    int mixPointLinkZoom = 3;
    bool videoAvailable = false, videoPanel = false;
    std::optional<Url> selection;
    std::vector<Url> onScreen;
    std::map<int, Url> deckTracks;
    std::vector<int> shownDecks{1, 2};
    std::map<int, bool> gridPanel;
    std::map<int, int> metronome;  // 0 off, 1 to 3 on at that level
    int metronomeVolume = 2;
    std::optional<int> lastLoadedDeck;
    bool operator==(const AppSurface&) const = default;

    // The panel that counts as shown when several flags are set.
    std::optional<LibraryNavigator::Panel> shownPanel() const;
    int zoom() const { return deckZoom.empty() ? 4 : deckZoom.front(); }
    void setZoom(int step) { deckZoom.assign(4, step); }
};

// What the application carries out after a desk call.
struct AppEffect {
    enum class Kind {
        load, loadSelected, treeStep, treePress, metronome, gridEdit, analysisLock, gridUndo, gridRedo, gridRange,
        locate, reveal, showRelated, toggleAutomix, toggleRecording, undoLoad, focusSearch, createPlaylist, confirmQuit
    };
    Kind kind = Kind::undoLoad;
    std::filesystem::path url;                  // load, locate, reveal
    int deck = 0;                               // per-deck effects
    std::vector<std::filesystem::path> list;    // load: the deck's source list
    int steps = 0;                              // treeStep; metronome level
    std::string press;                          // treePress: "Forward" or "Back"
    std::optional<GridEditOperation> operation;  // gridEdit
    GridEditRange range = GridEditRange::wholeTrack;  // gridRange
    bool operator==(const AppEffect&) const = default;
};

// The application functions of controllers, keys and menus as changes of an `AppSurface` and a list
// of effects (at most one per call). Pure functions; any thread.
namespace AppCommandDesk {
const std::set<std::string>& names();
// A named function; acts on presses only. Decks count only when 1 to 4.
std::vector<AppEffect> perform(const std::string& name, std::optional<int> deck, bool down, AppSurface& surface);
std::vector<AppEffect> browse(int steps, AppSurface& surface);
void zoom(int steps, std::optional<int> deck, AppSurface& surface);
}  // namespace AppCommandDesk

}  // namespace sorvane
