#include "control/router/control_router.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "control/desks/groove_desk.h"
#include "control/desks/search_range_desk.h"
#include "control/router/model_traits.h"
#include "platform/json.h"

namespace sorvane {

namespace {

// A decimal integer with an optional sign, digits only.
std::optional<int64_t> routerInteger(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty() || text[0] == '+') return std::nullopt;
    return parseInt(text);
}

const char* const kPerformerModes[] = {"User1",   "User2",           "User3",    "User4",  "User5",
                                       "User6",   "User7",           "User8",    "Sampler", "VelocitySampler",
                                       "Keyboard", "Slicer",         "SlicerLoop", "SequenceCall",
                                       "ActiveCensor", "SampleScratch"};
const char* const kRouterModes[] = {"HotCue", "Keyboard", "PadFx1", "PadFx2", "BeatJump", "BeatLoop",
                                    "Sampler", "KeyShift", "Stems", "Roll", "SavedLoop", "SavedFlip"};

}  // namespace

ControlRouter::ControlRouter(ControllerProfile profile, RouterEngine engine, std::function<void(AppAction)> onAppAction)
    : profile_(std::move(profile)),
      modelKey_(ModelTraits::key(profile_.name)),
      engine_(std::move(engine)),
      onAppAction_(std::move(onAppAction)) {
    if (engine_.deckCount < 1) engine_.deckCount = 1;
    pending_.reserve(4);
    inputKeys_.reserve(profile_.inputs.size());
    for (size_t i = 0; i < profile_.inputs.size(); ++i) {
        index_[addressKey(profile_.inputs[i])] = i;  // a later binding on the same address wins
        inputKeys_.push_back(valueKey(profile_.inputs[i]));
        const ControlBinding& b = profile_.inputs[i];
        inputLast_.push_back(b.deck ? b.control + " deck " + std::to_string(*b.deck) : b.control);
    }
    // The low halves of 14-bit controls, where no other binding uses that address.
    for (size_t i = 0; i < profile_.inputs.size(); ++i) {
        const ControlBinding& b = profile_.inputs[i];
        if (b.kind != ControlKind::hiRes || b.data1 >= 96) continue;
        const uint16_t low = addressKey(b.status, uint8_t(b.data1 + 32));
        if (!index_.count(low)) lowHalves_[low] = i;
    }
    const size_t n = profile_.outputs.size();
    isHeldLight_.assign(n, false);
    heldOn_.assign(n, false);
    heldPulse_.assign(n, false);
    isFollower_.assign(n, false);
    followed_.assign(n, 256);
    for (size_t j = 0; j < n; ++j) {
        const ControlBinding& o = profile_.outputs[j];
        if (o.control == "Vinyl") reportedState_[addressKey(o)] = j;
        if (const std::string* light = o.option("Light"); light && *light == "Held") {
            heldLights_[addressKey(o)].push_back(j);
            isHeldLight_[j] = true;
        }
    }
    for (size_t j = 0; j < n; ++j) {
        const std::string* of = profile_.outputs[j].option("LightOf");
        if (!of || of->empty()) continue;
        for (size_t k = 0; k < n; ++k) {
            const ControlBinding& s = profile_.outputs[k];
            if (s.control == *of && s.deck == profile_.outputs[j].deck && !s.option("LightOf")) {
                followers_.emplace_back(j, k);
                isFollower_[j] = true;
                break;
            }
        }
    }
}

std::string ControlRouter::valueKey(const ControlBinding& b) {
    return b.control + "/" + std::to_string(b.deck.value_or(0));
}

int ControlRouter::deckOf(const ControlBinding& b) const {
    return int(std::clamp<int64_t>(b.deck.value_or(0), 0, 64));
}

double ControlRouter::now() const {
    if (clock_) return clock_();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

int ControlRouter::knob7Wide(int value) {
    const int v = std::clamp(value, 0, 127);
    if (v <= 64) return v * 128;
    return int((v - 64) * 130.015873015873 + 8192);
}

const ControlBinding* ControlRouter::find(uint16_t address) const {
    auto it = index_.find(address);
    return it == index_.end() ? nullptr : &profile_.inputs[it->second];
}

void ControlRouter::deliver(std::vector<AppAction>& actions) {
    if (!onAppAction_) return;
    for (auto& a : actions) onAppAction_(std::move(a));
}

// ---------------------------------------------------------------------------------------------
// Messages

void ControlRouter::handle(const MIDIEvent& event) {
    using K = MIDIEvent::Kind;
    if (event.raw.empty() || event.kind == K::other) return;  // system traffic carries no control
    std::vector<AppAction> out;
    {
        std::lock_guard g(lock_);
        ++activity_.messages;
        const bool noteOff = event.kind == K::noteOff;
        const bool message = event.kind == K::noteOn || noteOff || event.kind == K::controlChange;
        const uint16_t address = addressKey(event.status(), uint8_t(event.number));
        const int value = int(event.value);
        const ControlBinding* b = message ? find(address) : nullptr;
        if (auto low = message ? lowHalves_.find(address) : lowHalves_.end(); !b && low != lowHalves_.end()) {
            // The low half of a 14-bit control refines the value its high half began.
            const ControlBinding& high = profile_.inputs[low->second];
            if (!high.has("HardwareOnly")) {
                uint16_t& word = msb_[addressKey(high)];
                word = uint16_t((word & 0x3F80) | (value & 0x7F));
                continuous(high, inputKeys_[low->second], float(word) / 16383.0f);
            }
        } else if (!b) {
            auto state = message ? reportedState_.find(address) : reportedState_.end();
            if (state != reportedState_.end() && profile_.outputs[state->second].deck) {
                // The unit telling its vinyl mode: recorded as the light it already shows.
                lights_[address] = uint8_t(std::min(value, 127));
                AppAction a;
                a.kind = AppAction::Kind::unitReported;
                a.name = "vinyl mode";
                a.deck = int(*profile_.outputs[state->second].deck);
                a.value = value;
                act(std::move(a));
            } else {
                ++activity_.unknown;
                if (reportedUnknown_.insert(address).second) {
                    AppAction a;
                    a.kind = AppAction::Kind::unknownMessage;
                    a.bytes = event.raw.vector();
                    act(std::move(a));
                }
            }
        } else {
            const size_t i = index_.find(address)->second;
            activity_.last = inputLast_[i];
            const bool pressed = value != 0 && !noteOff;
            const bool buttonLike =
                b->kind == ControlKind::button || b->kind == ControlKind::pad || b->kind == ControlKind::jogTouch;
            if (!buttonLike || pressed) ++usage_[b->control];
            if (auto held = heldLights_.find(address);
                held != heldLights_.end() && (b->kind == ControlKind::button || b->kind == ControlKind::pad))
                noteHeld(held->second, pressed);
            if (!b->has("HardwareOnly")) {
                const std::string& key = inputKeys_[i];
                const int v = noteOff ? 0 : value;
                switch (b->kind) {
                case ControlKind::button:
                case ControlKind::pad:
                case ControlKind::jogTouch: button(*b, pressed); break;
                case ControlKind::rotary: relative(*b, key, v < 64 ? v : v - 128); break;
                case ControlKind::jogRotate:
                case ControlKind::difference: relative(*b, key, v - 64); break;
                case ControlKind::hiRes: msb_[address] = uint16_t((v & 0x7F) << 7); break;
                case ControlKind::knob7: continuous(*b, key, float(knob7Wide(v)) / 16383.0f); break;
                case ControlKind::rotaryAsKnob: {
                    int64_t range = 127;
                    if (const std::string* o = b->option("Value"))
                        if (auto n = routerInteger(*o)) range = *n;
                    // A range that is not positive has no positions: it reads as the usual 7 bits.
                    if (range <= 0 || range > 1000000) range = 127;
                    auto it = knobPositions_.find(address);
                    if (it == knobPositions_.end()) it = knobPositions_.emplace(address, int(range / 2)).first;
                    it->second = int(std::clamp<int64_t>(it->second + (v < 64 ? v : v - 128), 0, range));
                    continuous(*b, key, float(it->second) / float(range));
                    break;
                }
                case ControlKind::rawValue: reportUnhandled(*b, key, v); break;
                case ControlKind::indicator:
                case ControlKind::indicatorHiRes:
                case ControlKind::jogIndicator: break;
                case ControlKind::value: valueControl(*b, address, v); break;
                }
            }
        }
        out.swap(pending_);
    }
    // Outside the lock: the callback may hop threads or call back into the router.
    deliver(out);
}

void ControlRouter::valueControl(const ControlBinding& b, uint16_t, int value) {
    const std::string& n = b.function();
    if (b.action && *b.action == "NeedleSearch") {
        const int deck = deckOf(b);
        if (!validDeck(deck)) return;
        const DeckSnapshot s = snapshot(deck);
        const double f = std::clamp(double(value) / 127.0, 0.0, 1.0);
        const bool locked = locks_.needle && s.playing && !s.jogTouched && !b.control.ends_with("+Shift");
        if (s.loaded && s.duration > 0 && !locked) send(EngineCommand::deckDouble(CommandKind::seek, deck, f * s.duration));
        return;
    }
    if (b.action && *b.action == "JogJogCutterScratch") {
        const int deck = deckOf(b);
        if (n == "JogJogCutterScratch" && validDeck(deck) && value <= 127) send(EngineCommand::jogCutterMove(deck, value));
        return;
    }
    if (b.control == "FailSafeState") {
        if (value != 0) failSafe_ = true;
        return;
    }
    // Every other report is the unit telling one of its settings or states.
    AppAction a;
    a.kind = AppAction::Kind::unitReported;
    if (b.deck) a.deck = deckOf(b);
    a.name = b.control;
    a.value = value;
    act(std::move(a));
}

void ControlRouter::noteHeld(const std::vector<size_t>& outputs, bool down) {
    for (size_t i : outputs) {
        heldOn_[i] = down;
        if (down) heldPulse_[i] = true;
    }
}

void ControlRouter::reportUnhandled(const ControlBinding& b, const std::string& key, int value) {
    if (reportedUnhandled_.count(key)) return;
    reportedUnhandled_.insert(key);
    AppAction a;
    a.kind = AppAction::Kind::unhandled;
    if (b.deck) a.deck = deckOf(b);
    a.name = b.control;
    a.value = value;
    act(std::move(a));
}

// ---------------------------------------------------------------------------------------------
// Continuous and relative controls

void ControlRouter::continuous(const ControlBinding& b, const std::string& key, float value) {
    if (!std::isfinite(value)) return;  // nothing passes a value that is no number on
    value = std::clamp(value, 0.0f, 1.0f);
    if (auto it = values_.find(key); it != values_.end()) it->second = value;
    else values_.emplace(key, value);
    const int deck = deckOf(b);
    // A function of the application, which the router hands over.
    if (b.has("App")) {
        AppAction a;
        a.kind = AppAction::Kind::appCommand;
        if (b.deck) a.deck = deck;
        a.name = b.control;
        a.down = value > 0;
        a.floatValue = value;
        act(std::move(a));
        return;
    }
    const std::string& n = b.function();
    if (n == "CrossFader" || n == "Crossfader") {
        send(EngineCommand::crossfader(value));
        return;
    }
    if (validDeck(deck)) {
        if (n == "ChannelFader") return send(EngineCommand::deckFloat(CommandKind::fader, deck, value));
        if (n == "Gain") return send(EngineCommand::deckFloat(CommandKind::gain, deck, value));
        if (n == "EQLow" || n == "EQMid" || n == "EQHigh")
            return send(EngineCommand::eq(deck, n == "EQLow" ? 0 : n == "EQMid" ? 1 : 2, value));
        if (n == "CFXParameterCH") return send(EngineCommand::deckFloat(CommandKind::colorFX, deck, value));
        if (n == "TempoSlider" || n == "TempoSlider+Shift") {
            const float position = (value * 2 - 1) * (tempoSliderTopIsMinus ? 1.0f : -1.0f);
            return send(EngineCommand::deckFloat(CommandKind::tempo, deck, position));
        }
    }
    if (isAppFunction(n)) {
        // Application knobs (master level, headphones, curves) go to the model with their value.
        AppAction a;
        a.kind = AppAction::Kind::appCommand;
        if (b.deck) a.deck = deck;
        a.name = n;
        a.down = true;
        a.floatValue = value;
        act(std::move(a));
        return;
    }
    reportUnhandled(b, key, int(value * 16383));
}

void ControlRouter::relative(const ControlBinding& b, const std::string& key, int ticks) {
    const int deck = deckOf(b);
    const std::string& n = b.function();
    std::optional<JogTickScaler::Kind> jog;
    CommandKind command = CommandKind::jogScratch;
    if (n == "JogScratch") {
        jog = JogTickScaler::Kind::scratch;
        if (deck >= 1 && deck <= 4 && jogTouchStart_[size_t(deck)]) jogTouchTicks_[size_t(deck)] += ticks;
    } else if (n == "JogPitchBend" || n == "WheelPitchBend") {
        jog = JogTickScaler::Kind::bend;
        command = CommandKind::jogBend;
    } else if (n == "JogSearch" || (b.action && *b.action == "WheelSearch")) {
        jog = JogTickScaler::Kind::search;
        command = CommandKind::jogSearch;
    }
    if (jog) {
        if (!validDeck(deck)) return;
        const int64_t scaled = jogScaler_.scale(ticks, deck, *jog);
        // Nothing to move yet: the leftover waits for the next tick.
        if (scaled != 0 || ticks == 0)
            send(EngineCommand::deckInt(command, deck, int(std::clamp<int64_t>(scaled, -1000000, 1000000))));
        return;
    }
    if (b.action && *b.action == "LoopHalfDouble") {
        if (ticks == 0 || !validDeck(deck)) return;
        const double factor = ticks > 0 ? 2.0 : 0.5;
        const bool looping = snapshot(deck).loopActive;
        for (int i = 0, count = std::min(std::abs(ticks), 64); i < count; ++i) {
            if (looping) send(EngineCommand::deckDouble(CommandKind::loopResize, deck, factor));
            else resizeAutoLoop(deck, factor);
        }
        return;
    }
    if (b.action && *b.action == "LoopMove") {
        moveLoop(deck, ticks >= 1 ? 1 : -1);
        return;
    }
    const bool zoom = n == "Zoom" || b.control == "Zoom";
    if (zoom || n == "Browse" || b.control == "BrowseRotary") {
        if (ticks == 0) return;
        AppAction a;
        a.kind = zoom ? AppAction::Kind::zoom : AppAction::Kind::browse;
        if (b.deck) a.deck = deck;
        a.steps = ticks;
        act(std::move(a));
        return;
    }
    if (n == "WheelSearch") return;
    reportUnhandled(b, key, ticks);
}

void ControlRouter::resizeAutoLoop(int deck, double factor) {
    if (deck < 1 || deck > 4) return;
    double& beats = autoLoopBeats_[size_t(deck)];
    beats = beats * factor;
    if (beats <= 1.0 / 32) beats = 1.0 / 32;
    if (beats > 512) beats = 512;
}

void ControlRouter::moveLoop(int deck, int by) {
    if (!validDeck(deck)) return;
    const DeckSnapshot s = snapshot(deck);
    if (!s.loopActive || !(s.gridBPM > 0)) return;
    const double length = std::round(s.loopBeats * 1000) / 1000;
    if (length > 0) send(EngineCommand::deckDouble(CommandKind::beatJump, deck, length * by));
}

// ---------------------------------------------------------------------------------------------
// Functions by name

namespace {
ControlBinding virtualBinding(const std::string& function, std::optional<int> deck, ControlKind kind) {
    ControlBinding b;
    b.control = function;
    b.action = function;
    b.kind = kind;
    if (deck && *deck >= 1 && *deck <= 4) b.deck = *deck;
    b.status = 0;
    b.data1 = 0;
    return b;
}
}  // namespace

void ControlRouter::perform(const std::string& function, std::optional<int> deck, bool down,
                            std::optional<ControlBinding::Options> options) {
    ControlBinding b = virtualBinding(function, deck, ControlKind::button);
    b.options = std::move(options);
    std::vector<AppAction> out;
    {
        std::lock_guard g(lock_);
        button(b, down);
        out.swap(pending_);
    }
    deliver(out);
}

void ControlRouter::performTicks(const std::string& function, std::optional<int> deck, int ticks) {
    const ControlBinding b = virtualBinding(function, deck, ControlKind::rotary);
    const std::string key = valueKey(b);
    std::vector<AppAction> out;
    {
        std::lock_guard g(lock_);
        relative(b, key, ticks);
        out.swap(pending_);
    }
    deliver(out);
}

void ControlRouter::performValue(const std::string& function, std::optional<int> deck, float value) {
    if (!std::isfinite(value)) return;
    const ControlBinding b = virtualBinding(function, deck, ControlKind::knob7);
    const std::string key = valueKey(b);
    std::vector<AppAction> out;
    {
        std::lock_guard g(lock_);
        continuous(b, key, std::clamp(value, 0.0f, 1.0f));
        out.swap(pending_);
    }
    deliver(out);
}

// ---------------------------------------------------------------------------------------------
// Accessors

bool ControlRouter::shiftHeld(int deck) const {
    const uint64_t bits = shiftBits_.load(std::memory_order_acquire);
    if (bits & 1) return true;
    return deck >= 1 && deck < 64 && ((bits >> deck) & 1);
}

void ControlRouter::shiftChanged(const ControlBinding& b, bool down) {
    int bit = 0;
    if (!b.deck) {
        if (b.status >= 0x90 && b.status <= 0x93) bit = (b.status & 0x0F) + 1;
    } else if (*b.deck >= 0 && *b.deck <= 63) {
        bit = int(*b.deck);
    } else {
        return;
    }
    const uint64_t mask = uint64_t(1) << bit;
    if (down) shiftBits_.fetch_or(mask);
    else shiftBits_.fetch_and(~mask);
}

bool ControlRouter::takeFailSafe() {
    std::lock_guard g(lock_);
    return std::exchange(failSafe_, false);
}

ControlRouter::Activity ControlRouter::takeActivity() {
    std::lock_guard g(lock_);
    Activity a = activity_;
    activity_.messages = 0;
    activity_.unknown = 0;
    return a;
}

std::map<std::string, int> ControlRouter::takeUsage() {
    std::lock_guard g(lock_);
    std::map<std::string, int> out(usage_.begin(), usage_.end());
    usage_.clear();
    return out;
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

std::string ControlRouter::pageState(int deck) const {
    std::lock_guard g(lock_);
    const bool known = deck >= 1 && deck <= 4;
    const PadView v = known ? padViews_[size_t(deck - 1)] : PadView{};
    const int keyPage = known ? keyShiftPage_[size_t(deck)] : 0;
    const int jumpPage = known ? jumpPage_[size_t(deck)] : 5;
    return std::to_string(keyPage) + "," + std::to_string(jumpPage) + "," + std::to_string(v.hotCue) + "," +
           std::to_string(v.padFx1) + "," + std::to_string(v.padFx2) + "," + std::to_string(v.beatLoop) + ",true";
}

std::optional<float> ControlRouter::controlValue(const std::string& control, std::optional<int> deck) const {
    std::lock_guard g(lock_);
    auto it = values_.find(control + "/" + std::to_string(deck.value_or(0)));
    return it == values_.end() ? std::nullopt : std::optional(it->second);
}

std::optional<float> ControlRouter::tempoPosition(int deck) const {
    if (!validDeck(deck)) return std::nullopt;
    std::lock_guard g(lock_);
    const std::string suffix = "/" + std::to_string(deck);
    auto it = values_.find("TempoSlider" + suffix);
    if (it == values_.end()) it = values_.find("TempoSlider+Shift" + suffix);
    if (it == values_.end()) return std::nullopt;
    if (snapshot(deck).syncFollowing) return std::nullopt;
    return (it->second * 2 - 1) * (tempoSliderTopIsMinus ? 1.0f : -1.0f);
}

ControlRouter::DeckControls ControlRouter::deckControls(int deck) const {
    DeckControls out;
    if (deck < 1 || deck > 4) return out;
    std::optional<float> tempo = tempoPosition(deck);  // takes the lock itself
    std::lock_guard g(lock_);
    out.padMode = padModes_[size_t(deck - 1)];
    out.padView = padViews_[size_t(deck - 1)];
    out.tempo = tempo;
    const std::string suffix = "/" + std::to_string(deck);
    for (const char* name : {"ChannelFader", "Gain", "EQHigh", "EQMid", "EQLow", "CFXParameterCH"})
        if (auto it = values_.find(name + suffix); it != values_.end()) out.mixer[name] = it->second;
    return out;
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
