// The controller's lights: one pass per refresh tick works out every output's value and returns
// only the messages whose value differs from what that address was last sent.
#include <algorithm>
#include <cmath>

#include "control/router/control_router.h"
#include "platform/json.h"

namespace sorvane {

namespace {

bool lightsOwnPlayCue(const std::string& profileName) {
    return profileName == "ORBA-QUAD" || profileName == "ORBA-QUAD MIDI";
}

std::optional<int> lightPadIndex(const std::string& control) {
    if (control.size() < 4 || control.compare(0, 3, "PAD") != 0) return std::nullopt;
    int n = 0;
    for (size_t i = 3; i < control.size(); ++i) {
        if (control[i] < '0' || control[i] > '9' || n > 100) return std::nullopt;
        n = n * 10 + (control[i] - '0');
    }
    if (n < 1 || n > 16) return std::nullopt;
    return n - 1;
}

uint8_t lit(bool on) { return on ? 127 : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Blink and value rules

int ControlRouter::blinkPeriodMs(const ControlBinding& binding, int fallback) {
    const std::string* text = binding.option("Blink");
    if (!text) return fallback;
    std::string_view t = *text;
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty() || t[0] == '+') return fallback;
    auto n = parseInt(t);
    if (!n || *n <= 0 || *n > 3600000) return fallback;
    return int(*n);
}

bool ControlRouter::blinkLit(double periodMs, double seconds) {
    if (!(periodMs >= 50) || !std::isfinite(seconds)) return true;
    const double steps = std::floor(std::min(std::max(seconds, 0.0) * 1000 / 50, 9.0e15));
    const int64_t t = int64_t(steps);
    const int64_t p = int64_t(std::min(periodMs, 1.0e12) / 50);
    return t % p < p / 2;
}

bool ControlRouter::syncBlinks(const DeckSnapshot& s) {
    if (!s.synced || !s.loaded) return false;
    if (s.syncBpmPolicy) return true;
    return !s.isMaster && s.syncFollowing && !s.beatSynced && s.plainPlayback && !s.loopActive;
}

std::pair<uint8_t, uint8_t> ControlRouter::playCueLights(const DeckSnapshot& s, double seconds) {
    if (!s.loaded) return {0, 0};
    bool slow = true, fast = true;
    if (std::isfinite(seconds)) {
        const int64_t t = int64_t(std::floor(std::min(std::max(seconds, 0.0) * 1000 / 50, 9.0e15)));
        slow = t % 20 < 10;
        fast = t % 10 < 5;
    }
    if (s.backCue) return {lit(slow), lit(!s.atEnd)};
    if (s.playing) return {127, 127};
    return {lit(slow), lit(fast && !s.atEnd)};
}

uint8_t ControlRouter::levelMeter(float prePeak) {
    const double peak = std::isfinite(prePeak) ? std::max(double(prePeak), 0.00001) : 0.00001;
    const double level = (20 * std::log10(peak) + 48) / 48 * 127;
    return uint8_t(std::clamp(level, 0.0, 127.0));
}

// ---------------------------------------------------------------------------------------------
// The pass

std::optional<uint8_t> ControlRouter::lightValue(size_t i, bool blinkPhase, double t,
                                                 std::array<std::optional<DeckSnapshot>, 5>& snaps) {
    const ControlBinding& b = profile_.outputs[i];
    if (isHeldLight_[i]) {
        const bool on = heldOn_[i] || heldPulse_[i];
        heldPulse_[i] = false;
        return lit(on);
    }
    if (!b.deck) return std::nullopt;
    const int deck = int(std::clamp<int64_t>(*b.deck, 0, 64));
    if (!validDeck(deck)) return std::nullopt;
    if (!snaps[size_t(deck)]) snaps[size_t(deck)] = snapshot(deck);
    const DeckSnapshot& s = *snaps[size_t(deck)];
    const uint16_t address = addressKey(b);
    if (b.control == "LoadedIndicator" && lastLoadSerial_[size_t(deck)] != s.loadSerial) {
        // Sent again after every load, even when it was lit already.
        lastLoadSerial_[size_t(deck)] = s.loadSerial;
        lights_.erase(address);
    }
    const std::string& padModeNow = padModes_[size_t(deck - 1)];
    if (b.action && !b.action->empty()) {
        const std::string& a = *b.action;
        if (isPadMode(a)) return lit(padModeNow == a);
        if (auto n = padNumber(a, "_BeatJump")) {
            if (*n < 1 || *n > int(beatJumpTable.size())) return 0;
            return lit(s.duration > 0);
        }
        if (auto n = padNumber(a, "_KeyShift")) {
            const int index = *n + keyShiftPage_[size_t(deck)] - 1;
            return lit(index >= 0 && index < int(keyShiftTable.size()) && keyShiftTable[size_t(index)] == s.keyShift &&
                       s.loaded);
        }
        if (a == "KeySync") return lit(s.keySync);
        if (auto n = padNumber(a, "_BeatLoop"); n && *n >= 1 && *n <= int(beatLoopTable.size())) {
            const double length = s.gridBPM > 0 ? s.loopBeats : 0;
            return lit(s.loopActive && std::fabs(length - beatLoopTable[size_t(*n - 1)]) < 0.001);
        }
    }
    const std::string& c = b.control;
    const uint8_t blink = lit(blinkPhase);
    if (c == "PlayPause" || c == "Cue") {
        std::pair<uint8_t, uint8_t> pc;
        if (lightsOwnPlayCue(profile_.name)) {
            if (s.playing) pc = {127, 0};
            else if (s.loaded) pc = {blink, lit(s.atCue || blinkPhase)};
            else pc = {0, 0};
        } else {
            pc = playCueLights(s, t);
        }
        return c == "PlayPause" ? pc.first : pc.second;
    }
    if (c == "HeadphoneCue") return lit(s.headphoneCue);
    if (c == "Sync") {
        if (syncBlinks(s)) return lit(blinkLit(blinkPeriodMs(b, int(syncBlinkMilliseconds)), t));
        return lit(s.synced);
    }
    if (c == "MasterTempo") return lit(s.keyLock);
    if (c == "LoopIn") return s.loopAdjust == 1 ? blink : lit(s.loopActive);
    if (c == "LoopOut") return s.loopAdjust == 2 ? blink : lit(s.loopActive);
    if (c == "4BeatLoop" || c == "LoopState") return lit(s.loopActive);
    if (c == "4BeatLoop+Shift" || c == "ActiveLoop") return lit(s.activeLoop);
    if (c == "Slip") return lit(s.slip);
    if (c == "SlipStateForFlashing") return s.slipping ? blink : lit(s.slip);
    if (c == "ReverseIndicator" || c == "Reverse") return lit(s.reverse);
    if (c == "ChannelLevel") return levelMeter(s.prePeak);
    if (c == "LoadedIndicator") return lit(s.loaded);
    if (c == "Vinyl") {
        if (index_.count(address)) return std::nullopt;
        return lit(s.vinyl);
    }
    std::optional<int> slot = hotCueSlot(c);
    if (!slot) slot = hotCueSlotOfAction(b.action);
    // A plain pad shows the hot cues while its deck is in the hot cue mode.
    if (!slot && !b.action && padModeNow == "HotCue") slot = lightPadIndex(c);
    if (!slot) return std::nullopt;
    if (c.ends_with("+Shift") || (b.action && b.action->ends_with("+Shift"))) return std::nullopt;
    if (*slot < 0 || *slot > 31 || !((unsigned(s.hotCueMask) >> *slot) & 1u)) return 0;
    if (const std::string* light = b.option("Light"); light && *light == "HotCueColour") {
        if (*slot < int(s.hotLoopEnds.size()) && s.hotLoopEnds[size_t(*slot)] >= 0) return hotCuePadColours[16];
        return *slot <= 16 ? hotCuePadColours[size_t(*slot)] : uint8_t(127);
    }
    return 127;
}

std::vector<std::vector<uint8_t>> ControlRouter::feedback(bool blinkPhase) {
    std::lock_guard g(lock_);
    std::array<std::optional<DeckSnapshot>, 5> snaps;
    const double t = now();
    std::vector<std::vector<uint8_t>> out;
    auto emit = [&](const ControlBinding& b, uint8_t v) {
        const uint16_t a = addressKey(b);
        auto it = lights_.find(a);
        if (it != lights_.end() && it->second == v) return;
        lights_[a] = v;
        out.push_back({b.status, b.data1, v});
    };
    for (auto& [follower, source] : followers_) followed_[source] = 256;
    for (size_t i = 0; i < profile_.outputs.size(); ++i) {
        if (isFollower_[i]) continue;
        auto v = lightValue(i, blinkPhase, t, snaps);
        if (!v) continue;
        followed_[i] = *v;
        emit(profile_.outputs[i], *v);
    }
    for (auto& [follower, source] : followers_)
        if (followed_[source] < 256) emit(profile_.outputs[follower], uint8_t(followed_[source]));
    return out;
}

void ControlRouter::forgetLights() {
    std::lock_guard g(lock_);
    lights_.clear();
    std::fill(heldOn_.begin(), heldOn_.end(), false);
    std::fill(heldPulse_.begin(), heldPulse_.end(), false);
}

void ControlRouter::lightNotSent(const std::vector<uint8_t>& message) {
    if (message.size() != 3) return;
    std::lock_guard g(lock_);
    const uint16_t a = addressKey(message[0], message[1]);
    // Only while it still stands for what was last computed: a newer value has its own message.
    if (auto it = lights_.find(a); it != lights_.end() && it->second == message[2]) lights_.erase(it);
}

}  // namespace sorvane
