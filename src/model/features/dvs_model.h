#pragma once
// Timecode vinyl control as the application model holds it: whether it is on and each deck's
// timecode mode, kept in the user defaults under "dvs". The timecode input, its calibration and
// the engine's timecode unit are not here yet; the stored entries they own are kept as found.
//
// Main thread.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "audio/input/dvs_mode.h"
#include "audio/input/mic_input.h"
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

    // The timecode input device by name (empty: none) and each deck's input pair, the 1-based
    // first channel of the pair (1, 3, 5, ...; 0: none). Saved at once; the timecode input that
    // opens them comes with timecode control.
    const std::string& deviceName() const { return deviceName_; }
    void setDeviceName(const std::string& name);
    using Pairs = std::array<int, deckCount>;
    const Pairs& pairs() const { return pairs_; }
    void setPairs(const Pairs& pairs);
    // The input devices that can carry timecode, as last listed.
    const std::vector<MicDeviceInfo>& devices() const { return devices_; }
    void setDevices(std::vector<MicDeviceInfo> devices) { devices_ = std::move(devices); }

private:
    void modesChanged();
    void save();

    Defaults& defaults_;
    bool loading_ = false, enabled_ = false;
    Modes modes_{DVSMode::internalMode, DVSMode::internalMode, DVSMode::internalMode, DVSMode::internalMode};
    Modes savedModes_{DVSMode::relative, DVSMode::relative, DVSMode::relative, DVSMode::relative};
    // The last mode other than THR per deck: what is stored, so THR never comes back at start.
    Modes keptModes_ = modes_;
    std::string deviceName_;
    Pairs pairs_{1, 3, 0, 0};
    std::vector<MicDeviceInfo> devices_;
    // The stored record as read, so the entries of the parts not built yet are written back as found.
    std::unique_ptr<Json> stored_;
};

}  // namespace sorvane
