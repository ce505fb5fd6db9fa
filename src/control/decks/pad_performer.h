#pragma once
// The performance pads of the modes that play the sampler, the slicer, the censor, the keyboard
// and the user layouts, and the sampler's own buttons. Each press or release becomes engine
// commands, or a request the application carries out on the main thread. One performer serves
// the screen, the computer keyboard and every controller router. Any thread; one lock guards the
// state, taken after a router's lock, never before it.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/deck/deck_perf_state.h"
#include "audio/deck/deck_snapshot.h"
#include "audio/engine/engine_command.h"
#include "audio/fx/pad_fx.h"
#include "audio/sampler/sampler_types.h"
#include "control/decks/pad_layout.h"
#include "control/keyboard/keyboard_screen.h"

namespace sorvane {

// The engine as the performer reaches it: commands and published state. A reader left empty
// answers the default state (nothing loaded, nothing playing).
struct PadEngine {
    std::function<bool(const EngineCommand&)> send;
    std::function<DeckSnapshot(int deck)> snapshot;
    std::function<SamplerState()> samplerState;
    std::function<SamplerSlotInfo(int slot)> samplerSlot;
    std::function<DeckPerformanceState(int deck)> performanceState;
    // Puts a sampler slot's sample on a deck; false when it could not.
    std::function<bool(int deck, int slot)> sampleScratch;
    // The system uptime in seconds (the steady clock when empty).
    std::function<double()> now;
    int deckCount = 4;
};

class PadPerformer {
public:
    using Send = std::function<void(const EngineCommand&)>;

    struct Request {
        enum class Kind { loadSampler, sampleScratch, sampleScratchUnload, capture, loopCaptureIntoSlot, slicerCapture };
        Kind kind = Kind::capture;
        int deck = 0;
        int slot = -1;
        double position = 0;  // sampleScratch: the deck's play position in seconds
        bool operator==(const Request&) const = default;
    };
    // Both handlers are called with the performer's lock held: they only schedule work.
    using RequestHandler = std::function<void(const Request&)>;
    using AppFunctionHandler = std::function<void(const std::string& name, int deck, bool down)>;

    struct BpmRepeat {
        bool up = true;
        double value = 0;
        double next = 0;
        int count = 0;
    };

    explicit PadPerformer(PadEngine engine);
    // Commands only; every engine reading answers its default.
    explicit PadPerformer(Send send, int deckCount = 4);
    // Replaces the engine (at start, before the first pad).
    void setEngine(PadEngine engine);

    void setRequestHandler(RequestHandler handler);
    void setAppFunctionHandler(AppFunctionHandler handler);
    void setSamplerLoadLock(bool on);
    void setLoopCaptureIfEmptySlot(bool on);
    std::vector<PadLayout> layouts() const;
    // Stores the given layouts followed by the defaults, eight in all.
    void setLayouts(std::vector<PadLayout> layouts);
    void setUserLayout(int index, int deck);
    void setUserPage(int page, int deck);

    // Performs a controller or screen function; false only when the name is none of the performer's.
    bool handle(const std::string& name, int deck, bool down);
    // The LED value of a function on a deck (0 ... 127); none where the performer has no rule.
    std::optional<int> led(const std::string& name, int deck, bool blink);
    // Advances a held sampler BPM button (uptime in seconds).
    void tickHeld(double now);
    // Ends what the previous mode held and starts or stops the slicer.
    void modeChanged(int deck, const std::string& from, const std::string& to);
    bool continuous(const std::optional<std::string>& name, double value);
    bool relative(const std::optional<std::string>& name, int ticks);
    // The slot (0 ... 63) that sampler pad `pad` (1 ... 16) plays on a deck in the current bank.
    std::optional<int> samplerSlot(int pad, int deck) const;
    void setPadFxPreset(int slot, const PadFxPreset& preset);
    std::vector<PadFxPreset> padFxBank() const;
    void setPadFxBank(std::vector<PadFxPreset> bank);

    // "PAD" n suffix ["+Shift"] → (n, shift), n in 1 ... 16.
    static std::optional<std::pair<int, bool>> pad(const std::string& name, const std::string& suffix);
    static const std::vector<std::string>& modes();
    static bool isMode(const std::string& mode);
    // The function-name suffix a pad of the mode carries ("_Sampler", "_User"); none for a mode
    // the performer does not play.
    static std::optional<std::string> suffix(const std::string& mode);

    // ---- Keyboard mode ----
    // The hot-cue slot a deck plays on the keyboard; none while the deck is choosing one.
    std::optional<int> keyboardCue(int deck) const;
    std::map<int, int> keyboard() const;
    void chooseKeyboardCue(int deck, int slot);
    int keyboardScale() const;
    // A new scale sends every deck back to its starting page.
    void setKeyboardScale(int scale);
    // The deck's page, 1...5: its own, else 3 in the straight layout and 2 in the default one.
    int keyboardPageNow(int deck) const;
    // Steps the page while the deck has a chosen cue.
    void keyboardPageStep(int step, int deck);
    // Plays (down) or releases the entry of pad `index` on `page` at the deck's chosen cue.
    void keyboardScreen(int index, int page, int deck, bool down);
    void setPianoPlay(int deck, bool on);
    void pianoPlayKey(int key, bool down);
    void pianoPlayPad(int pad, int deck, bool down);
    std::optional<BpmRepeat> bpmRepeat() const;

private:
    using Lock = std::unique_lock<std::mutex>;
    void send(const EngineCommand& c) const;
    DeckSnapshot snapshot(int deck) const;
    SamplerState samplerState() const;
    SamplerSlotInfo slotInfo(int slot) const;
    DeckPerformanceState perfState(int deck) const;
    void request(const Request& r) const;
    bool validDeck(int deck) const { return deck >= 1 && deck <= std::max(engine_.deckCount, 1); }
    int pageNow(int deck) const;

    void samplerPad(int n, bool shift, int deck, bool down);
    void slicerPad(int n, bool shift, int deck, bool down);
    void sequenceCallPad(int n, bool shift, int deck, bool down);
    void bankPad(int n, bool shift, int deck, bool down);
    void sampleScratchPad(int n, bool shift, int deck, bool down);
    void censorPad(int n, bool shift, int deck, bool down);
    void userPad(int n, bool shift, int deck, bool down);
    void perform(const PadFunction& f, int deck, bool down);
    void keyboardPad(int n, bool shift, int deck, bool down);
    void playEntry(const KeyboardScreen::Entry& e, int tag, int deck, bool down);
    std::optional<KeyboardScreen::Entry> padEntry(int n, int deck) const;
    bool samplerButton(const std::string& name, int deck, bool down);
    void bpmButton(bool up, bool down);
    void tapTempo(double now);
    std::optional<int> keyboardLed(int n, bool shift, int deck, bool blink) const;
    double uptime() const;

    PadEngine engine_;
    mutable std::mutex lock_;
    RequestHandler requestHandler_;
    AppFunctionHandler appFunctionHandler_;
    std::map<int, int> keyboard_;
    std::map<int, int> page_;
    int scale_ = 0;
    std::optional<BpmRepeat> bpmRepeat_;
    std::set<int> pianoPlayOn_;
    std::map<int, std::pair<int, int>> keyboardHeld_;
    std::map<int, int> scratchGate_;
    std::map<int, int> userPage_;
    std::vector<PadLayout> userLayouts_;
    std::vector<double> samplerTaps_;
    int seqPadMode_ = 0;
    bool loadLock_ = true;
    bool loopCaptureIfEmptySlot_ = true;
    std::vector<PadFxPreset> padFxBank_;
    std::map<int, int> currentUser_;
};

}  // namespace sorvane
