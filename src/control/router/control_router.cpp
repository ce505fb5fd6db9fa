#include "control/router/control_router.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "control/desks/groove_desk.h"
#include "control/desks/search_range_desk.h"
#include "platform/json.h"

namespace sorvane {

namespace {

uint16_t addressOf(uint8_t status, uint8_t data1) { return addressKey(status, data1); }

// A relative encoder: 1 to 63 turn one way, 127 down to 64 the other.
int relativeSteps(int value) { return value < 64 ? value : value - 128; }

// A 7-bit knob on the 14-bit scale, so that 64 is the exact centre and 127 the top.
float knob7Unit(int value) {
    const int v = std::min(value, 127);
    const double wide = v <= 64 ? v * 128.0 : 8192.0 + (v - 64) * 130.015873015873;
    return float(wide / 16383.0);
}

// A binding's deck as actions carry it, kept within the decks any unit has.
std::optional<int> deckOf(const ControlBinding& b) {
    if (!b.deck) return std::nullopt;
    return int(std::clamp<int64_t>(*b.deck, 0, 16));
}

bool isOutputOnly(ControlKind k) {
    return k == ControlKind::indicator || k == ControlKind::indicatorHiRes || k == ControlKind::jogIndicator;
}

std::optional<int> padIndex(const std::string& control) {
    if (control.size() < 4 || control.compare(0, 3, "PAD") != 0) return std::nullopt;
    int n = 0;
    for (size_t i = 3; i < control.size(); ++i) {
        if (control[i] < '0' || control[i] > '9' || n > 100) return std::nullopt;
        n = n * 10 + (control[i] - '0');
    }
    if (n < 1 || n > 16) return std::nullopt;
    return n - 1;
}

const char* const kPerformerModes[] = {"Sampler", "VelocitySampler", "Keyboard", "Slicer",
                                       "SlicerLoop", "SequenceCall", "ActiveCensor", "SampleScratch"};
const char* const kRouterModes[] = {"HotCue", "Keyboard", "PadFx1", "PadFx2", "BeatJump", "BeatLoop",
                                    "Sampler", "KeyShift", "Stems", "Roll", "SavedLoop", "SavedFlip"};

}  // namespace

ControlRouter::ControlRouter(ControllerProfile profile, RouterEngine engine, std::function<void(AppAction)> onAppAction)
    : profile_(std::move(profile)), engine_(std::move(engine)), onAppAction_(std::move(onAppAction)) {
    for (size_t i = 0; i < profile_.inputs.size(); ++i)
        index_.emplace(addressOf(profile_.inputs[i].status, profile_.inputs[i].data1), i);
    // The low halves of 14-bit controls, where no other binding uses that address.
    for (size_t i = 0; i < profile_.inputs.size(); ++i) {
        const ControlBinding& b = profile_.inputs[i];
        if (b.kind != ControlKind::hiRes || b.data1 >= 96) continue;
        const uint16_t low = addressOf(b.status, uint8_t(b.data1 + 32));
        if (!index_.count(low)) lowHalves_.emplace(low, i);
    }
}

std::optional<DVSMode> ControlRouter::dvsModeCommand(const std::string& name) {
    if (name == "DvsAbsolute") return DVSMode::absolute;
    if (name == "DvsRelative") return DVSMode::relative;
    if (name == "DvsInternal") return DVSMode::internalMode;
    if (name == "DvsThrough") return DVSMode::through;
    return std::nullopt;
}

bool ControlRouter::isPadMode(const std::string& mode) {
    return std::any_of(std::begin(kRouterModes), std::end(kRouterModes), [&](const char* m) { return mode == m; }) ||
           std::any_of(std::begin(kPerformerModes), std::end(kPerformerModes), [&](const char* m) { return mode == m; });
}

const ControlBinding* ControlRouter::find(uint8_t status, uint8_t data1) const {
    auto it = index_.find(addressOf(status, data1));
    return it == index_.end() ? nullptr : &profile_.inputs[it->second];
}

void ControlRouter::handle(const MIDIEvent& event) {
    using K = MIDIEvent::Kind;
    if (event.kind == K::other) return;  // system traffic carries no control
    std::vector<AppAction> actions;
    {
        std::lock_guard g(lock_);
        const ControlBinding* b = nullptr;
        const bool message = event.kind == K::noteOn || event.kind == K::noteOff || event.kind == K::controlChange;
        if (message) b = find(event.status(), uint8_t(event.number));
        if (b) {
            // The unit handles such a control itself; outputs are ignored on input.
            if (!b->has("HardwareOnly") && !isOutputOnly(b->kind)) route(*b, event, actions);
        } else if (auto low = message ? lowHalves_.find(addressOf(event.status(), uint8_t(event.number)))
                                      : lowHalves_.end();
                   low != lowHalves_.end()) {
            // The low half of a 14-bit control refines the value its high half began.
            const ControlBinding& high = profile_.inputs[low->second];
            hiResLow_[low->first] = uint8_t(event.value & 0x7F);
            const int msb = hiResHigh_.count(low->first) ? hiResHigh_[low->first] : 0;
            if (!high.has("HardwareOnly"))
                absolute(high, float(msb * 128 + (event.value & 0x7F)) / 16383.0f, msb, actions);
        } else {
            AppAction a;
            a.kind = AppAction::Kind::unknownMessage;
            a.bytes = event.raw.vector();
            actions.push_back(std::move(a));
        }
    }
    // Outside the lock: the callback may hop threads or call back into the router.
    if (onAppAction_)
        for (auto& a : actions) onAppAction_(std::move(a));
}

void ControlRouter::route(const ControlBinding& b, const MIDIEvent& e, std::vector<AppAction>& actions) {
    const int value = e.kind == MIDIEvent::Kind::noteOff ? 0 : int(e.value);
    switch (b.kind) {
    case ControlKind::rotary: relative(b, relativeSteps(value), value, actions); return;
    case ControlKind::jogRotate:
    case ControlKind::difference: relative(b, value - 64, value, actions); return;
    case ControlKind::knob7: absolute(b, knob7Unit(value), value, actions); return;
    case ControlKind::hiRes: {
        // The high half; the low half, when it comes, refines it.
        const uint16_t low = addressOf(b.status, uint8_t(b.data1 + 32));
        hiResHigh_[low] = uint8_t(value & 0x7F);
        const int lsb = lowHalves_.count(low) && hiResLow_.count(low) ? hiResLow_[low] : 0;
        absolute(b, float((value & 0x7F) * 128 + lsb) / 16383.0f, value, actions);
        return;
    }
    case ControlKind::rotaryAsKnob: {
        int top = 127;
        if (const std::string* v = b.option("Value"))
            if (auto n = parseInt(*v); n && *n > 0 && *n <= 1000000) top = int(*n);
        const uint16_t at = addressOf(b.status, b.data1);
        auto it = knobPositions_.find(at);
        if (it == knobPositions_.end()) it = knobPositions_.emplace(at, top / 2).first;
        it->second = std::clamp(it->second + relativeSteps(value), 0, top);
        absolute(b, float(it->second) / float(top), value, actions);
        return;
    }
    default: absolute(b, float(value) / 127.0f, value, actions); return;
    }
}

void ControlRouter::relative(const ControlBinding& b, int ticks, int value, std::vector<AppAction>& actions) {
    const int deck = int(std::clamp<int64_t>(b.deck.value_or(0), 0, 16));
    const std::string& n = b.function();
    std::optional<JogTickScaler::Kind> jog;
    CommandKind command = CommandKind::jogScratch;
    if (n == "JogScratch") {
        jog = JogTickScaler::Kind::scratch;
    } else if (n == "JogPitchBend" || n == "WheelPitchBend") {
        jog = JogTickScaler::Kind::bend;
        command = CommandKind::jogBend;
    } else if (n == "JogSearch" || (b.action && *b.action == "WheelSearch")) {
        jog = JogTickScaler::Kind::search;
        command = CommandKind::jogSearch;
    }
    if (jog) {
        const int64_t scaled = jogScaler_.scale(ticks, deck, *jog);
        // Nothing to move yet: the leftover waits for the next tick.
        if (deck >= 1 && (scaled != 0 || ticks == 0)) send(EngineCommand::deckInt(command, deck, int(scaled)));
        return;
    }
    if (ticks == 0) return;
    if (b.control == "BrowseRotary" || b.control == "Zoom" || n == "Browse" || n == "Zoom") {
        AppAction a;
        a.kind = b.control == "Zoom" || n == "Zoom" ? AppAction::Kind::zoom : AppAction::Kind::browse;
        a.deck = deckOf(b);
        a.steps = ticks;
        actions.push_back(std::move(a));
        return;
    }
    AppAction a;
    a.kind = AppAction::Kind::unhandled;
    a.deck = deckOf(b);
    a.name = b.control;
    a.value = value;
    actions.push_back(std::move(a));
}

void ControlRouter::absolute(const ControlBinding& b, float unit, int value, std::vector<AppAction>& actions) {
    const bool down = value > 0;
    const int deck = int(std::clamp<int64_t>(b.deck.value_or(0), 0, 16));
    values_[b.control + "/" + std::to_string(deck)] = unit;
    auto app = [&](AppAction::Kind kind) {
        AppAction a;
        a.kind = kind;
        a.deck = deckOf(b);
        return a;
    };
    // A function of the application, which the router hands over.
    if (b.has("App")) {
        AppAction a = app(AppAction::Kind::appCommand);
        a.name = b.control;
        a.down = down;
        a.floatValue = unit;
        actions.push_back(std::move(a));
        return;
    }
    if (b.kind == ControlKind::value || b.kind == ControlKind::rawValue) {
        if (b.control == "FailSafeState") {
            if (value != 0) failSafe_ = true;
            return;
        }
        AppAction a = app(AppAction::Kind::unitReported);
        a.name = b.control;
        a.value = value;
        actions.push_back(std::move(a));
        return;
    }

    const std::string& c = b.control;
    if (c == "Shift") {
        shift_ = down;
        return;
    }
    if (c == "Crossfader") {
        send(EngineCommand::crossfader(unit));
        return;
    }
    if (deck >= 1) {
        if (c == "PlayPause") {
            if (down) send(EngineCommand::deckOnly(CommandKind::playPause, deck));
            return;
        }
        if (c == "Cue") {
            send(EngineCommand::deckBool(CommandKind::cue, deck, down));
            return;
        }
        if (c == "Sync") {
            if (down) send(EngineCommand::deckOnly(CommandKind::toggleSync, deck));
            return;
        }
        if (c == "Load" || c == "InstantDoubles") {
            if (down) actions.push_back(app(c == "Load" ? AppAction::Kind::load : AppAction::Kind::instantDoubles));
            return;
        }
        if (deskControl(c, deck, down, actions)) return;
        if (auto index = padIndex(c)) {
            pad(*index, deck, down, actions);
            return;
        }
        if (c == "ChannelFader") {
            send(EngineCommand::deckFloat(CommandKind::fader, deck, unit));
            return;
        }
        if (c == "Gain") {
            send(EngineCommand::deckFloat(CommandKind::gain, deck, unit));
            return;
        }
        if (c == "EQHigh" || c == "EQMid" || c == "EQLow") {
            send(EngineCommand::eq(deck, c == "EQLow" ? 0 : c == "EQMid" ? 1 : 2, unit));
            return;
        }
        if (c == "CFXParameterCH") {
            send(EngineCommand::deckFloat(CommandKind::colorFX, deck, unit));
            return;
        }
        if (c == "TempoSlider") {
            send(EngineCommand::deckFloat(CommandKind::tempo, deck, unit * 2 - 1));
            return;
        }
    }
    AppAction a = app(AppAction::Kind::unhandled);
    a.name = c;
    a.value = value;
    actions.push_back(std::move(a));
}

void ControlRouter::pad(int index, int deck, bool down, std::vector<AppAction>& actions) {
    if (deck < 1 || deck > 4) return;
    const std::string& mode = padModes_[size_t(deck - 1)];
    if (mode == "BeatJump") {
        if (down && index < int(beatJumpTable.size()))
            send(EngineCommand::deckDouble(CommandKind::beatJump, deck, beatJumpTable[size_t(index)]));
        return;
    }
    if (mode == "BeatLoop") {
        if (down && index + 4 < int(beatLoopTable.size()))
            send(EngineCommand::deckDouble(CommandKind::beatLoop, deck, beatLoopTable[size_t(index + 4)]));
        return;
    }
    if (mode == "HotCue") {
        if (shift_) {
            if (down) send(EngineCommand::deckInt(CommandKind::deleteHotCue, deck, index));
            return;
        }
        send(EngineCommand::deckSlot(CommandKind::hotCue, deck, index, down));
        return;
    }
    // Modes the router does not perform itself.
    AppAction a;
    a.kind = AppAction::Kind::unhandled;
    a.deck = deck;
    a.name = "PAD" + std::to_string(index + 1) + "_" + mode;
    a.value = down ? 127 : 0;
    actions.push_back(std::move(a));
}

void ControlRouter::gridEdit(std::optional<GridEditDesk::Outcome> outcome, std::vector<AppAction>& actions) {
    if (!outcome) return;
    AppAction a;
    a.kind = AppAction::Kind::gridEdit;
    a.deck = outcome->deck;
    a.gridOutcome = std::move(outcome);
    actions.push_back(std::move(a));
}

bool ControlRouter::deskControl(const std::string& c, int deck, bool down, std::vector<AppAction>& actions) {
    using Op = GridEditOperation;
    std::optional<Op> op;
    if (c == "GridAdjustToPlayhead") op = Op::of(Op::Kind::resetHere);
    else if (c == "GridSlideRight") op = Op::shift(0.001);
    else if (c == "GridSlideLeft") op = Op::shift(-0.001);
    else if (c == "GridAdjustHalf") op = Op::of(Op::Kind::halve);
    else if (c == "GridAdjustDouble") op = Op::of(Op::Kind::doubleTempo);
    if (op) {
        if (down && gridDesk_) gridEdit(gridDesk_->edit(*op, deck), actions);
        return true;
    }
    if (c == "TapBpm") {
        if (down && gridDesk_) {
            const double now = clock_ ? clock_()
                                      : std::chrono::duration<double>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count();
            gridEdit(gridDesk_->tap(deck, now, false), actions);
        }
        return true;
    }
    if (c == "JumpForward" || c == "JumpReverse") {
        if (!down) return true;
        const int range = searchRange_ ? searchRange_->range(deck) : 0;
        const double sign = c == "JumpForward" ? 1 : -1;
        // Without a range the search buttons nudge by 5 ms.
        if (range == 0) send(EngineCommand::deckDouble(CommandKind::nudgeSeconds, deck, sign * 0.005));
        else send(EngineCommand::deckDouble(CommandKind::beatJump, deck, sign * double(range)));
        return true;
    }
    if (c == "DrumSwapCapture" || c == "DrumSwapCaptureLength" ||
        (c.size() == 9 && c.starts_with("DrumSwap") && c[8] >= '1' && c[8] <= '4')) {
        if (!down || !groove_ || !groove_->enabled()) return true;
        if (c == "DrumSwapCapture") groove_->toggleArm(deck);
        else if (c == "DrumSwapCaptureLength") groove_->stepLength();
        else if (!groove_->pressWhileArmed(deck, c[8] - '1')) {
            // An ordinary slot press belongs to the groove engine, which the application drives.
            AppAction a;
            a.kind = AppAction::Kind::unhandled;
            a.deck = deck;
            a.name = c;
            a.value = 127;
            actions.push_back(std::move(a));
        }
        return true;
    }
    return false;
}

std::vector<std::vector<uint8_t>> ControlRouter::feedback(bool) {
    std::array<DeckSnapshot, 4> snaps;
    for (int d = 1; d <= 4; ++d) snaps[size_t(d - 1)] = engine_.snapshot ? engine_.snapshot(d) : DeckSnapshot{};
    std::lock_guard g(lock_);
    std::vector<std::vector<uint8_t>> out;
    for (const auto& b : profile_.outputs) {
        if (!b.deck || *b.deck < 1 || *b.deck > 4) continue;
        const DeckSnapshot& s = snaps[size_t(*b.deck - 1)];
        std::optional<bool> on;
        if (b.control == "PlayPause") on = s.playing;
        else if (b.control == "Cue") on = s.loaded;
        else if (auto i = padIndex(b.control); i && padModes_[size_t(*b.deck - 1)] == "HotCue")
            on = size_t(*i) < s.hotCues.size() && s.hotCues[size_t(*i)] >= 0;
        if (!on) continue;
        const uint8_t v = *on ? 127 : 0;
        const uint16_t a = addressOf(b.status, b.data1);
        auto it = lights_.find(a);
        if (it != lights_.end() && it->second == v) continue;
        lights_[a] = v;
        out.push_back({b.status, b.data1, v});
    }
    return out;
}

void ControlRouter::forgetLights() {
    std::lock_guard g(lock_);
    lights_.clear();
}

void ControlRouter::releaseShift() {
    std::lock_guard g(lock_);
    shift_ = false;
}

bool ControlRouter::takeFailSafe() {
    std::lock_guard g(lock_);
    return std::exchange(failSafe_, false);
}

void ControlRouter::setLocks(DeckLocks locks) {
    std::lock_guard g(lock_);
    locks_ = locks;
}

ControlRouter::DeckLocks ControlRouter::locks() const {
    std::lock_guard g(lock_);
    return locks_;
}

void ControlRouter::setJogRotationSpeed(int speed) {
    std::lock_guard g(lock_);
    jogRotationSpeed_ = speed == 2 ? 2 : 1;
    jogScaler_.set(JogRotation::fromStored(speed));
}

void ControlRouter::setTakeoverEqPartIso(bool on) {
    std::lock_guard g(lock_);
    takeoverEqPartIso_ = on;
}

void ControlRouter::setDeckJogIndicator(int indicator) {
    std::lock_guard g(lock_);
    deckJogIndicator_ = indicator == 2 ? 2 : 1;
}

void ControlRouter::setMixerInternalMode(bool internal) {
    std::lock_guard g(lock_);
    if (internal == mixerInternal_) return;
    mixerInternal_ = internal;
    if (auto v = values_.find("MasterCFX/0"); v != values_.end()) lastMasterColor_ = v->second;
    send(EngineCommand::masterColor(internal ? lastMasterColor_ : 0.5f));
}

void ControlRouter::setPadMode(const std::string& mode, int deck) {
    if (deck < 1 || deck > 4 || !isPadMode(mode)) return;
    std::lock_guard g(lock_);
    padModes_[size_t(deck - 1)] = mode;
}

std::string ControlRouter::padMode(int deck) const {
    if (deck < 1 || deck > 4) return "HotCue";
    std::lock_guard g(lock_);
    return padModes_[size_t(deck - 1)];
}

void ControlRouter::setPadView(PadView view, int deck) {
    if (deck < 1 || deck > 4) return;
    view.hotCue = std::clamp(view.hotCue, 0, 1);
    view.padFx1 = std::clamp(view.padFx1, 0, 1);
    view.padFx2 = std::clamp(view.padFx2, 0, 1);
    view.beatLoop = std::clamp(view.beatLoop, 0, 8);
    view.beatJump = std::clamp(view.beatJump, 0, 8);
    std::lock_guard g(lock_);
    padViews_[size_t(deck - 1)] = view;
}

ControlRouter::PadView ControlRouter::padView(int deck) const {
    if (deck < 1 || deck > 4) return {};
    std::lock_guard g(lock_);
    return padViews_[size_t(deck - 1)];
}

std::optional<float> ControlRouter::controlValue(const std::string& control, std::optional<int> deck) const {
    std::lock_guard g(lock_);
    auto it = values_.find(control + "/" + std::to_string(deck.value_or(0)));
    return it == values_.end() ? std::nullopt : std::optional(it->second);
}

void ControlRouter::setUnitSettings(const ControllerUnitSettings& settings) {
    std::lock_guard g(lock_);
    unit_ = settings;
}

ControllerUnitSettings ControlRouter::unitSettings() const {
    std::lock_guard g(lock_);
    return unit_;
}

void ControlRouter::setMasterOutput(bool mono, bool limiter) {
    std::lock_guard g(lock_);
    masterMono_ = mono;
    masterLimiter_ = limiter;
}

}  // namespace sorvane
