#pragma once
// The controller router: turns the controller's MIDI messages into engine commands at once, on the
// thread that delivers them, and hands application-level actions to a callback. The callback is
// called after the router's lock is released, so it may hop to the main thread or even call back
// into the router. The LED feedback is computed from the engine's published deck state.
//
// Every entry point (a message, a function performed by name, the feedback pass, a setter) takes
// the one lock for its whole run; the SHIFT state alone lives outside it, in an atomic bit set,
// so the main thread can ask for it without waiting.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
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
    int deckCount = 4;
};

class ControlRouter final : public MidiEventSink {
public:
    struct AppAction {
        enum class Kind {
            browse, load, unhandled, jogTouchEnded, unknownMessage, unitReported, instantDoubles, zoom, appCommand,
            gridEdit
        };
        Kind kind = Kind::unhandled;
        int steps = 0;               // browse, zoom; the raw ticks of jogTouchEnded
        std::optional<int> deck;     // load, instantDoubles, jogTouchEnded (always set), others when given
        std::string name;            // unhandled control, unitReported setting, appCommand name
        int value = 0;               // unhandled, unitReported
        bool down = false;           // appCommand
        float floatValue = 0;        // appCommand
        double seconds = 0;          // jogTouchEnded: how long the platter was touched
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
    struct Activity {
        int messages = 0, unknown = 0;
        std::optional<std::string> last;
        bool operator==(const Activity&) const = default;
    };

    static constexpr std::array<double, 16> beatJumpTable = {-1, 1, -2, 2, -4, 4, -8, 8,
                                                             -16, 16, -32, 32, -64, 64, -128, 128};
    static constexpr std::array<double, 16> beatLoopTable = {1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 0.25, 0.5, 1, 2,
                                                             4, 8, 16, 32, 64, 128, 256, 512};
    static constexpr std::array<int, 16> keyShiftTable = {4, 5, 6, 7, 0, 1, 2, 3, -4, -3, -2, -1, -8, -7, -6, -5};
    static constexpr std::array<uint8_t, 17> hotCuePadColours = {43, 8, 23, 60, 19, 38, 1, 32, 43,
                                                                 8, 23, 60, 19, 38, 1, 32, 36};
    static constexpr double syncBlinkMilliseconds = 600;

    ControlRouter(ControllerProfile profile, RouterEngine engine, std::function<void(AppAction)> onAppAction);

    const ControllerProfile& profile() const { return profile_; }
    // The normalised model name, worked out once.
    const std::string& modelKey() const { return modelKey_; }

    // The desks the model shares between every router it builds, set once before the router
    // receives its first message. Without them their controls do nothing.
    void setGridDesk(std::shared_ptr<GridEditDesk> desk) { gridDesk_ = std::move(desk); }
    void setSearchRange(std::shared_ptr<SearchRangeDesk> desk) { searchRange_ = std::move(desk); }
    void setGroove(std::shared_ptr<GrooveDesk> desk) { groove_ = std::move(desk); }
    const std::shared_ptr<GridEditDesk>& gridDesk() const { return gridDesk_; }
    const std::shared_ptr<SearchRangeDesk>& searchRange() const { return searchRange_; }
    const std::shared_ptr<GrooveDesk>& groove() const { return groove_; }
    // The steady clock of tap tempo, jog touches and blinks, in seconds (tests replace it).
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    bool tempoSliderTopIsMinus = true;

    void handle(const MIDIEvent& event) override;

    // Functions by name, for the keyboard and the application: a virtual binding (deck 1 to 4,
    // else none) fed to the same handling as hardware, without counting usage or activity.
    void perform(const std::string& function, std::optional<int> deck, bool down,
                 std::optional<ControlBinding::Options> options = std::nullopt);
    void performTicks(const std::string& function, std::optional<int> deck, int ticks);
    // A value that is not finite is ignored; others are kept within 0 to 1.
    void performValue(const std::string& function, std::optional<int> deck, float value);

    // The messages for LEDs whose state changed since they were last sent.
    std::vector<std::vector<uint8_t>> feedback(bool blinkPhase);
    void forgetLights();
    // A message the caller could not send: its light counts as unsent, so the next pass sends it.
    void lightNotSent(const std::vector<uint8_t>& message);
    void releaseShift() { shiftBits_.store(0); }
    bool shiftHeld() const { return shiftBits_.load(std::memory_order_acquire) != 0; }
    bool shiftHeld(int deck) const;
    bool takeFailSafe();
    Activity takeActivity();
    std::map<std::string, int> takeUsage();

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
    // keyShiftPage, jumpPage, the pad view's hot cue, pad FX 1, pad FX 2 and beat loop pages and
    // the hot-cue-sampler flag, joined by commas.
    std::string pageState(int deck) const;
    std::optional<float> controlValue(const std::string& control, std::optional<int> deck) const;
    // The tempo slider's position for a deck (-1 to 1), when it has sent one and no sync leads it.
    std::optional<float> tempoPosition(int deck) const;
    // What the screen shows of a deck's controls, read once per refresh tick: its pad mode and
    // view, the last values of its mixer controls and its tempo slider.
    struct DeckControls {
        std::string padMode = "HotCue";
        PadView padView;
        std::map<std::string, float> mixer;  // "ChannelFader", "Gain", "EQHigh", "EQMid", "EQLow", "CFXParameterCH"
        std::optional<float> tempo;
        bool operator==(const DeckControls&) const = default;
    };
    DeckControls deckControls(int deck) const;
    void setUnitSettings(const ControllerUnitSettings& settings);
    ControllerUnitSettings unitSettings() const;
    void setMasterOutput(bool mono, bool limiter);

    static bool isPadMode(const std::string& mode);
    // The timecode mode a command sets ("DvsAbsolute", "DvsRelative", "DvsInternal", "DvsThrough").
    static std::optional<DVSMode> dvsModeCommand(const std::string& name);

    // A function the application carries out (its command desk's, its mixer and transport functions).
    static bool isAppFunction(const std::string& name);
    // Name parsers of the mapping vocabulary.
    static std::optional<int> padNumber(const std::string& name, const std::string& suffix);
    static std::optional<int> hotCueSlot(const std::string& name);
    static std::optional<int> hotCueSlotOfAction(const std::optional<std::string>& action);
    // A loop length named "BeatLoop<n>" or "BeatLoop1_<n>": finite decimals above 0 only.
    static std::optional<double> fixedBeatLoop(const std::string& name);
    // Blink helpers of the lights.
    static int blinkPeriodMs(const ControlBinding& binding, int fallback);
    static bool blinkLit(double periodMs, double seconds);
    static bool syncBlinks(const DeckSnapshot& s);
    static std::pair<uint8_t, uint8_t> playCueLights(const DeckSnapshot& s, double seconds);
    static uint8_t levelMeter(float prePeak);
    // The 7-bit knob on the 14-bit scale: 64 is the exact centre.
    static int knob7Wide(int value);

private:
    const ControlBinding* find(uint16_t address) const;
    // The key of a binding's value and unhandled report: its control, "/" and its deck (0 without).
    static std::string valueKey(const ControlBinding& b);
    int deckOf(const ControlBinding& b) const;
    void button(const ControlBinding& b, bool down);
    bool controlButton(const std::string& name, const ControlBinding& b, int deck, bool down);
    bool handleAction(const std::string& name, int deck, bool down);
    bool deskControl(const std::string& name, int deck, bool down);
    bool padModePad(const std::string& control, int deck, bool down);
    void relative(const ControlBinding& b, const std::string& key, int ticks);
    void continuous(const ControlBinding& b, const std::string& key, float value);
    void valueControl(const ControlBinding& b, uint16_t address, int value);
    void reportUnhandled(const ControlBinding& b, const std::string& key, int value);
    void noteHeld(const std::vector<size_t>& outputs, bool down);
    void resizeAutoLoop(int deck, double factor);
    void moveLoop(int deck, int by);
    void gridEdit(std::optional<GridEditDesk::Outcome> outcome);
    void shiftChanged(const ControlBinding& b, bool down);
    double now() const;
    bool validDeck(int deck) const { return deck >= 1 && deck <= std::min(engine_.deckCount, 4); }
    DeckSnapshot snapshot(int deck) const { return engine_.snapshot ? engine_.snapshot(deck) : DeckSnapshot{}; }
    void send(const EngineCommand& c) {
        if (engine_.send) engine_.send(c);
    }
    void act(AppAction a) { pending_.push_back(std::move(a)); }
    // Hands the gathered actions over once the lock is released.
    void deliver(std::vector<AppAction>& actions);
    std::optional<uint8_t> lightValue(size_t index, bool blinkPhase, double now,
                                      std::array<std::optional<DeckSnapshot>, 5>& snaps);

    const ControllerProfile profile_;
    const std::string modelKey_;
    RouterEngine engine_;
    std::function<void(AppAction)> onAppAction_;
    std::map<uint16_t, size_t> index_;
    std::vector<std::string> inputKeys_;     // valueKey per input binding
    std::vector<std::string> inputLast_;     // the control, and " deck " and its deck when it has one
    std::map<uint16_t, size_t> lowHalves_;  // low-half address of a 14-bit control to its binding
    std::map<uint16_t, size_t> reportedState_;  // "Vinyl" outputs by address
    std::shared_ptr<GridEditDesk> gridDesk_;
    std::shared_ptr<SearchRangeDesk> searchRange_;
    std::shared_ptr<GrooveDesk> groove_;
    std::function<double()> clock_;
    std::atomic<uint64_t> shiftBits_{0};

    mutable std::mutex lock_;
    std::vector<AppAction> pending_;  // actions gathered under the lock
    bool failSafe_ = false;
    DeckLocks locks_;
    int jogRotationSpeed_ = 1, deckJogIndicator_ = 1;
    bool takeoverEqPartIso_ = false, mixerInternal_ = true, masterMono_ = false, masterLimiter_ = true;
    float lastMasterColor_ = 0.5f;
    std::array<std::string, 4> padModes_{"HotCue", "HotCue", "HotCue", "HotCue"};
    std::array<PadView, 4> padViews_{};
    std::array<int, 5> keyShiftPage_{}, jumpPage_{5, 5, 5, 5, 5};
    std::array<double, 5> autoLoopBeats_{4, 4, 4, 4, 4};
    std::array<bool, 5> headphoneCue_{};
    std::array<std::optional<double>, 5> jogTouchStart_{};
    std::array<int, 5> jogTouchTicks_{};
    std::map<std::string, float, std::less<>> values_;
    std::map<uint16_t, uint8_t> lights_;
    std::map<uint16_t, uint16_t> msb_;  // by the high half's address: the 14-bit value so far
    std::map<uint16_t, int> knobPositions_;  // encoders read as knobs
    std::set<std::string, std::less<>> reportedUnhandled_;
    std::set<uint16_t> reportedUnknown_;
    std::map<std::string, int, std::less<>> usage_;
    Activity activity_;
    // Lights: held lights by input address, followers and their sources, per-output flags.
    std::map<uint16_t, std::vector<size_t>> heldLights_;
    std::vector<bool> isHeldLight_, heldOn_, heldPulse_, isFollower_;
    std::vector<std::pair<size_t, size_t>> followers_;
    std::vector<int> followed_;
    std::array<int64_t, 5> lastLoadSerial_{-1, -1, -1, -1, -1};
    ControllerUnitSettings unit_;
    JogTickScaler jogScaler_;
};

}  // namespace sorvane
