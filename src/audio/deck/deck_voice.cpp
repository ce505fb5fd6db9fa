#include "audio/deck/deck_voice.h"

#include <algorithm>
#include <cmath>

#include "audio/deck/deck_loops.h"
#include "audio/deck/deck_performance.h"
#include "audio/dsp/tempo_rules.h"
#include "audio/deck/stem_set.h"
#include "audio/dsp/time_stretcher.h"
#include "audio/deck/track_buffer.h"

namespace sorvane {

DeckVoice::DeckVoice(double rate, const EngineTuning& tuning)
    : sampleRate(rate),
      metronome(rate),
      secondsPerTick(tuning.secondsPerRevolution / tuning.jogTicksPerRevolution),
      bendPerTick(tuning.bendPerTick),
      searchSecondsPerTick(tuning.searchSecondsPerTick),
      eqRange(tuning.eqRangeDB),
      gainBoostDB(tuning.gainBoostDB),
      stretcher(std::make_unique<TimeStretcher>()),
      stems(rate),
      groove(std::make_unique<GrooveUnit>(rate)),
      colorFX(std::make_unique<ColorFXProcessor>(rate)) {
    std::fill(std::begin(hotCues), std::end(hotCues), -1.0);
    std::fill(std::begin(memoryCues), std::end(memoryCues), -1.0);
    std::fill(std::begin(hotLoopEnds), std::end(hotLoopEnds), -1.0);
    std::fill(std::begin(memoryLoopEnds), std::end(memoryLoopEnds), -1.0);
    eqFrequencies[0] = tuning.eqFrequencies.low;
    eqFrequencies[1] = tuning.eqFrequencies.mid;
    eqFrequencies[2] = tuning.eqFrequencies.high;
    cutter.sampleRate = rate;
}

DeckVoice::~DeckVoice() = default;

// ---- Attachment ----------------------------------------------------------------------------

void DeckVoice::attach(const TrackBuffer* t) {
    track = t;
    left = t ? t->left() : nullptr;
    right = t ? t->right() : nullptr;
    frames = t ? t->frames() : 0;
    ++loadSerial;
    clearTrackState();
    cueStandbyFrame = 0;
}

const TrackBuffer* DeckVoice::detach() {
    const TrackBuffer* previous = track;
    if (!previous) return nullptr;
    track = nullptr;
    left = right = nullptr;
    frames = 0;
    clearTrackState();
    return previous;
}

void DeckVoice::attachMap(const BeatMap* m) {
    mapObject = m;
    map = m->table();
    beatMapID = m->id();
    const double seconds = position / sampleRate;
    gridBPM = map->bpm(seconds);
    if (track) {
        const double interval = map->interval(seconds);
        mapBeatFrames = sampleRate * interval;
        gridBPM = 60.0 / interval;
    }
}

const BeatMap* DeckVoice::detachMap() {
    const BeatMap* previous = mapObject;
    map.reset();
    mapObject = nullptr;
    beatMapID = 0;
    mapBeatFrames = 0;
    return previous;
}

RefCounted* DeckVoice::attachStems(RefCounted* set) {
    RefCounted* previous = stems.set;
    // Only a stem set made over this deck's track length mixes; anything else is held inertly.
    stems.attach(set, dynamic_cast<const StemSet*>(set), frames);
    return previous;
}

RefCounted* DeckVoice::detachStems() {
    RefCounted* previous = stems.set;
    stems.detach();
    return previous;
}

void DeckVoice::setPlaying(bool on) {
    if (playing != on) {
        playing = on;
        ++playSerial;
    }
}

void DeckVoice::clearTrackState() {
    stretcher->reset();
    linkBpmOnly = false;
    position = 0;
    cuePoint = 0;
    cueStandbyFrame = -1;
    jogSamplerFrame = -1;
    setPlaying(false);
    previewing = false;
    keyShift = 0;
    keyTonic = -1;
    std::fill(std::begin(hotCues), std::end(hotCues), -1.0);
    std::fill(std::begin(hotLoopEnds), std::end(hotLoopEnds), -1.0);
    std::fill(std::begin(memoryCues), std::end(memoryCues), -1.0);
    std::fill(std::begin(memoryLoopEnds), std::end(memoryLoopEnds), -1.0);
    calledMemoryCue = -1;
    slipping = slipForced = slipPaused = slipLoopResume = false;
    slipHotCue = -1;
    slipLoopSaved.reset();
    reverse = false;
    reverseFramesLeft = reverseGhost = -1;
    braking = touchCoast = false;
    speedRamp = 1;
    scratchVelocity = 0;
    gridBPM = bend = bendDiff = 0;
    loopActive = loopInPending = activeLoop = false;
    loopStart = loopEnd = -1;
    loopAdjust = 0;
    mapBeatFrames = 0;
    pendingJumpAt = pendingJumpTo = pendingLoopStart = pendingLoopEnd = -1;
    justStarted = false;
    if (stems.settings.resetOnLoad) {
        stems.onMask = 15;
        stems.soloPart = -1;
        stems.recompute();  // what is heard: with three stems the bass follows the instrumental part
    }
    DeckPerformance::trackCleared(*this);
    lastOperatedHotCue = kNoHotCue;
    activeHotLoop = -1;
    r21cbAutoBeat.reset();
    cutter.scratchRunning = cutter.muteRunning = false;
    cutter.pending = -1;
    cutterScratch = false;
    cutterRate = 0;
    cutterMuted = false;
}

void DeckVoice::adopt(const PlayState& s) {
    if (!track) return;
    ++doubleSerial;
    position = clampToTrack(s.position);
    loopStart = s.loopStart;
    loopEnd = s.loopEnd;
    loopActive = s.loopActive;
    activeLoop = s.activeLoop;
    slip = s.slip;
    tempo = s.tempo;
    tempoRange = s.tempoRange;
    quantize = s.quantize;
    keyLock = s.keyLock;
    keyShift = s.keyShift;
    loopAdjust = 0;
    slipping = slipPaused = reverse = false;
    slipHotCue = -1;
    reverseFramesLeft = reverseGhost = -1;
    braking = touchCoast = false;
    speedRamp = 1;
    previewing = false;
    stretcher->reset();
    setPlaying(true);
}

void DeckVoice::refused(DeckRefusal r) {
    refusal = r;
    ++refusalSerial;
}

// ---- Derived values --------------------------------------------------------------------------

double DeckVoice::clampToTrack(double f) const {
    const double last = frames - 1 < 1 ? 0.0 : double(frames - 1);
    if (std::isnan(f)) return 0;
    return std::clamp(f, 0.0, last);
}

double DeckVoice::tempoRate() const {
    if (syncRate) return std::min(*syncRate, 2.0);
    return std::clamp(1 + tempo * tempoRange, 0.0, 2.0);
}

double DeckVoice::heldBend() const {
    if (braking || speedRamp < 1) return 0;
    const double r = tempoRate() - 1;
    return std::clamp(bendDiff, -1 - r, 1 - r);
}

double DeckVoice::soundingSemitones() const {
    if (pitchLocked()) return keyShift;
    double r = tempoRate();
    r = std::clamp(r, 0.001, 2.0);
    return 12 * std::log2(r);
}

int DeckVoice::hotCueMask() const {
    int mask = 0;
    for (int n = 0; n < 16; ++n)
        if (hotCues[n] >= 0) mask |= 1 << n;
    return mask;
}

int DeckVoice::memoryCueCount() const {
    int n = 0;
    while (n < 16 && memoryCues[n] >= 0) ++n;
    return n;
}

double DeckVoice::syncPlayHeadBeat() const {
    if (!(sampleRate > 0) || !std::isfinite(position)) return 0;
    return sampleRate * std::ceil(position * 1000 / sampleRate) / 1000;
}

bool DeckVoice::syncPlayHeadValid() const {
    if (!playing || !track || frames <= 3) return false;
    if (jogTouched && vinyl) return false;
    if (cutterScratch || dvs.scratching || braking || speedRamp < 1) return false;
    return reverse ? position >= 1 : position < double(frames - 1);
}

double DeckVoice::gridFirstDownbeatFrames() const {
    if (!map) return gridFirstDownbeat;
    const int n = std::min(map->count, 8);
    for (int i = 0; i < n; ++i)
        if (map->numbers[i] == 1) return sampleRate * map->times[i];
    return sampleRate * map->times[0];
}

double DeckVoice::beatLength() const {
    if (map && mapBeatFrames > 0) return mapBeatFrames;
    return 60.0 / gridBPM * sampleRate;
}

double DeckVoice::beatPosition(double f) const {
    if (map) return map->beat(f / sampleRate);
    return (f - gridFirstBeat) / (60.0 / gridBPM * sampleRate);
}

double DeckVoice::frameOfBeat(double b) const {
    if (map) return sampleRate * map->time(b);
    return gridFirstBeat + b * 60.0 / gridBPM * sampleRate;
}

DeckVoice::PublishedGrid DeckVoice::publishedGrid() const {
    if (!hasGrid()) return {0, 0, 0};
    auto finiteOr0 = [](double v) { return std::isfinite(v) ? v : 0.0; };
    double loopBeats = 0;
    if (loopStart >= 0 && loopStart < loopEnd) loopBeats = beatPosition(loopEnd) - beatPosition(loopStart);
    double localBeat, localDownbeat;
    if (map) {
        double b = std::floor(beatPosition(position));
        if (!std::isfinite(b)) b = 0;
        const int64_t index = int64_t(std::clamp(b, -1e12, 1e12));
        const int number = map->number(index);
        localBeat = map->time(double(index));
        localDownbeat = map->time(double(index - (number - 1)));
    } else {
        const double len = beatLength();
        const double e = std::floor((position - gridFirstBeat) / len);
        const double beatFrame = gridFirstBeat + e * len;
        double placeD = std::round((beatFrame - gridFirstDownbeat) / len);
        if (!std::isfinite(placeD)) placeD = 0;
        const int64_t place = int64_t(std::clamp(placeD, -1e12, 1e12)) & 3;
        localBeat = beatFrame / sampleRate;
        localDownbeat = (gridFirstBeat + (e - double(place)) * len) / sampleRate;
    }
    return {finiteOr0(loopBeats), finiteOr0(localBeat), finiteOr0(localDownbeat)};
}

// ---- Commands ----------------------------------------------------------------------------------

namespace {
double tableRange(double r) {
    for (double v : TempoRangeRule::ranges)
        if (std::fabs(r - v) < 1e-4) return v;
    return r > 1 ? 1.0 : r;
}
}  // namespace

void DeckVoice::apply(const EngineCommand& c, const EngineTuning&) {
    if (DeckLoops::apply(*this, c)) return;
    switch (c.kind) {
    case CommandKind::tempo:
    case CommandKind::tempoRange:
    case CommandKind::tempoRangeKeepingPosition:
    case CommandKind::cycleTempoRange:
    case CommandKind::gain:
    case CommandKind::eq:
    case CommandKind::bandOff:
    case CommandKind::fader:
    case CommandKind::headphoneCue:
    case CommandKind::colorFX:
    case CommandKind::deckAnalysis:
    case CommandKind::setGrid:
    case CommandKind::toggleSync:
    case CommandKind::setSync:
    case CommandKind::setSyncRate:
    case CommandKind::keyLock:
    case CommandKind::setKey:
    case CommandKind::keyShift:
    case CommandKind::semitone:
    case CommandKind::keyReset: applyLevels(c); break;
    case CommandKind::setQuantize: quantize = c.p.deckBool.on; break;
    case CommandKind::vinyl: vinyl = c.p.deckBool.on; break;
    case CommandKind::jogTouch:
    case CommandKind::jogScratch:
    case CommandKind::jogBend:
    case CommandKind::jogSearch:
    case CommandKind::scan:
    case CommandKind::msSearch:
    case CommandKind::jogResolution: applyJog(c); break;
    case CommandKind::perf: applyPerf(c); break;
    default: applyTransport(c); break;
    }
}

void DeckVoice::applyPerf(const EngineCommand& c) {
    const auto& n = c.p.nested;
    switch (DeckPerfKind(n.sub)) {
    case DeckPerfKind::bendDiff: bendDiff = std::isfinite(n.d0) ? std::clamp(n.d0, -0.42, 0.42) : 0.0; break;
    case DeckPerfKind::censorOn: perf.censorOn = n.flag; break;
    // A performance pad calls a hot cue: slot in i0; `flag` asks to leave it alone under gate cue.
    case DeckPerfKind::hotCueLaunch:
        if (!(n.flag && gateCue)) hotCueLaunch(n.i0);
        break;
    default: DeckPerformance::apply(*this, c); break;  // slicer, censor editing, flip, loops
    }
}

void DeckVoice::applyLevels(const EngineCommand& c) {
    switch (c.kind) {
    case CommandKind::tempo:
        if (std::isfinite(c.p.deckFloat.value)) tempo = std::clamp(double(c.p.deckFloat.value), -1.0, 1.0);
        break;
    case CommandKind::tempoRange:
    case CommandKind::cycleTempoRange: {
        double w;
        if (c.kind == CommandKind::cycleTempoRange) {
            w = TempoRangeRule::next(tempoRange, tempo * tempoRange);
        } else {
            const double r = c.p.deckFloat.value;
            if (!(std::isfinite(r) && r > 0)) break;
            w = tableRange(r);
        }
        if (auto p = TempoRangeRule::position(tempo * tempoRange, w)) {
            tempo = *p;
            tempoRange = w;
        }
        break;
    }
    case CommandKind::tempoRangeKeepingPosition: {
        const double r = c.p.deckFloat.value;
        if (std::isfinite(r) && r > 0) tempoRange = tableRange(r);
        break;
    }
    case CommandKind::gain:
        trimLinear = samplerTrim(c.p.deckFloat.value) * float(std::pow(10.0, gainBoostDB / 20));
        gain = trimLinear * autoGainLinear;
        break;
    case CommandKind::eq: {
        const float k = c.p.deckSlotFloat.value;
        if (!std::isfinite(k)) break;
        const int band = c.p.deckSlotFloat.slot;
        eqKnob[band == 0 ? 0 : band == 1 ? 1 : 2] = std::clamp(double(k), 0.0, 1.0);
        eqDirty = true;
        break;
    }
    case CommandKind::bandOff: {
        const int band = c.p.deckSlot.slot;
        if (band < 0 || band > 2) break;
        if (c.p.deckSlot.flag) bandOffMask |= 1 << band;
        else bandOffMask &= ~(1 << band);
        eqDirty = true;
        break;
    }
    case CommandKind::fader:
        if (std::isfinite(c.p.deckFloat.value)) fader = std::clamp(c.p.deckFloat.value, 0.0f, 1.0f);
        break;
    case CommandKind::headphoneCue: headphoneCue = c.p.deckBool.on; break;
    case CommandKind::colorFX:
        if (std::isfinite(c.p.deckFloat.value)) cfxKnob = std::clamp(double(c.p.deckFloat.value), 0.0, 1.0);
        break;
    case CommandKind::deckAnalysis:
        if (c.p.nested.sub == uint8_t(DeckAnalysisKind::autoGain)) {
            const float db = c.p.nested.f0;
            if (std::isfinite(db)) {
                autoGainLinear = float(std::pow(10.0, std::clamp(double(db), -24.0, 12.0) / 20));
                gain = autoGainLinear * trimLinear;
            }
        } else if (c.p.nested.sub == uint8_t(DeckAnalysisKind::metronome)) {
            metronome.level = std::clamp(c.p.nested.i0, 0, 3);
        }
        break;
    case CommandKind::setGrid: {
        const auto& g = c.p.grid;
        if (std::isfinite(g.bpm) && g.bpm >= 20 && g.bpm <= 999 && std::isfinite(g.firstBeat) &&
            std::isfinite(g.firstDownbeat)) {
            gridBPM = g.bpm;
            gridFirstBeat = g.firstBeat * sampleRate;
            gridFirstDownbeat = g.firstDownbeat * sampleRate;
            mapBeatFrames = 0;
        } else {
            gridBPM = 0;
        }
        break;
    }
    case CommandKind::toggleSync:
    case CommandKind::setSync: {
        const bool on = c.kind == CommandKind::toggleSync ? !synced : c.p.deckBool.on;
        if (!on) {
            syncMultiplier = 1;
            syncRateChosen = false;
            linkBpmOnly = false;
        } else if (!synced) {
            justStarted = true;
        }
        synced = on;
        break;
    }
    case CommandKind::setSyncRate: {
        const double m = c.p.deckDouble.value;
        if (m == 0.5 || m == 1 || m == 2) {
            syncMultiplier = m;
            syncRateChosen = true;
        }
        break;
    }
    case CommandKind::keyLock:
        keyLock = c.p.deckBool.on;
        stretcher->reset();
        break;
    case CommandKind::setKey: {
        const int tonic = c.p.deckSlot.slot;
        keyTonic = tonic >= 0 && tonic <= 11 ? tonic : -1;
        keyMinor = c.p.deckSlot.flag;
        break;
    }
    case CommandKind::keyShift: keyShift = std::clamp(c.p.deckInt.value, -12, 12); break;
    case CommandKind::semitone:
        keyShift = int(std::clamp(int64_t(keyShift) + c.p.deckInt.value, int64_t(-12), int64_t(12)));
        break;
    case CommandKind::keyReset: keyShift = 0; break;
    default: break;
    }
}

}  // namespace sorvane
