#pragma once
// The controller router: turns the controller's MIDI messages into engine commands at once, on the
// thread that delivers them, and hands application-level actions to a callback. The callback is
// called after the router's lock is released, so it may hop to the main thread or even call back
// into the router. The LED feedback is computed from the engine's published deck state.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/deck/deck_snapshot.h"
#include "audio/input/dvs_mode.h"
#include "audio/engine/engine_command.h"
#include "control/router/controller_profile.h"
#include "control/router/controller_unit_settings.h"
#include "control/router/jog_tick_scaler.h"
#include "control/desks/grid_edit_desk.h"
#include "midi/controller_input_switch.h"

namespace sorvane {

class GrooveDesk;
class SearchRangeDesk;

// The engine as the router reaches it: any thread may send; snapshots copy published state.
struct RouterEngine {
    std::function<bool(const EngineCommand&)> send;
    std::function<DeckSnapshot(int deck)> snapshot;
};

class ControlRouter final : public MidiEventSink {
public:
    struct AppAction {
        enum class Kind {
            browse, load, unhandled, jogTouchEnded, unknownMessage, unitReported, instantDoubles, zoom, appCommand,
            gridEdit
        };
        Kind kind = Kind::unhandled;
        int steps = 0;               // browse, zoom
        std::optional<int> deck;     // load, instantDoubles, jogTouchEnded (always set), others when given
        std::string name;            // unhandled control, unitReported setting, appCommand name
        int value = 0;               // unhandled, unitReported
        bool down = false;           // appCommand
        float floatValue = 0;        // appCommand
        std::vector<uint8_t> bytes;  // unknownMessage
        std::optional<GridEditDesk::Outcome> gridOutcome;  // gridEdit
        bool operator==(const AppAction&) const = default;
    };
    struct DeckLocks {
        bool needle = true, memoryCueCall = true;
    };
    struct PadView {
        int hotCue = 0, padFx1 = 0, padFx2 = 0, beatLoop = 4, beatJump = 4;
        bool operator==(const PadView&) const = default;
    };

    static constexpr std::array<double, 16> beatJumpTable = {-1, 1, -2, 2, -4, 4, -8, 8,
                                                             -16, 16, -32, 32, -64, 64, -128, 128};
    static constexpr std::array<double, 16> beatLoopTable = {1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 0.25, 0.5, 1, 2,
                                                             4, 8, 16, 32, 64, 128, 256, 512};

    ControlRouter(ControllerProfile profile, RouterEngine engine, std::function<void(AppAction)> onAppAction);

    const ControllerProfile& profile() const { return profile_; }

    // The desks the model shares between every router it builds, set once before the router
    // receives its first message. Without them their controls do nothing.
    void setGridDesk(std::shared_ptr<GridEditDesk> desk) { gridDesk_ = std::move(desk); }
    void setSearchRange(std::shared_ptr<SearchRangeDesk> desk) { searchRange_ = std::move(desk); }
    void setGroove(std::shared_ptr<GrooveDesk> desk) { groove_ = std::move(desk); }
    const std::shared_ptr<GridEditDesk>& gridDesk() const { return gridDesk_; }
    const std::shared_ptr<SearchRangeDesk>& searchRange() const { return searchRange_; }
    const std::shared_ptr<GrooveDesk>& groove() const { return groove_; }
    // The steady clock of tap tempo, in seconds (tests replace it).
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    void handle(const MIDIEvent& event) override;

    // The messages for LEDs whose state changed since they were last sent.
    std::vector<std::vector<uint8_t>> feedback(bool blinkPhase);
    void forgetLights();
    void releaseShift();
    bool takeFailSafe();

    void setLocks(DeckLocks locks);
    DeckLocks locks() const;
    void setJogRotationSpeed(int speed);
    void setTakeoverEqPartIso(bool on);
    void setDeckJogIndicator(int indicator);
    void setMixerInternalMode(bool internal);
    void setPadMode(const std::string& mode, int deck);
    std::string padMode(int deck) const;
    void setPadView(PadView view, int deck);
    PadView padView(int deck) const;
    std::optional<float> controlValue(const std::string& control, std::optional<int> deck) const;
    void setUnitSettings(const ControllerUnitSettings& settings);
    ControllerUnitSettings unitSettings() const;
    void setMasterOutput(bool mono, bool limiter);

    static bool isPadMode(const std::string& mode);
    // The timecode mode a command sets ("DvsAbsolute", "DvsRelative", "DvsInternal", "DvsThrough").
    static std::optional<DVSMode> dvsModeCommand(const std::string& name);

private:
    const ControlBinding* find(uint8_t status, uint8_t data1) const;
    void route(const ControlBinding& b, const MIDIEvent& e, std::vector<AppAction>& actions);
    // Steps of encoders and jogs; jog ticks go to the engine scaled for the jog rotation speed.
    void relative(const ControlBinding& b, int ticks, int value, std::vector<AppAction>& actions);
    // A control's value, 0 to 1 (and the raw value for buttons and unit reports).
    void absolute(const ControlBinding& b, float unit, int value, std::vector<AppAction>& actions);
    void pad(int index, int deck, bool down, std::vector<AppAction>& actions);
    // The grid, search and groove controls of a deck; false for other names.
    bool deskControl(const std::string& c, int deck, bool down, std::vector<AppAction>& actions);
    void gridEdit(std::optional<GridEditDesk::Outcome> outcome, std::vector<AppAction>& actions);
    void send(const EngineCommand& c) { engine_.send(c); }

    const ControllerProfile profile_;
    RouterEngine engine_;
    std::function<void(AppAction)> onAppAction_;
    std::map<uint16_t, size_t> index_;
    std::map<uint16_t, size_t> lowHalves_;  // low-half address of a 14-bit control to its binding
    std::shared_ptr<GridEditDesk> gridDesk_;
    std::shared_ptr<SearchRangeDesk> searchRange_;
    std::shared_ptr<GrooveDesk> groove_;
    std::function<double()> clock_;

    mutable std::mutex lock_;
    bool shift_ = false, failSafe_ = false;
    DeckLocks locks_;
    int jogRotationSpeed_ = 1, deckJogIndicator_ = 1;
    bool takeoverEqPartIso_ = false, mixerInternal_ = true, masterMono_ = false, masterLimiter_ = true;
    float lastMasterColor_ = 0.5f;
    std::array<std::string, 4> padModes_{"HotCue", "HotCue", "HotCue", "HotCue"};
    std::array<PadView, 4> padViews_{};
    std::map<std::string, float> values_;
    std::map<uint16_t, uint8_t> lights_;
    ControllerUnitSettings unit_;
    JogTickScaler jogScaler_;
    std::map<uint16_t, uint8_t> hiResHigh_, hiResLow_;  // by low-half address
    std::map<uint16_t, int> knobPositions_;             // encoders read as knobs
};

}  // namespace sorvane
