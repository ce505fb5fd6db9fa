#pragma once
// What the performance pads panel shows and does, apart from drawing: the control row's line
// breaking, the panel's page state with its mode tables, which pad each of the eight places gets,
// each pad's content and the memory cue list's rows. Plain values; the widgets carry them out.
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/cue_store.h"
#include "audio/deck/deck_snapshot.h"
#include "control/keyboard/keyboard_screen.h"
#include "model/decks/deck_display.h"

namespace sorvane {

// ---- The control row under the pads: its children on centred lines ----
struct RowSize {
    double width = 0, height = 0;
    bool operator==(const RowSize&) const = default;
};

struct PadRowItem {
    // The child's size for a proposed width (none: its ideal size).
    std::function<RowSize(std::optional<double>)> measure;
    bool header = false;  // a header gets a line of its own when the row wraps
};

struct PadControlRow {
    double spacing = 6, lineSpacing = 2;

    struct Line {
        std::vector<size_t> items;
        double width = 0, height = 0;
        bool operator==(const Line&) const = default;
    };
    struct Arrangement {
        std::vector<Line> lines;
        std::vector<RowSize> sizes;  // by child
    };
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };

    Arrangement arrange(std::optional<double> width, const std::vector<PadRowItem>& items) const;
    RowSize sizeThatFits(std::optional<double> width, const std::vector<PadRowItem>& items) const;
    // The children's frames in a rectangle, by child.
    std::vector<Rect> place(const Rect& bounds, const std::vector<PadRowItem>& items) const;

private:
    std::vector<Line> wrap(const std::vector<std::vector<size_t>>& groups, const std::vector<RowSize>& sizes,
                           double width) const;
};

// ---- Tables of the pads panel ----
namespace PadTables {

struct Mode {
    std::string id;
    std::string key;  // localisation key of its title
};
// The mode menu's entries in order: the built-in modes, then User1 to User8.
const std::vector<Mode>& modes();
// Titles of modes a deck can be in that the menu does not offer.
std::optional<std::string> otherNameKey(const std::string& mode);

struct KeyPad {
    enum class Kind { shift, up, down, sync, reset };
    Kind kind = Kind::shift;
    int semitones = 0;
    bool operator==(const KeyPad&) const = default;
};
// The 28 key-shift pads: down, up, sync, reset, then -1, +1, -2, +2 ... -12, +12.
const std::vector<KeyPad>& keyPads();
int lastKeyPage();

struct JumpSize {
    double beats = 1;
    bool fine = false;
    bool operator==(const JumpSize&) const = default;
};
// The beat-jump rows: a fine nudge, then 1/8 to 128 beats.
const std::array<JumpSize, 12>& jumpSizes();

}  // namespace PadTables

// ---- The panel's page state ----
struct PadPanelState {
    int hotCueBank = 0;  // 0: slots A-H, 1: I-P
    int jumpFirst = 4;   // first beat-jump row, 0...8
    int keyPage = 0;     // page of eight key-shift pads
    int padFxPage = 0;   // 0: the mode's first eight PAD FX slots, 1: the last eight
    int loopFirst = 4;   // first beat-loop length, 0...8
    bool memoryShown = false;

    // Takes over the deck's published pages (key page and memory list stay).
    void follow(const PadView& view, const std::string& mode);
    // The pages to publish, keeping the other PAD FX mode's page as the deck has it.
    PadView published(const std::string& mode, const PadView& current) const;
    // The localisation key of the mode menu's title.
    std::string modeTitleKey(const std::string& mode) const;

    enum class Step { bank, jumpSmaller, jumpLarger, loopUp, loopDown, keyUp, keyDown, fxPage };
    // Applies a control row button; true when the pages are then published (even when a clamp
    // left them unchanged).
    bool step(Step s);
};

// What the control row shows besides the mode menu (and the grid-edit button with 2 columns).
enum class PadRowControls { memorySave, bank, beatJump, beatLoop, keyShift, padFx, stems, keyboard, sampler, none };
PadRowControls padRowControls(const PadPanelState& state, const std::string& mode);

// ---- The eight places of the grid ----
struct PadCell {
    enum class Kind { pad, padFx, keyboard, sampler, stems };
    Kind kind = Kind::pad;
    int index = 0;     // pad number given to the model: the hot-cue slot in hot-cue mode
    std::string mode;  // the mode the pad acts in
    std::optional<PadTables::JumpSize> jump;  // beats signed: even places jump back
    std::optional<PadTables::KeyPad> key;
    int slot = 0;       // PAD FX slot, 0...31
    int loopFirst = 4;  // beat-loop table offset of the shown page
    bool operator==(const PadCell&) const = default;
};
PadCell padCell(const PadPanelState& state, const std::string& mode, int place);
// Grid geometry: rows of the eight pads and the height the grid (or the memory list) takes.
int padRows(int columns);
double padGridHeight(int columns, bool shortPads);

// ---- The memory cue list ----
struct MemoryRow {
    int index = 0;
    double seconds = 0;
    std::optional<double> loopEnd;
    std::optional<CueColor> color;
    std::optional<std::string> comment;
    bool armed = false;
};
std::vector<MemoryRow> memoryRows(const DeckDisplay& display);

}  // namespace sorvane
