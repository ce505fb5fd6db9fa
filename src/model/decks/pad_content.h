#pragma once
// What one pad shows: its badge, label, dim and lit states, from the deck's published snapshot.
#include <QString>

#include <optional>
#include <string>

#include "analysis/cue_store.h"
#include "audio/deck/deck_snapshot.h"
#include "control/keyboard/keyboard_screen.h"
#include "model/decks/pad_panel.h"

namespace sorvane {

struct PadContent {
    QString badge, label;
    bool hasBadge = false;
    bool customColor = false;  // the user's colour; else the scheme's slot (or hot-loop) colour
    double badgeOpacity = 1;   // 0.25 for an empty hot-cue slot
    bool dim = false, active = false;
    // Hot-cue extras: a cue is stored, it is a loop, and that loop is the deck's active one.
    bool stored = false, hotLoop = false, armed = false;
};

// The general pad (hot cue, beat jump, beat loop, key shift; other modes read as hot cues).
PadContent padContent(const PadCell& cell, const std::optional<DeckSnapshot>& snapshot, bool hasCustomColor,
                      const std::optional<std::string>& comment);

struct KeyPadContent {
    QString text;
    bool dim = true, active = false;
};
// A key pad of the keyboard screen for the chosen cue (none: no prefix).
KeyPadContent keyboardPadContent(const KeyboardScreen::Entry& entry, std::optional<int> cue,
                                 const std::optional<DeckSnapshot>& snapshot);

// The slot letter of a hot cue, "A" for 0 up to "P" for 15 (clamped).
QString hotCueLetter(int slot);

}  // namespace sorvane
