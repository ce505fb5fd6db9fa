#include "control/decks/pad_performer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "audio/deck/deck_perf.h"
#include "audio/sampler/performance_unit.h"

namespace sorvane {

namespace {

using SK = SamplerControlKind;
using Req = PadPerformer::Request;

// LED colours of hot-cue slots 0 ... 15 on the keyboard pads, and of a hot loop.
constexpr int kKeyboardCueColors[16] = {43, 8, 23, 60, 19, 38, 1, 32, 43, 8, 23, 60, 19, 38, 1, 32};
constexpr int kKeyboardLoopColor = 36;

EngineCommand perfCommand(int deck, DeckPerfKind kind, bool flag = false, int i0 = 0, double d0 = 0) {
    return EngineCommand::perf(deck, uint8_t(kind), flag, i0, 0, d0);
}

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A finite value as an integer, within ±1e6; others count as 0.
int wholeValue(double v) { return std::isfinite(v) ? int(std::clamp(v, -1e6, 1e6)) : 0; }

}  // namespace

PadPerformer::PadPerformer(PadEngine engine)
    : engine_(std::move(engine)), userLayouts_(PadLayout::defaults()),
      padFxBank_(PadFxPreset::defaults().begin(), PadFxPreset::defaults().end()) {}

PadPerformer::PadPerformer(Send send, int deckCount)
    : PadPerformer(PadEngine{[send = std::move(send)](const EngineCommand& c) {
                                 if (send) send(c);
                                 return true;
                             },
                             {}, {}, {}, {}, {}, {}, deckCount}) {}

void PadPerformer::setEngine(PadEngine engine) {
    Lock g(lock_);
    engine_ = std::move(engine);
}

// ---------------------------------------------------------------------------------------------
// Engine access (the caller may hold the lock: none of these take it)

void PadPerformer::send(const EngineCommand& c) const {
    if (engine_.send) engine_.send(c);
}
DeckSnapshot PadPerformer::snapshot(int deck) const { return engine_.snapshot ? engine_.snapshot(deck) : DeckSnapshot{}; }
SamplerState PadPerformer::samplerState() const { return engine_.samplerState ? engine_.samplerState() : SamplerState{}; }
SamplerSlotInfo PadPerformer::slotInfo(int slot) const {
    return engine_.samplerSlot ? engine_.samplerSlot(slot) : SamplerSlotInfo{};
}
DeckPerformanceState PadPerformer::perfState(int deck) const {
    return engine_.performanceState ? engine_.performanceState(deck) : DeckPerformanceState{};
}
void PadPerformer::request(const Request& r) const {
    if (requestHandler_) requestHandler_(r);
}
double PadPerformer::uptime() const {
    if (engine_.now) return engine_.now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------------
// Settings

void PadPerformer::setRequestHandler(RequestHandler handler) {
    Lock g(lock_);
    requestHandler_ = std::move(handler);
}
void PadPerformer::setAppFunctionHandler(AppFunctionHandler handler) {
    Lock g(lock_);
    appFunctionHandler_ = std::move(handler);
}
void PadPerformer::setSamplerLoadLock(bool on) {
    Lock g(lock_);
    loadLock_ = on;
}
void PadPerformer::setLoopCaptureIfEmptySlot(bool on) {
    Lock g(lock_);
    loopCaptureIfEmptySlot_ = on;
}
std::vector<PadLayout> PadPerformer::layouts() const {
    Lock g(lock_);
    return userLayouts_;
}
void PadPerformer::setLayouts(std::vector<PadLayout> layouts) {
    for (const auto& d : PadLayout::defaults()) layouts.push_back(d);
    layouts.resize(8);
    Lock g(lock_);
    userLayouts_ = std::move(layouts);
}
void PadPerformer::setUserLayout(int index, int deck) {
    Lock g(lock_);
    currentUser_[deck] = std::clamp(index, 0, 7);
}
void PadPerformer::setUserPage(int page, int deck) {
    Lock g(lock_);
    userPage_[deck] = page == 0 ? 0 : 8;
}
std::vector<PadFxPreset> PadPerformer::padFxBank() const {
    Lock g(lock_);
    return padFxBank_;
}
void PadPerformer::setPadFxBank(std::vector<PadFxPreset> bank) {
    Lock g(lock_);
    padFxBank_ = std::move(bank);
}
std::optional<PadPerformer::BpmRepeat> PadPerformer::bpmRepeat() const {
    Lock g(lock_);
    return bpmRepeat_;
}

void PadPerformer::setPadFxPreset(int slot, const PadFxPreset& preset) {
    if (slot < 0 || slot >= 32) return;
    {
        Lock g(lock_);
        const auto& factory = PadFxPreset::defaults();
        while (padFxBank_.size() < 32) padFxBank_.push_back(factory[padFxBank_.size()]);
        padFxBank_[size_t(slot)] = preset;
    }
    send(EngineCommand::padFxPreset(slot, preset));
}

// ---------------------------------------------------------------------------------------------
// Names

std::optional<std::pair<int, bool>> PadPerformer::pad(const std::string& name, const std::string& suffix) {
    std::string rest = name;
    bool shift = false;
    if (endsWith(rest, "+Shift")) {
        rest.resize(rest.size() - 6);
        shift = true;
    }
    if (rest.size() <= 3 + suffix.size() || rest.compare(0, 3, "PAD") != 0 || !endsWith(rest, suffix))
        return std::nullopt;
    const std::string digits = rest.substr(3, rest.size() - 3 - suffix.size());
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 16) return std::nullopt;
    return std::make_pair(n, shift);
}

const std::vector<std::string>& PadPerformer::modes() {
    static const std::vector<std::string> all = {"User1",   "User2",         "User3",      "User4",     "User5",
                                                 "User6",   "User7",         "User8",      "Sampler",   "VelocitySampler",
                                                 "Keyboard", "Slicer",       "SlicerLoop", "SequenceCall",
                                                 "ActiveCensor", "SampleScratch"};
    return all;
}

bool PadPerformer::isMode(const std::string& mode) {
    const auto& all = modes();
    return std::find(all.begin(), all.end(), mode) != all.end();
}

std::optional<std::string> PadPerformer::suffix(const std::string& mode) {
    if (!isMode(mode)) return std::nullopt;
    if (mode.starts_with("User")) return std::string("_User");
    return "_" + mode;
}

// ---------------------------------------------------------------------------------------------
// Dispatch

bool PadPerformer::handle(const std::string& name, int deck, bool down) {
    using Handler = void (PadPerformer::*)(int, bool, int, bool);
    struct Route {
        const char* suffix;
        Handler handler;
    };
    // In this order: the first suffix that parses decides.
    static const Route routes[] = {
        {"_Sampler", &PadPerformer::samplerPad},          {"_VelocitySampler", &PadPerformer::samplerPad},
        {"_Keyboard", &PadPerformer::keyboardPad},        {"_Slicer", &PadPerformer::slicerPad},
        {"_SlicerLoop", &PadPerformer::slicerPad},        {"_SequenceCall", &PadPerformer::sequenceCallPad},
        {"_SampleScratch", &PadPerformer::sampleScratchPad}, {"_ActiveCensor", &PadPerformer::censorPad},
        {"_User", &PadPerformer::userPad},                {"_Bank", &PadPerformer::bankPad},
    };
    Lock g(lock_);
    for (const Route& r : routes)
        if (auto p = pad(name, r.suffix)) {
            (this->*r.handler)(p->first, p->second, deck, down);
            return true;
        }
    return samplerButton(name, deck, down);
}

void PadPerformer::bankPad(int n, bool, int, bool down) {
    if (down && n <= 4) send(samplerCommand(SK::bank, false, n - 1));
}

std::optional<int> PadPerformer::samplerSlot(int pad, int deck) const {
    if (pad < 1 || pad > 16) return std::nullopt;
    const int n = pad + (pad <= 8 && deck % 2 == 0 ? 8 : 0);
    const int64_t bank = std::clamp<int64_t>(samplerState().bank, 0, SamplerSizes::bankCount - 1);
    return int(bank) * 16 + n - 1;
}

void PadPerformer::samplerPad(int n, bool shift, int deck, bool down) {
    const auto slot = samplerSlot(n, deck);
    if (!slot) return;
    const SamplerState s = samplerState();
    if (s.seqPlaying && seqPadMode_ != 0) {
        if (!down) return;
        if (seqPadMode_ == 1) send(samplerSlotCommand(SK::slotMute, *slot, !s.slotMuted(*slot)));
        else send(samplerSlotCommand(SK::seqErase, *slot % 16));
        return;
    }
    if (!s.seqPlaying) seqPadMode_ = 0;
    const bool loaded = slotInfo(*slot).loaded;
    if (!shift) {
        if (loaded) send(samplerSlotCommand(down ? SK::play : SK::release, *slot));
        else if (down && loopCaptureIfEmptySlot_) request({Req::Kind::loopCaptureIntoSlot, deck, *slot});
        return;
    }
    if (!down) return;
    if (s.isPlaying(*slot)) send(samplerSlotCommand(SK::stop, *slot));
    else if (!loaded || !loadLock_) request({Req::Kind::loadSampler, 0, *slot});
}

void PadPerformer::slicerPad(int n, bool shift, int deck, bool down) {
    if (!shift) {
        if (n <= 8) send(perfCommand(deck, DeckPerfKind::slicerPad, down, n - 1));
        return;
    }
    if (!down) return;
    if (n == 5) send(perfCommand(deck, DeckPerfKind::slicerShift, false, -1));
    else if (n == 6) send(perfCommand(deck, DeckPerfKind::slicerShift, false, 1));
}

void PadPerformer::sequenceCallPad(int n, bool shift, int, bool down) {
    if (!down || n > 8) return;
    send(shift ? samplerCommand(SK::seqStop) : samplerCommand(SK::seqCall, false, n - 1));
}

void PadPerformer::sampleScratchPad(int n, bool shift, int deck, bool down) {
    if (shift) {
        if (down) request({Req::Kind::sampleScratchUnload, deck});
        return;
    }
    const auto slot = samplerSlot(n, deck);
    if (!slot) return;
    if (!down) {
        auto it = scratchGate_.find(deck);
        if (it != scratchGate_.end() && it->second == *slot) {
            scratchGate_.erase(it);
            send(EngineCommand::deckBool(CommandKind::cue, deck, false));
        }
        return;
    }
    const SamplerSlotInfo info = slotInfo(*slot);
    if (!info.loaded) return;
    const double position = snapshot(deck).position;
    if (!engine_.sampleScratch || !engine_.sampleScratch(deck, *slot)) return;
    request({Req::Kind::sampleScratch, deck, *slot, position});
    if (info.gate) {
        scratchGate_[deck] = *slot;
        send(EngineCommand::deckBool(CommandKind::cue, deck, true));
    }
}

void PadPerformer::censorPad(int n, bool shift, int deck, bool down) {
    if (!down || shift || n > 8) return;
    if (n <= 4) send(perfCommand(deck, DeckPerfKind::censorEffect, false, n - 1));
    else if (n == 5) send(perfCommand(deck, DeckPerfKind::censorIn));
    else if (n == 6) send(perfCommand(deck, DeckPerfKind::censorOut));
    else if (n == 7) send(perfCommand(deck, DeckPerfKind::censorClear));
    else send(perfCommand(deck, DeckPerfKind::censorOn, !perfState(deck).censorOn));
}

void PadPerformer::userPad(int n, bool shift, int deck, bool down) {
    if (shift || n > 8 || userLayouts_.empty()) return;
    auto cur = currentUser_.find(deck);
    const int chosen = cur != currentUser_.end() ? cur->second : 0;
    const PadLayout& layout = userLayouts_[size_t(std::min(int(userLayouts_.size()) - 1, std::max(chosen, 0)))];
    auto page = userPage_.find(deck);
    const int index = n + (page != userPage_.end() ? page->second : 0) - 1;
    if (index >= 0 && index < int(layout.cells.size())) perform(layout.cells[size_t(index)], deck, down);
}

void PadPerformer::perform(const PadFunction& f, int deck, bool down) {
    using K = PadFunction::Kind;
    const double v = std::isfinite(f.value) ? f.value : 0;
    switch (f.kind) {
    case K::none: return;
    case K::hotCue:
        if (v >= 0 && v < 16) send(EngineCommand::deckSlot(CommandKind::hotCue, deck, int(v), down));
        return;
    case K::sampler: {
        if (v < 1 || v > 16) return;
        const int64_t bank = std::clamp<int64_t>(samplerState().bank, 0, SamplerSizes::bankCount - 1);
        const int slot = int(bank) * 16 + int(v) - 1;
        if (slotInfo(slot).loaded) send(samplerSlotCommand(down ? SK::play : SK::release, slot));
        return;
    }
    case K::beatLoop:
        if (down && v > 0 && v <= 512) send(EngineCommand::deckDouble(CommandKind::beatLoop, deck, v));
        return;
    case K::beatJump:
        if (down && v != 0 && std::fabs(v) <= 512) send(EngineCommand::deckDouble(CommandKind::beatJump, deck, v));
        return;
    case K::keyShift:
        if (down && std::fabs(v) <= 12) send(EngineCommand::deckInt(CommandKind::keyShift, deck, int(v)));
        return;
    case K::semitoneUp:
        if (down) send(EngineCommand::deckInt(CommandKind::semitone, deck, 1));
        return;
    case K::semitoneDown:
        if (down) send(EngineCommand::deckInt(CommandKind::semitone, deck, -1));
        return;
    case K::keySync:
        if (down) send(EngineCommand::deckBool(CommandKind::keySync, deck, !snapshot(deck).keySync));
        return;
    case K::keyReset:
        if (down) send(EngineCommand::deckOnly(CommandKind::keyReset, deck));
        return;
    case K::padFx: {
        int slot = wholeValue(v);
        if (auto combination = f.combinationNumber())
            if (auto found = PadFxCombination::slot(*combination, padFxBank_)) slot = *found;
        if (slot >= 0 && slot < 32) send(EngineCommand::padFx(deck, slot, down));
        return;
    }
    case K::transport: break;
    }
    const auto t = PadFunction::transport(v);
    if (!t) return;
    using T = PadFunction::Transport;
    if (auto name = PadFunction::appFunction(*t)) {
        if (appFunctionHandler_) appFunctionHandler_(*name, deck, down);
        return;
    }
    if (*t == T::cue) {
        send(EngineCommand::deckBool(CommandKind::cue, deck, down));
        return;
    }
    if (*t == T::bendDown || *t == T::bendUp) {
        if (!down) {
            send(perfCommand(deck, DeckPerfKind::bendDiff, false, 0, 0));
            return;
        }
        const DeckSnapshot s = snapshot(deck);
        if (s.loaded && s.playing)
            send(perfCommand(deck, DeckPerfKind::bendDiff, false, 0, *t == T::bendUp ? 0.1 : -0.1));
        return;
    }
    if (!down) return;
    switch (*t) {
    case T::slip: send(EngineCommand::deckBool(CommandKind::slip, deck, !snapshot(deck).slip)); break;
    case T::tempoReset: send(EngineCommand::deckDouble(CommandKind::tempo, deck, 0)); break;
    case T::callBack: send(EngineCommand::deckInt(CommandKind::callMemoryCue, deck, -1)); break;
    case T::callNext: send(EngineCommand::deckInt(CommandKind::callMemoryCue, deck, 1)); break;
    case T::playPause: send(EngineCommand::deckOnly(CommandKind::playPause, deck)); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Sampler buttons

bool PadPerformer::samplerButton(const std::string& name, int deck, bool down) {
    const int dir = name.find("Left") != std::string::npos ? -1 : 1;
    const auto oneOf = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
    };
    const auto stepBank = [&] {
        const int64_t b = samplerState().bank + dir;
        if (b >= 0 && b < SamplerSizes::bankCount) send(samplerCommand(SK::bank, false, double(b)));
    };
    if (oneOf({"Parameter1Left_Sampler", "Parameter1Right_Sampler", "Parameter1Left_VelocitySampler",
               "Parameter1Right_VelocitySampler"})) {
        const int mode = dir < 0 ? 1 : 2;
        if (samplerState().seqPlaying) {
            if (down) seqPadMode_ = mode;
            else if (seqPadMode_ == mode) seqPadMode_ = 0;
        } else if (down) {
            stepBank();
        }
        return true;
    }
    if (oneOf({"Parameter1Left_SampleScratch", "Parameter1Right_SampleScratch"})) {
        if (down && !samplerState().seqPlaying) stepBank();
        return true;
    }
    if (oneOf({"Parameter2Left_Sampler", "Parameter2Right_Sampler", "Parameter2Left_VelocitySampler",
               "Parameter2Right_VelocitySampler", "Parameter1Left_SequenceCall", "Parameter1Right_SequenceCall",
               "Parameter2Left_SequenceCall", "Parameter2Right_SequenceCall"}))
        return true;
    if (oneOf({"Parameter1Left_Keyboard", "Parameter1Right_Keyboard"})) {
        if (down && validDeck(deck) && keyboard_.count(deck))
            page_[deck] = std::clamp(pageNow(deck) + dir, 1, KeyboardScreen::pages);
        return true;
    }
    if (oneOf({"Parameter1Left_Slicer", "Parameter1Right_Slicer", "Parameter1Left_SlicerLoop",
               "Parameter1Right_SlicerLoop"})) {
        if (down) send(perfCommand(deck, DeckPerfKind::slicerRoll, false, dir));
        return true;
    }
    if (oneOf({"Parameter2Left_Slicer", "Parameter2Right_Slicer", "Parameter2Left_SlicerLoop",
               "Parameter2Right_SlicerLoop"})) {
        if (down) send(perfCommand(deck, DeckPerfKind::slicerLength, false, dir));
        return true;
    }
    if (name == "SamplerBpmUp" || name == "SamplerBpmDown") {
        bpmButton(endsWith(name, "Up"), down);
        return true;
    }
    struct Press {
        const char* name;
        std::function<void()> act;
    };
    const Press presses[] = {
        {"SequencerStart", [&] { send(samplerCommand(SK::seqPlay)); }},
        {"SequencerRec", [&] { send(samplerCommand(SK::seqRec)); }},
        {"SaveSequence", [&] { send(samplerCommand(SK::seqSave)); }},
        {"Capture", [&] { request({Req::Kind::capture, deck}); }},
        {"SlicerCapture", [&] { request({Req::Kind::slicerCapture, deck}); }},
        {"SamplerCue", [&] { send(samplerCommand(SK::cue, !samplerState().cue)); }},
        {"SamplerSync", [&] { send(samplerCommand(SK::bpmSync, !samplerState().bpmSync)); }},
        {"SamplerMaster", [&] { send(samplerCommand(SK::master, !samplerState().master)); }},
        {"SamplerQuantize", [&] { send(samplerCommand(SK::quantize, !samplerState().quantize)); }},
        {"SamplerTapBpm", [&] { tapTempo(uptime()); }},
    };
    for (const Press& p : presses)
        if (name == p.name) {
            if (down) p.act();
            return true;
        }
    return false;
}

namespace {

bool bpmEditable(const SamplerState& s) { return s.master || !s.bpmSync; }

// One held-button step; `count` moves through the fine, tenth and whole phases.
void bpmRepeatStep(PadPerformer::BpmRepeat& r) {
    const double sign = r.up ? 1 : -1;
    const auto hundredths = [&] { return int64_t(r.value * 100 + 0.5); };
    const int c = r.count;
    if (c <= 9) {
        r.value += sign * 0.01;
        r.count = std::max(c, 1) + 1;
    } else if (c == 10) {
        r.value += sign * 0.01;
        if (hundredths() % 10 == 0) r.count = 11;
    } else if (c <= 29) {
        r.value += sign * 0.1;
        r.count = c + 1;
    } else if (c == 30) {
        r.value += sign * 0.1;
        if (hundredths() % 100 == 0) r.count = 31;
    } else {
        r.value += sign * 0.2;
    }
}

}  // namespace

void PadPerformer::bpmButton(bool up, bool down) {
    if (!down) {
        if (bpmRepeat_ && bpmRepeat_->up == up) bpmRepeat_.reset();
        return;
    }
    const SamplerState s = samplerState();
    if (!bpmEditable(s)) {
        bpmRepeat_.reset();
        return;
    }
    const double v = s.bpm + (up ? 0.01 : -0.01);
    send(samplerCommand(SK::bpm, false, v));
    bpmRepeat_ = BpmRepeat{up, v, uptime() + 0.5, 0};
}

void PadPerformer::tickHeld(double now) {
    Lock g(lock_);
    if (!bpmRepeat_ || !std::isfinite(now) || now < bpmRepeat_->next) return;
    if (!bpmEditable(samplerState())) {
        bpmRepeat_.reset();
        return;
    }
    BpmRepeat r = *bpmRepeat_;
    int steps = 0;
    while (now >= r.next) {
        bpmRepeatStep(r);
        r.next += 0.1;
        if (++steps == 64) {
            r.next = now + 0.1;
            break;
        }
    }
    bpmRepeat_ = r;
    send(samplerCommand(SK::bpm, false, r.value));
}

void PadPerformer::tapTempo(double now) {
    std::erase_if(samplerTaps_, [&](double t) { return t <= now - 8; });
    if (!samplerTaps_.empty() && samplerTaps_.back() < now - 2) samplerTaps_.clear();
    samplerTaps_.push_back(now);
    if (samplerTaps_.size() > 8) samplerTaps_.erase(samplerTaps_.begin(), samplerTaps_.end() - 8);
    if (samplerTaps_.size() < 4) return;
    const double beat = (now - samplerTaps_.front()) / double(samplerTaps_.size() - 1);
    if (beat > 0) send(samplerCommand(SK::bpm, false, 60 / beat));
}

bool PadPerformer::continuous(const std::optional<std::string>& name, double value) {
    if (!name) return false;
    if (*name == "SamplerVolume") send(samplerCommand(SK::volume, false, value));
    else if (*name == "SamplerGain") send(samplerCommand(SK::gain, false, value));
    else return false;
    return true;
}

bool PadPerformer::relative(const std::optional<std::string>& name, int ticks) {
    if (!name || *name != "SamplerVolume") return false;
    Lock g(lock_);
    const double v = std::clamp(double(samplerState().volume) + ticks / 127.0, 0.0, 1.0);
    send(samplerCommand(SK::volume, false, v));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mode changes and lights

void PadPerformer::modeChanged(int deck, const std::string& from, const std::string& to) {
    Lock g(lock_);
    if (auto held = keyboardHeld_.find(deck); held != keyboardHeld_.end()) {
        send(EngineCommand::deckSlot(CommandKind::hotCue, deck, held->second.second, false));
        keyboardHeld_.erase(held);
    }
    if (from != to && validDeck(deck)) send(EngineCommand::padFxEnd(deck, false));
    if (to == "Keyboard") keyboard_.erase(deck);
    const auto slicer = [](const std::string& m) { return m == "Slicer" || m == "SlicerLoop"; };
    if (slicer(to)) send(perfCommand(deck, DeckPerfKind::slicer, true, to == "SlicerLoop" ? 1 : 0));
    else if (slicer(from)) send(perfCommand(deck, DeckPerfKind::slicer, false, 0));
}

std::optional<int> PadPerformer::led(const std::string& name, int deck, bool blink) {
    Lock g(lock_);
    for (const char* sfx : {"_Sampler", "_VelocitySampler", "_SampleScratch"})
        if (auto p = pad(name, sfx)) {
            const auto slot = samplerSlot(p->first, deck);
            if (!slot) return 0;
            if (samplerState().isPlaying(*slot)) return blink ? 127 : 0;
            return slotInfo(*slot).loaded ? 127 : 0;
        }
    if (auto p = pad(name, "_Keyboard")) return keyboardLed(p->first, p->second, deck, blink);
    for (const char* sfx : {"_Slicer", "_SlicerLoop"})
        if (auto p = pad(name, sfx)) {
            const DeckPerformanceState s = perfState(deck);
            if (!s.slicerOn) return 0;
            const int lit = s.slicerHeld >= 0 ? s.slicerHeld : s.slicerSection;
            return lit >= 0 && p->first == lit + 1 ? 127 : 0;
        }
    if (auto p = pad(name, "_SequenceCall")) {
        const SamplerState s = samplerState();
        if (p->first > 8 || !s.seqSaved[size_t(p->first - 1)]) return 0;
        if (s.seqSource == p->first - 1 && s.seqPlaying) return blink ? 127 : 0;
        return 127;
    }
    if (auto p = pad(name, "_Bank")) return samplerState().bank == p->first - 1 ? 127 : 0;
    const SamplerState s = samplerState();
    if (name == "SamplerCue") return s.cue ? 127 : 0;
    if (name == "SamplerSync") return s.bpmSync ? 127 : 0;
    if (name == "SamplerQuantize") return s.quantize ? 127 : 0;
    if (name == "SequencerRec") return s.seqRecording || (s.seqArmed && blink) ? 127 : 0;
    if (name == "SequencerStart") return s.seqPlaying ? 127 : 0;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Keyboard mode

std::optional<int> PadPerformer::keyboardCue(int deck) const {
    Lock g(lock_);
    auto it = keyboard_.find(deck);
    return it != keyboard_.end() ? std::optional(it->second) : std::nullopt;
}

std::map<int, int> PadPerformer::keyboard() const {
    Lock g(lock_);
    return keyboard_;
}

void PadPerformer::chooseKeyboardCue(int deck, int slot) {
    if (!validDeck(deck) || slot < 0 || slot > 15) return;
    Lock g(lock_);
    keyboard_[deck] = slot;
}

int PadPerformer::keyboardScale() const {
    Lock g(lock_);
    return scale_;
}

void PadPerformer::setKeyboardScale(int scale) {
    Lock g(lock_);
    if (scale == scale_) return;
    scale_ = scale;
    page_.clear();
}

int PadPerformer::pageNow(int deck) const {
    auto it = page_.find(deck);
    if (it != page_.end()) return it->second;
    return scale_ == 1 ? 3 : 2;
}

int PadPerformer::keyboardPageNow(int deck) const {
    Lock g(lock_);
    return pageNow(deck);
}

void PadPerformer::keyboardPageStep(int step, int deck) {
    if (!validDeck(deck)) return;
    Lock g(lock_);
    if (!keyboard_.count(deck)) return;
    page_[deck] = std::clamp(pageNow(deck) + (step < 0 ? -1 : step > 0 ? 1 : 0), 1, KeyboardScreen::pages);
}

std::optional<KeyboardScreen::Entry> PadPerformer::padEntry(int n, int deck) const {
    // Pads 1 to 8 show the deck's page, pads 9 to 16 the next one; past the last page is blank.
    const int page = pageNow(deck) + (n > 8 ? 1 : 0);
    if (page > KeyboardScreen::pages) return KeyboardScreen::Entry{};
    return KeyboardScreen::entry(page, (n - 1) % 8, scale_);
}

void PadPerformer::keyboardScreen(int index, int page, int deck, bool down) {
    if (!validDeck(deck) || index < 0 || index > 7) return;
    Lock g(lock_);
    if (!keyboard_.count(deck)) return;
    if (auto e = KeyboardScreen::entry(page, index, scale_)) playEntry(*e, index + 100, deck, down);
}

void PadPerformer::keyboardPad(int n, bool shift, int deck, bool down) {
    if (!down) {
        auto held = keyboardHeld_.find(deck);
        if (held != keyboardHeld_.end() && held->second.first == n) {
            send(EngineCommand::deckSlot(CommandKind::hotCue, deck, held->second.second, false));
            keyboardHeld_.erase(held);
            return;
        }
        if (shift) return;
    } else if (shift) {
        if (auto held = keyboardHeld_.find(deck); held != keyboardHeld_.end()) {
            send(EngineCommand::deckSlot(CommandKind::hotCue, deck, held->second.second, false));
            keyboardHeld_.erase(held);
        }
        if (auto cue = keyboard_.find(deck); cue != keyboard_.end()) {
            send(EngineCommand::deckInt(CommandKind::deleteHotCue, deck, cue->second));
            keyboard_.erase(cue);
        }
        return;
    }
    if (keyboard_.count(deck)) {
        if (auto e = padEntry(n, deck)) playEntry(*e, n, deck, down);
        return;
    }
    if (!down || !validDeck(deck)) return;
    const DeckSnapshot s = snapshot(deck);
    if (!s.loaded) return;
    if (s.hotCues[size_t(n - 1)] < 0) {
        send(EngineCommand::deckSlot(CommandKind::hotCue, deck, n - 1, true));
        send(EngineCommand::deckSlot(CommandKind::hotCue, deck, n - 1, false));
    }
    keyboard_[deck] = n - 1;
}

void PadPerformer::playEntry(const KeyboardScreen::Entry& e, int tag, int deck, bool down) {
    using K = KeyboardScreen::Entry::Kind;
    switch (e.kind) {
    case K::blank: return;
    case K::keySync:
        if (down) send(EngineCommand::deckBool(CommandKind::keySync, deck, !snapshot(deck).keySync));
        return;
    case K::semitoneUp:
        if (down && snapshot(deck).keyShift <= 11) send(EngineCommand::deckInt(CommandKind::semitone, deck, 1));
        return;
    case K::semitoneDown:
        if (down && snapshot(deck).keyShift >= -11) send(EngineCommand::deckInt(CommandKind::semitone, deck, -1));
        return;
    case K::keyReset:
        if (down) send(EngineCommand::deckOnly(CommandKind::keyReset, deck));
        return;
    case K::shift: break;
    }
    auto held = keyboardHeld_.find(deck);
    if (!down) {
        // Only the key held now lets the cue go: an earlier key was already released by the later.
        if (held != keyboardHeld_.end() && held->second.first == tag) {
            send(EngineCommand::deckSlot(CommandKind::hotCue, deck, held->second.second, false));
            keyboardHeld_.erase(held);
        }
        return;
    }
    auto cue = keyboard_.find(deck);
    if (cue == keyboard_.end()) return;
    if (held != keyboardHeld_.end())
        send(EngineCommand::deckSlot(CommandKind::hotCue, deck, held->second.second, false));
    send(EngineCommand::deckInt(CommandKind::keyShift, deck, e.semitones));
    send(EngineCommand::deckSlot(CommandKind::hotCue, deck, cue->second, true));
    keyboardHeld_[deck] = {tag, cue->second};
}

std::optional<int> PadPerformer::keyboardLed(int n, bool shift, int deck, bool blink) const {
    const DeckSnapshot s = snapshot(deck);
    if (!s.loaded) return 0;
    auto cue = keyboard_.find(deck);
    if (shift) {
        if (cue == keyboard_.end()) return 63;
        const int c = cue->second;
        if (c >= 0 && c < 16 && s.hotCues[size_t(c)] >= 0 && s.hotLoopEnds[size_t(c)] >= 0) return kKeyboardLoopColor;
        return c >= 0 && c < 16 ? kKeyboardCueColors[c] : 127;
    }
    if (cue == keyboard_.end()) return s.hotCues[size_t(n - 1)] >= 0 ? 127 : 0;
    const auto e = padEntry(n, deck);
    if (!e || e->kind == KeyboardScreen::Entry::Kind::blank) return 0;
    if (e->kind != KeyboardScreen::Entry::Kind::shift) return 127;
    if (e->semitones == s.keyShift) return blink ? 127 : 0;
    return 127;
}

void PadPerformer::setPianoPlay(int deck, bool on) {
    if (deck < 1 || deck > 4) return;
    Lock g(lock_);
    if (on) pianoPlayOn_.insert(deck);
    else pianoPlayOn_.erase(deck);
}

void PadPerformer::pianoPlayKey(int key, bool down) {
    Lock g(lock_);
    for (int deck : pianoPlayOn_) {
        if (!validDeck(deck)) continue;
        auto cue = keyboard_.find(deck);
        if (cue == keyboard_.end()) continue;
        if (down) {
            if (key < -12 || key > 12) continue;
            send(EngineCommand::deckInt(CommandKind::keyShift, deck, key));
            send(EngineCommand::deckSlot(CommandKind::hotCue, deck, cue->second, true));
        } else if (snapshot(deck).keyShift == key) {
            send(EngineCommand::deckSlot(CommandKind::hotCue, deck, cue->second, false));
        }
    }
}

void PadPerformer::pianoPlayPad(int pad, int deck, bool down) {
    if (!down || pad < 1 || pad > 16 || !validDeck(deck)) return;
    Lock g(lock_);
    const DeckSnapshot s = snapshot(deck);
    if (!s.loaded) return;
    if (s.hotCues[size_t(pad - 1)] >= 0) {
        keyboard_[deck] = pad - 1;
    } else {
        send(EngineCommand::deckSlot(CommandKind::hotCue, deck, pad - 1, true));
        send(EngineCommand::deckSlot(CommandKind::hotCue, deck, pad - 1, false));
    }
}

}  // namespace sorvane
