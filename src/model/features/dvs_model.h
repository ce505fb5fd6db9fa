#pragma once
// Timecode vinyl control as the application model holds it: whether it is on and each deck's
// timecode mode, kept in the user defaults under "dvs". The timecode input, its calibration and
// the engine's timecode unit are not here yet; the stored entries they own are kept as found.
//
// Main thread.
#include <array>
#include <memory>

#include "audio/input/dvs_mode.h"
#include "platform/json_fwd.h"

namespace sorvane {

class Defaults;

class DVSModel {
public:
    static constexpr int deckCount = 4;
    using Modes = std::array<DVSMode, deckCount>;

    explicit DVSModel(Defaults& defaults);
    ~DVSModel();
    // Restores the saved settings.
    void attach();

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    const Modes& modes() const { return modes_; }
    // Decks outside 1 ... 4 are ignored.
    void setMode(int deck, DVSMode mode);
    // INT and the deck's last REL or ABS, back and forth; nothing while timecode control is off.
    void toggleInternal(int deck);
    // INT → REL → ABS → THR → INT.
    void cycleMode(int deck);

private:
    void modesChanged();
    void save();

    Defaults& defaults_;
    bool loading_ = false, enabled_ = false;
    Modes modes_{DVSMode::internalMode, DVSMode::internalMode, DVSMode::internalMode, DVSMode::internalMode};
    Modes savedModes_{DVSMode::relative, DVSMode::relative, DVSMode::relative, DVSMode::relative};
    // The last mode other than THR per deck: what is stored, so THR never comes back at start.
    Modes keptModes_ = modes_;
    // The stored record as read, so the entries of the parts not built yet are written back as found.
    std::unique_ptr<Json> stored_;
};

}  // namespace sorvane
