// The router's buttons: hot-cue pads, the deck functions by mapping name, and its own small set of
// control names.
#include <algorithm>
#include <cmath>

#include "control/desks/app_command_desk.h"
#include "control/desks/groove_desk.h"
#include "control/router/app_functions.h"
#include "control/desks/search_range_desk.h"
#include "control/router/control_router.h"
#include "platform/json.h"

namespace sorvane {

namespace {

std::string withoutShift(std::string name) {
    for (size_t at; (at = name.find("+Shift")) != std::string::npos;) name.erase(at, 6);
    return name;
}

std::optional<int64_t> signedDecimal(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty() || text[0] == '+') return std::nullopt;
    return parseInt(text);
}

// The loop lengths of the unit's auto beat loop setting 2 to 7.
std::optional<double> autoBeatLoopBeats(int setting) {
    static constexpr double kBeats[] = {1, 2, 4, 8, 16, 32};
    if (setting < 2 || setting > 7) return std::nullopt;
    return kBeats[setting - 2];
}

// The functions of the press table: their release is handled (and does nothing).
const char* const kPressFunctions[] = {
    "LoopHalf", "LoopDouble", "Parameter1Left_BeatJump", "Parameter1Right_BeatJump", "Parameter2Left_BeatJump",
    "Parameter2Right_BeatJump", "Memory", "Delete", "Parameter1Left_HotCue", "Parameter1Right_HotCue", "TapBpm",
    "ChannelFaderStartPlay", "ChannelFaderStartCue", "LoopIn", "LoopOut", "ReloopExit", "AutoLoop", "4BeatLoop",
    "4BeatLoopLongPress", "ActiveLoop", "LoopMoveLeft", "LoopMoveRight", "Slip", "Reverse", "TempoRange", "SyncRate",
    "SemitoneUp", "SemitoneDown", "KeySync", "KeyReset", "Parameter1Left_KeyShift", "Parameter1Right_KeyShift",
    "InstDoubles", "InstDoublesKPL"};

std::optional<int> routerPadIndex(const std::string& control) {
    if (control.size() < 4 || control.compare(0, 3, "PAD") != 0) return std::nullopt;
    int n = 0;
    for (size_t i = 3; i < control.size(); ++i) {
        if (control[i] < '0' || control[i] > '9' || n > 100) return std::nullopt;
        n = n * 10 + (control[i] - '0');
    }
    if (n < 1 || n > 16) return std::nullopt;
    return n - 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Name parsers

std::optional<int> ControlRouter::padNumber(const std::string& name, const std::string& suffix) {
    if (name.size() < 3 + suffix.size() || !name.starts_with("PAD") || !name.ends_with(suffix)) return std::nullopt;
    auto n = signedDecimal(std::string_view(name).substr(3, name.size() - 3 - suffix.size()));
    if (!n || *n < -100000 || *n > 100000) return std::nullopt;
    return int(*n);
}

std::optional<int> ControlRouter::hotCueSlot(const std::string& name) {
    auto n = padNumber(withoutShift(name), "_PadMode1");
    if (!n || *n < 1 || *n > 8) return std::nullopt;
    return *n - 1;
}

std::optional<int> ControlRouter::hotCueSlotOfAction(const std::optional<std::string>& action) {
    if (!action) return std::nullopt;
    auto n = padNumber(withoutShift(*action), "_HotCue");
    if (!n || *n < 1 || *n > 16) return std::nullopt;
    return *n - 1;
}

std::optional<double> ControlRouter::fixedBeatLoop(const std::string& name) {
    if (name.size() < 9 || !name.starts_with("BeatLoop")) return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(8);
    // Finite decimals only: "inf", "nan" and hex forms are refused by the parser.
    if (rest.starts_with("1_"))
        if (auto d = parseDouble(rest.substr(2)); d && *d > 0) return 1.0 / *d;
    if (auto d = parseDouble(rest); d && *d > 0) return *d;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Buttons

void ControlRouter::button(const ControlBinding& b, bool down) {
    const int deck = deckOf(b);
    const std::string& n = b.function();
    // A function of the application, which the router hands over.
    if (b.has("App")) {
        AppAction a;
        a.kind = AppAction::Kind::appCommand;
        if (b.deck) a.deck = deck;
        a.name = b.control;
        a.down = down;
        a.floatValue = down ? 1.0f : 0.0f;
        act(std::move(a));
        return;
    }
    // Hot-cue pads.
    std::optional<int> slot;
    if (auto p = padNumber(withoutShift(n), "_HotCue"); p && *p >= 1 && *p <= 16) slot = *p - 1;
    else slot = hotCueSlot(n);
    if (slot) {
        // A pad that serves no deck sends nothing: there is no deck 0 to set a cue on.
        if (!validDeck(deck)) return;
        if (n.ends_with("+Shift")) {
            if (down) send(EngineCommand::deckInt(CommandKind::deleteHotCue, deck, *slot));
            return;
        }
        send(EngineCommand::deckSlot(CommandKind::hotCue, deck, *slot, down));
        return;
    }
    if (b.action && !b.action->empty() && handleAction(*b.action, deck, down)) return;
    if (controlButton(n, b, deck, down)) return;
    if (isAppFunction(n)) {
        // The application's functions: the model carries them out on the main thread.
        AppAction a;
        a.kind = AppAction::Kind::appCommand;
        if (b.deck) a.deck = deck;
        a.name = n;
        a.down = down;
        a.floatValue = down ? 1.0f : 0.0f;
        act(std::move(a));
        return;
    }
    if (down) reportUnhandled(b, valueKey(b), 127);
}

bool ControlRouter::isAppFunction(const std::string& name) {
    return AppCommandDesk::names().count(name) || AppFunctions::names().count(name) ||
           AppFunctions::keyboardTempoAmount(name);
}

bool ControlRouter::controlButton(const std::string& name, const ControlBinding& b, int deck, bool down) {
    const bool valid = validDeck(deck);
    if (name == "Shift" || name == "ShiftWeGA4") {
        shiftChanged(b, down);
        return true;
    }
    auto onPress = [&](CommandKind kind) {
        if (down && valid) send(EngineCommand::deckOnly(kind, deck));
        return true;
    };
    if (name == "Sync") return onPress(CommandKind::toggleSync);
    if (name == "Sync+LongPress") return onPress(CommandKind::setMaster);
    if (name == "Sync+Shift" || name == "TempoRange") return onPress(CommandKind::cycleTempoRange);
    if (name == "4BeatLoop") {
        if (down && valid) send(EngineCommand::deckDouble(CommandKind::beatLoop, deck, 4.0));
        return true;
    }
    if (name == "4BeatLoop+Shift") return onPress(CommandKind::reloopExit);
    if (name == "LoopIn") return onPress(CommandKind::loopIn);
    if (name == "LoopOut") return onPress(CommandKind::loopOut);
    if (name == "PlayPause" || name == "PlayPause+Shift") return onPress(CommandKind::playPause);
    const bool cueShift = name == "Cue+Shift";
    if (name == "Cue" || (cueShift && b.action && *b.action == "Cue")) {
        if (valid) send(EngineCommand::deckBool(CommandKind::cue, deck, down));
        return true;
    }
    if (cueShift) return onPress(CommandKind::jumpToStart);
    if (name == "JogTouch" || name == "JogTouch+Shift") {
        if (!valid) return true;
        send(EngineCommand::deckBool(CommandKind::jogTouch, deck, down));
        if (deck > 4) return true;
        if (down) {
            jogTouchStart_[size_t(deck)] = now();
            jogTouchTicks_[size_t(deck)] = 0;
        } else if (auto started = std::exchange(jogTouchStart_[size_t(deck)], std::nullopt)) {
            AppAction a;
            a.kind = AppAction::Kind::jogTouchEnded;
            a.deck = deck;
            a.steps = jogTouchTicks_[size_t(deck)];
            a.seconds = std::max(0.0, now() - *started);
            act(std::move(a));
        }
        return true;
    }
    if (name == "HeadphoneCue") {
        if (down && valid && deck <= 4) {
            headphoneCue_[size_t(deck)] = !headphoneCue_[size_t(deck)];
            send(EngineCommand::deckBool(CommandKind::headphoneCue, deck, headphoneCue_[size_t(deck)]));
        }
        return true;
    }
    if (name == "Load" || name == "LoadDdjRz" || name == "InstantDoubles") {
        if (down && deck >= 1) {
            AppAction a;
            a.kind = name == "InstantDoubles" ? AppAction::Kind::instantDoubles : AppAction::Kind::load;
            a.deck = deck;
            act(std::move(a));
        }
        return true;
    }
    if (name == "PadModeSelect") return true;
    if (valid && deskControl(name, deck, down)) return true;
    return valid && padModePad(b.control, deck, down);
}

// A plain pad ("PAD1"...), acting in the deck's pad mode.
bool ControlRouter::padModePad(const std::string& control, int deck, bool down) {
    auto index = routerPadIndex(control);
    if (!index || deck < 1 || deck > 4) return false;
    const std::string& mode = padModes_[size_t(deck - 1)];
    const int n = *index + 1;
    if (mode == "HotCue") {
        if (shiftHeld(deck)) {
            if (down) send(EngineCommand::deckInt(CommandKind::deleteHotCue, deck, *index));
        } else {
            send(EngineCommand::deckSlot(CommandKind::hotCue, deck, *index, down));
        }
        return true;
    }
    if (mode == "BeatJump") return handleAction("PAD" + std::to_string(n) + "_BeatJump", deck, down);
    if (mode == "BeatLoop") {
        // The pads of the beat loop page start at a quarter beat.
        if (down && *index + 4 < int(beatLoopTable.size()))
            send(EngineCommand::deckDouble(CommandKind::beatLoop, deck, beatLoopTable[size_t(*index + 4)]));
        return true;
    }
    if (mode == "KeyShift") return handleAction("PAD" + std::to_string(n) + "_KeyShift", deck, down);
    // Modes the router does not perform itself go to the application.
    AppAction a;
    a.kind = AppAction::Kind::unhandled;
    a.deck = deck;
    a.name = "PAD" + std::to_string(n) + "_" + mode;
    a.value = down ? 127 : 0;
    act(std::move(a));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Deck functions by mapping name

bool ControlRouter::handleAction(const std::string& name, int deck, bool down) {
    const bool valid = validDeck(deck);
    if (name == "MasterTempo") {
        if (down && valid) send(EngineCommand::deckBool(CommandKind::keyLock, deck, !snapshot(deck).keyLock));
        return true;
    }
    if (isPadMode(name)) {
        if (down && deck >= 1 && deck <= 4) padModes_[size_t(deck - 1)] = name;
        return true;
    }
    if (valid && deskControl(name, deck, down)) return true;
    if (auto n = padNumber(name, "_BeatJump")) {
        if (down && valid && *n >= 1 && *n <= int(beatJumpTable.size()))
            send(EngineCommand::deckDouble(CommandKind::beatJump, deck, beatJumpTable[size_t(*n - 1)]));
        return true;
    }
    if (auto n = padNumber(name, "_KeyShift")) {
        const int index = (deck >= 1 && deck <= 4 ? keyShiftPage_[size_t(deck)] : 0) + *n - 1;
        if (down && valid && index >= 0 && index < int(keyShiftTable.size()))
            send(EngineCommand::deckInt(CommandKind::keyShift, deck, keyShiftTable[size_t(index)]));
        return true;
    }
    if (auto n = padNumber(name, "_BeatLoop")) {
        if (down && valid && *n >= 1 && *n <= int(beatLoopTable.size()))
            send(EngineCommand::deckDouble(CommandKind::beatLoop, deck, beatLoopTable[size_t(*n - 1)]));
        return true;
    }
    if (name == "Parameter1Left_PadFx1" || name == "Parameter1Left_PadFx2" || name == "Parameter1Right_PadFx1" ||
        name == "Parameter1Right_PadFx2") {
        if (down && valid)
            send(EngineCommand::deckInt(CommandKind::padFxBeat, deck, name.starts_with("Parameter1Left") ? -1 : 1));
        return true;
    }
    if (name == "SlipReverse") {
        if (valid) send(EngineCommand::deckBool(CommandKind::slipReverse, deck, down));
        return true;
    }
    if (auto beats = fixedBeatLoop(name)) {
        if (down && valid) send(EngineCommand::deckDouble(CommandKind::beatLoop, deck, *beats));
        return true;
    }
    if (!down)
        return std::any_of(std::begin(kPressFunctions), std::end(kPressFunctions),
                           [&](const char* f) { return name == f; });
    if (!std::any_of(std::begin(kPressFunctions), std::end(kPressFunctions), [&](const char* f) { return name == f; }))
        return false;
    // The press table: every name is handled, also when nothing can be sent.
    if (name == "InstDoubles" || name == "InstDoublesKPL") {
        AppAction a;
        if (name == "InstDoubles") {
            a.kind = AppAction::Kind::appCommand;
            a.name = "InstDoubles.Shown";
            a.down = true;
            a.floatValue = 1.0f;
        } else {
            a.kind = AppAction::Kind::instantDoubles;
        }
        a.deck = deck;
        act(std::move(a));
        return true;
    }
    if (name == "TapBpm") {
        if (valid && gridDesk_) gridEdit(gridDesk_->tap(deck, now(), false));
        return true;
    }
    if (name == "Parameter1Left_KeyShift" || name == "Parameter1Right_KeyShift") {
        if (deck >= 1 && deck <= 4) keyShiftPage_[size_t(deck)] = name.starts_with("Parameter1Left") ? 0 : 8;
        return true;
    }
    if (name.ends_with("_BeatJump")) {
        // A page of beat jumps: a small step moves by one, "Parameter2" by two, within 1 to 9.
        if (deck >= 1 && deck <= 4) {
            const int step = (name.starts_with("Parameter2") ? 2 : 1) * (name.find("Right") != std::string::npos ? 1 : -1);
            jumpPage_[size_t(deck)] = std::clamp(jumpPage_[size_t(deck)] + step, 1, 9);
        }
        return true;
    }
    if (!valid) return true;
    const DeckSnapshot s = snapshot(deck);
    auto deckOnly = [&](CommandKind k) { send(EngineCommand::deckOnly(k, deck)); };
    auto deckBool = [&](CommandKind k, bool on) { send(EngineCommand::deckBool(k, deck, on)); };
    auto deckInt = [&](CommandKind k, int v) { send(EngineCommand::deckInt(k, deck, v)); };
    auto beatLoop = [&](double beats) { send(EngineCommand::deckDouble(CommandKind::beatLoop, deck, beats)); };
    if (name == "LoopIn") deckOnly(CommandKind::loopIn);
    else if (name == "LoopOut") deckOnly(CommandKind::loopOut);
    else if (name == "ReloopExit") deckOnly(CommandKind::reloopExit);
    else if (name == "4BeatLoop") s.loopActive ? deckOnly(CommandKind::exitLoop) : beatLoop(4.0);
    else if (name == "4BeatLoopLongPress") beatLoop(4.0);
    else if (name == "AutoLoop") {
        if (s.loopActive) deckOnly(CommandKind::exitLoop);
        else beatLoop(autoBeatLoopBeats(unit_.autoBeatLoop).value_or(autoLoopBeats_[size_t(deck)]));
    } else if (name == "ActiveLoop") deckOnly(CommandKind::toggleActiveLoop);
    else if (name == "SemitoneUp") deckInt(CommandKind::semitone, 1);
    else if (name == "SemitoneDown") deckInt(CommandKind::semitone, -1);
    else if (name == "KeySync") deckBool(CommandKind::keySync, !s.keySync);
    else if (name == "KeyReset") deckOnly(CommandKind::keyReset);
    else if (name == "TempoRange") deckOnly(CommandKind::cycleTempoRange);
    else if (name == "SyncRate") {
        // Half, single and double speed in turn.
        const double next = s.syncMultiplier == 0.5 ? 1.0 : s.syncMultiplier == 1.0 ? 2.0 : 0.5;
        send(EngineCommand::deckDouble(CommandKind::setSyncRate, deck, next));
    } else if (name == "Slip") deckBool(CommandKind::slip, !s.slip);
    else if (name == "Reverse") deckBool(CommandKind::reverse, !s.reverse);
    else if (name == "LoopMoveLeft") moveLoop(deck, -1);
    else if (name == "LoopMoveRight") moveLoop(deck, 1);
    else if (name == "LoopHalf" || name == "LoopDouble") {
        const double factor = name == "LoopHalf" ? 0.5 : 2.0;
        if (s.loopActive) send(EngineCommand::deckDouble(CommandKind::loopResize, deck, factor));
        else resizeAutoLoop(deck, factor);
    } else if (name == "Memory") deckOnly(CommandKind::setMemoryCue);
    else if (name == "Delete") deckOnly(CommandKind::deleteMemoryCue);
    else if (name == "Parameter1Left_HotCue" || name == "Parameter1Right_HotCue") {
        if (!(locks_.memoryCueCall && s.playing))
            deckInt(CommandKind::callMemoryCue, name == "Parameter1Left_HotCue" ? -1 : 1);
    } else if (name == "ChannelFaderStartPlay") deckBool(CommandKind::faderStart, true);
    else if (name == "ChannelFaderStartCue") deckBool(CommandKind::faderStart, false);
    return true;
}

void ControlRouter::gridEdit(std::optional<GridEditDesk::Outcome> outcome) {
    if (!outcome) return;
    AppAction a;
    a.kind = AppAction::Kind::gridEdit;
    a.deck = outcome->deck;
    a.gridOutcome = std::move(outcome);
    act(std::move(a));
}

// The grid, search and groove controls of a deck; false for other names.
bool ControlRouter::deskControl(const std::string& c, int deck, bool down) {
    using Op = GridEditOperation;
    std::optional<Op> op;
    if (c == "GridAdjustToPlayhead") op = Op::of(Op::Kind::resetHere);
    else if (c == "GridSlideRight") op = Op::shift(0.001);
    else if (c == "GridSlideLeft") op = Op::shift(-0.001);
    else if (c == "GridAdjustHalf") op = Op::of(Op::Kind::halve);
    else if (c == "GridAdjustDouble") op = Op::of(Op::Kind::doubleTempo);
    if (op) {
        if (down && gridDesk_) gridEdit(gridDesk_->edit(*op, deck));
        return true;
    }
    if (c == "TapBpm") {
        if (down && gridDesk_) gridEdit(gridDesk_->tap(deck, now(), false));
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
            act(std::move(a));
        }
        return true;
    }
    return false;
}

}  // namespace sorvane
