// Tempo sync on the render thread: which deck is the tempo master, the rate every synced deck
// plays at to match it, the phase correction that lines their beats up, and key matching.
#include <algorithm>
#include <cmath>

#include "audio/engine/key_match.h"
#include "audio/engine/mix_engine.h"

namespace sorvane {

namespace {
bool runs(const DeckVoice& v) { return v.playing || v.previewing; }
}  // namespace

bool MixEngine::jumpsByCommand(CommandKind kind) {
    // The transport's jumps. The jog, the search and the performance pads (slicer, rolls) move
    // the position in many small or rhythmic steps that followers must not chase one by one.
    switch (kind) {
    case CommandKind::cue:
    case CommandKind::stutter:
    case CommandKind::jumpToStart:
    case CommandKind::hotCue:
    case CommandKind::seek:
    case CommandKind::beatJump:
    case CommandKind::callMemoryCue:
    case CommandKind::goToMemoryCue:
    case CommandKind::faderStart:
    case CommandKind::playPause:
    case CommandKind::nudgeSeconds:
    case CommandKind::reloopExit:
    case CommandKind::toggleActiveLoop:
    case CommandKind::loadCue:
        return true;
    default:
        return false;
    }
}

bool MixEngine::masterBeatsMoved(std::optional<int> master, bool runs) {
    const MasterWatch before = masterWatch_;
    if (!master) {
        masterWatch_ = {};
        return false;
    }
    const DeckVoice& m = *decks_[size_t(*master)];
    masterWatch_ = {*master, m.jumpSerial + m.commandJumps, runs};
    return before.deck != masterWatch_.deck || before.jumps != masterWatch_.jumps || !before.ran;
}

std::optional<int> MixEngine::currentMaster() const {
    if (explicitMaster_ && *explicitMaster_ >= 0 && *explicitMaster_ < deckCount_ &&
        decks_[size_t(*explicitMaster_)]->hasGrid())
        return explicitMaster_;
    const auto first = [&](auto&& wanted) -> std::optional<int> {
        for (int d = 0; d < deckCount_; ++d)
            if (decks_[size_t(d)]->hasGrid() && wanted(*decks_[size_t(d)])) return d;
        return std::nullopt;
    };
    if (auto d = first([](const DeckVoice& v) { return runs(v) && !v.synced; })) return d;
    if (auto d = first([](const DeckVoice& v) { return runs(v); })) return d;
    return first([](const DeckVoice& v) { return !v.synced; });
}

void MixEngine::updateSync() {
    int from = 0;
    std::optional<int> master;
    if (smartFader_.on && deckCount_ >= 2 && decks_[0]->hasGrid() && decks_[1]->hasGrid()) {
        updateSmartFader();
        master = decks_[0]->isMaster ? 0 : 1;
        from = 2;
    } else if (sampler_.syncMaster) {
        // The sampler leads: its own tempo and phase, always running; no deck is master.
        masterBeatsMoved(std::nullopt, false);
        for (int d = 0; d < deckCount_; ++d) {
            DeckVoice& v = *decks_[size_t(d)];
            v.isMaster = false;
            if (!v.synced || !v.hasGrid() || !(sampler_.ownBPM > 0) || !std::isfinite(sampler_.ownBPM)) {
                v.syncRate.reset();
                v.beatSynced = false;
                continue;
            }
            syncDeck(d, sampler_.ownBPM, sampler_.phase, true, false);
        }
        return;
    } else {
        master = currentMaster();
    }
    double tempo = 0, beat = 0;
    bool masterRuns = false;
    if (master) {
        const DeckVoice& m = *decks_[size_t(*master)];
        tempo = m.gridBPM * m.tempoRate();
        beat = m.beatPosition(m.position);
        masterRuns = runs(m);
    }
    const bool realign = masterBeatsMoved(master, masterRuns);
    for (int d = from; d < deckCount_; ++d) {
        DeckVoice& v = *decks_[size_t(d)];
        v.isMaster = master && *master == d;
        if (!v.synced || !v.hasGrid() || !master || *master == d || !(tempo > 0) || !std::isfinite(tempo)) {
            v.syncRate.reset();
            v.beatSynced = false;
            continue;
        }
        syncDeck(d, tempo, beat, masterRuns, realign);
    }
}

void MixEngine::syncDeck(int index, double m, double o, bool masterRuns, bool realign) {
    DeckVoice& v = *decks_[size_t(index)];
    const double F = v.beatLength();
    bool phase = false;
    if (!bpmSyncOnly_ && !v.linkBpmOnly && v.quantizeSettings.snapBeats >= 1) {
        // A loop shorter than a beat is never phase-aligned.
        phase = !v.loopActive || v.beats(v.loopStart, v.loopEnd) >= 1 - 1 / F;
    }
    v.beatSynced = phase;

    const double l = v.gridBPM;
    double mult = v.syncMultiplier;
    if (allowOctaveSync_ && !v.syncRateChosen) {
        const auto distance = [&](double x) { return std::fabs(std::log(m * x / l)); };
        if (distance(0.5) < distance(mult)) mult = 0.5;
        if (distance(2) < distance(mult)) mult = 2;
    }
    v.appliedSyncMultiplier = mult;
    double w = m * mult / l;

    if (phase && masterRuns && runs(v)) {
        const double J = v.beatPosition(v.position);
        double E;
        if (mult < 1) {
            const double K = J / mult - o;
            E = mult * (K - std::round(K));
        } else {
            const double K = J - o * mult;
            E = K - std::round(K);
        }
        const double shift = E * F;
        if (std::isfinite(shift)) {
            // A deck that just started, or whose master's beats just jumped, jumps onto the
            // master's beat: bending the tempo to get there would be heard for seconds.
            if (v.justStarted || realign) {
                v.justStarted = false;
                v.position = std::clamp(v.position - shift, 0.0, double(std::max<int64_t>(v.frames - 1, 0)));
            } else {
                w += std::clamp(-shift / (0.3 * sampleRate_), -0.04 * w, 0.04 * w);
            }
        }
    }
    if (std::isfinite(w)) v.syncRate = w;
    else v.syncRate.reset();
}

double MixEngine::nextSyncRate(int deck) const {
    if (deck < 1 || deck > deckCount_) return 1;
    const DeckSnapshot s = snapshot(deck);
    const double c = s.syncMultiplier;
    if (c == 2) return 0.5;
    if (c != 1) return 1;
    for (int d = 1; d <= deckCount_; ++d) {
        const DeckSnapshot m = snapshot(d);
        if (!m.isMaster) continue;
        if (s.gridBPM > 0 && m.bpm > 0 && m.bpm * 2 / s.gridBPM > 2) return 0.5;
        break;
    }
    return 2;
}

std::optional<int> MixEngine::keyReference(std::optional<int> except) const {
    if (auto m = currentMaster(); m && m != except && decks_[size_t(*m)]->keyTonic >= 0) return m;
    for (int d = 0; d < deckCount_; ++d)
        if (d != except && decks_[size_t(d)]->track && decks_[size_t(d)]->keyTonic >= 0) return d;
    return std::nullopt;
}

void MixEngine::matchKey(int index, int reference) {
    DeckVoice& v = *decks_[size_t(index)];
    const DeckVoice& r = *decks_[size_t(reference)];
    if (v.keyTonic < 0 || r.keyTonic < 0) return;
    const double sounding = r.soundingSemitones();
    const int s = std::isfinite(sounding) ? int(std::lround(std::clamp(sounding, -48.0, 48.0))) : 0;
    v.keyShift = std::clamp(KeyMatch::shift(v.keyTonic, v.keyMinor, r.keyTonic + s, r.keyMinor), -12, 12);
}

}  // namespace sorvane
