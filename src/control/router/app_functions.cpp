#include "control/router/app_functions.h"

#include <algorithm>
#include <cmath>

#include "platform/json.h"

namespace sorvane {

// ---------------------------------------------------------------------------------------------
// Held search

void HeldSearch::pressed(int deck, bool reverse, double now, const DeskEngine& engine) {
    const DeckSnapshot s = engine.snapshot ? engine.snapshot(deck) : DeckSnapshot{};
    if (s.playing) {
        timers_.erase({deck, reverse});
        engine.send(EngineCommand::deckInt(CommandKind::scan, deck, reverse ? -1 : 1));
    } else {
        engine.send(EngineCommand::deckBool(CommandKind::msSearch, deck, reverse));
        timers_[{deck, reverse}] = now + delay;
    }
}

void HeldSearch::button(int deck, bool reverse, bool down, double now, const DeskEngine& engine) {
    if (!engine.send || deck < 1 || deck > engine.deckCount) return;
    std::lock_guard g(lock_);
    std::pair<bool, bool> pair = held_[deck];
    if (down) {
        pressed(deck, reverse, now, engine);
    } else {
        timers_.erase({deck, reverse});
        // The other direction, still held, takes over.
        if (reverse ? pair.first : pair.second) pressed(deck, !reverse, now, engine);
        else engine.send(EngineCommand::deckInt(CommandKind::scan, deck, 0));
    }
    (reverse ? pair.second : pair.first) = down;
    held_[deck] = pair;
}

void HeldSearch::tick(double now, const DeskEngine& engine) {
    if (!engine.send) return;
    std::lock_guard g(lock_);
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second <= now) {
            engine.send(EngineCommand::deckInt(CommandKind::scan, it->first.first, it->first.second ? -1 : 1));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

bool HeldSearch::timerArmed(int deck, bool reverse) const {
    std::lock_guard g(lock_);
    return timers_.count({deck, reverse}) > 0;
}

// ---------------------------------------------------------------------------------------------
// Functions

namespace AppFunctions {

const std::set<std::string>& held() {
    static const std::set<std::string> set{"SearchFwd", "SearchRev", "PitchBendUp", "PitchBendDown"};
    return set;
}

const std::set<std::string>& names() {
    static const std::set<std::string> set{"SearchFwd", "SearchRev", "PitchBendUp", "PitchBendDown", "MasterLevel",
                                           "HeadphonesMix", "HeadphonesVolume", "TempoUp", "TempoDown",
                                           "TempoIncMedium", "TempoDecMedium", "TempoReset", "TempoCenter",
                                           "CrossfaderAssign.A", "CrossfaderAssign.B", "CrossfaderAssign.Thru",
                                           "CrossFaderCurve", "EqCurve", "ChFaderCurve"};
    return set;
}

std::optional<int> keyboardTempoAmount(const std::string& name) {
    static const std::string prefix = "KeyboardTempo.";
    if (!name.starts_with(prefix)) return std::nullopt;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    if (rest.empty() || rest[0] == '+') return std::nullopt;
    auto n = parseInt(rest);
    if (!n || *n == 0 || *n > 1000 || *n < -1000) return std::nullopt;
    return int(*n);
}

std::string keyboardTempoName(int amount) { return "KeyboardTempo." + std::to_string(amount); }

double keyboardTempo(double position, double range, int amount) {
    if (!std::isfinite(position)) position = 0;
    const double d = std::isfinite(range) && range > 0 ? range * 100 : 10;
    return std::clamp(position + double(amount) * 0.01 / d, -1.0, 1.0);
}

double steppedTempo(double position, double range, int steps) {
    double step = 0.0004;
    if (!std::isfinite(range) || range <= 0) range = 0.1;
    else if (range >= 1) step = 0.005;
    else if (range <= 0.06) step = 0.0002;
    if (!std::isfinite(position)) position = 0;
    return std::clamp(position + double(steps) * step / range, -1.0, 1.0);
}

void repeatHeld(const std::string& name, int deck, const DeskEngine& engine, HeldSearch& search, double now) {
    if (!engine.send || deck < 1 || deck > engine.deckCount) return;
    if (name == "SearchFwd" || name == "SearchRev") search.tick(now, engine);
    else if (name == "PitchBendUp") engine.send(EngineCommand::deckInt(CommandKind::jogBend, deck, 6));
    else if (name == "PitchBendDown") engine.send(EngineCommand::deckInt(CommandKind::jogBend, deck, -6));
}

Outcome perform(const std::string& name, std::optional<int> deck, bool down, float value, const DeskEngine& engine,
                float mix, float level, HeldSearch& search, double now) {
    using K = Outcome::Kind;
    auto changed = [](AppFunctionChange c) { return Outcome{K::changed, c}; };
    const Outcome handled{K::handled, std::nullopt};
    const bool valid = deck && *deck >= 1 && *deck <= engine.deckCount && engine.send;
    const bool level3 = name == "MasterLevel" || name == "HeadphonesMix" || name == "HeadphonesVolume";
    if (level3) {
        // A value that is no number is ignored: it must not mute the master or the headphones.
        if (!down || !std::isfinite(value) || !engine.send) return handled;
        const float v = std::clamp(value, 0.0f, 1.0f);
        AppFunctionChange c;
        if (name == "MasterLevel") {
            engine.send(EngineCommand::masterLevel(v));
            c.kind = AppFunctionChange::Kind::masterLevel;
            c.level = v;
            return changed(c);
        }
        c.kind = AppFunctionChange::Kind::headphones;
        c.mix = name == "HeadphonesMix" ? v : mix;
        c.level = name == "HeadphonesMix" ? level : v;
        engine.send(EngineCommand::headphoneMix(c.mix, c.level));
        return changed(c);
    }
    const float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    if (name == "CrossFaderCurve" || name == "EqCurve" || name == "ChFaderCurve") {
        if (!down) return handled;
        AppFunctionChange c;
        if (name == "CrossFaderCurve") {
            c.kind = AppFunctionChange::Kind::crossfaderCurve;
            c.curve = v;
        } else if (name == "EqCurve") {
            c.kind = AppFunctionChange::Kind::isolator;
            c.on = v > 0.5f;
        } else {
            c.kind = AppFunctionChange::Kind::channelFaderCurve;
            c.faderCurve = int(std::round(double(v) * 2));
        }
        return changed(c);
    }
    if (name == "SearchFwd" || name == "SearchRev") {
        if (valid) search.button(*deck, name == "SearchRev", down, now, engine);
        return handled;
    }
    if (name == "PitchBendUp" || name == "PitchBendDown") {
        if (down && valid) repeatHeld(name, *deck, engine, search, now);
        return handled;
    }
    auto tempoTo = [&](double position) {
        engine.send(EngineCommand::deckFloat(CommandKind::tempo, *deck, float(position)));
        AppFunctionChange c;
        c.kind = AppFunctionChange::Kind::tempo;
        c.deck = *deck;
        c.position = position;
        return changed(c);
    };
    if (auto amount = keyboardTempoAmount(name)) {
        if (!down || !valid) return handled;
        const DeckSnapshot s = engine.snapshot ? engine.snapshot(*deck) : DeckSnapshot{};
        return tempoTo(keyboardTempo(s.tempoPosition, s.tempoRange, *amount));
    }
    if (!names().count(name)) return {};
    if (!down || !valid) return handled;
    if (name.starts_with("CrossfaderAssign.")) {
        const int side = name == "CrossfaderAssign.A" ? -1 : name == "CrossfaderAssign.B" ? 1 : 0;
        engine.send(EngineCommand::crossfaderAssign(*deck, side));
        AppFunctionChange c;
        c.kind = AppFunctionChange::Kind::crossfaderAssign;
        c.deck = *deck;
        c.side = side;
        return changed(c);
    }
    if (name == "TempoReset" || name == "TempoCenter") return tempoTo(0);
    const int steps = name == "TempoUp" ? 1 : name == "TempoDown" ? -1 : name == "TempoIncMedium" ? 5 : -5;
    const DeckSnapshot s = engine.snapshot ? engine.snapshot(*deck) : DeckSnapshot{};
    return tempoTo(steppedTempo(s.tempoPosition, s.tempoRange, steps));
}

}  // namespace AppFunctions

}  // namespace sorvane
