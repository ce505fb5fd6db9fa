#include "audio/deck/deck_snapshot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

namespace sorvane {

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
uint64_t bitsOf(double v) { return std::bit_cast<uint64_t>(v); }
uint32_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }
double dbl(uint64_t b) { return std::bit_cast<double>(b); }
float flt(uint32_t b) { return std::bit_cast<float>(b); }
uint64_t floatPair(float lo, float hi) { return uint64_t(bitsOf(lo)) | (uint64_t(bitsOf(hi)) << 32); }

// Play head, cue point, slip position, memory cues.
int64_t wholeFirst(double v) {
    if (!std::isfinite(v)) return 0;
    return int64_t(std::trunc(std::clamp(v, -1e15, 1e15)));
}
// Loop points, hot cues, loop ends.
int64_t wholeSecond(double v) {
    if (v < 0) return -1;
    if (!std::isfinite(v)) return 0;
    return int64_t(std::trunc(std::min(v, 1e15)));
}
double secondsOrNone(int64_t cell, double r) { return cell < 0 ? -1.0 : double(cell) / r; }
}  // namespace

const DeckSnapshot& DeckSnapshot::empty() {
    static const DeckSnapshot value;
    return value;
}

const char* refusalNoticeKey(DeckRefusal r) {
    switch (r) {
    case DeckRefusal::slipWhileSlicer: return "deck.refused.slipSlicer";
    case DeckRefusal::keyResetNeedsMasterTempo: return "deck.refused.keyReset";
    case DeckRefusal::jogCutterNoTrack: return "deck.refused.jogCutterNoTrack";
    case DeckRefusal::jogCutterDVS: return "deck.refused.jogCutterDVS";
    default: return "";
    }
}

DeckPublished::DeckPublished()
    : tempoRangeBits_(bitsOf(0.1)),
      syncMultiplierBits_(bitsOf(1.0)),
      stemLevels01_(floatPair(1, 1)),
      stemLevels23_(floatPair(1, 1)),
      stemGains01_(floatPair(1, 1)),
      stemGains23_(floatPair(1, 1)) {
    // Before the first callback a deck reads like the empty snapshot: no hot cues at 0 s.
    for (size_t i = 0; i < 16; ++i) {
        hotCueFrames_[i].store(-1, relaxed);
        hotLoopEndFrames_[i].store(-1, relaxed);
    }
}

void DeckPublished::publish(const DeckVoice& v, bool bpmSyncOnly) {
    const bool hasTrack = v.track != nullptr;
    syncBpmPolicy_.store(bpmSyncOnly || v.linkBpmOnly, relaxed);
    plainPlayback_.store(v.playing && !v.braking && v.speedRamp >= 1 && !v.touchCoast && !v.scanning &&
                             !(v.jogTouched && v.vinyl) && !v.cutterScratch && !v.dvs.scratching,
                         relaxed);
    loaded_.store(hasTrack, relaxed);
    playing_.store((v.playing && !v.braking) || v.previewing, relaxed);
    position_.store(wholeFirst(v.position), relaxed);
    cuePoint_.store(wholeFirst(v.cuePoint), relaxed);
    frames_.store(v.frames, relaxed);
    hotCueMask_.store(v.hotCueMask(), relaxed);
    peakBits_.store(bitsOf(v.peak), relaxed);
    headphoneCue_.store(v.headphoneCue, relaxed);
    rateBits_.store(bitsOf(v.lastRate), relaxed);
    gridBPMBits_.store(bitsOf(v.gridBPM), relaxed);
    double bpm = 0;
    if (v.gridBPM > 0 && hasTrack) {
        double speed;
        if (v.syncRate) speed = std::min(*v.syncRate, 2.0);
        else {
            speed = 1 + v.tempo * v.tempoRange;
            if (speed < 0) speed = 0;
            speed = std::min(speed, 2.0);
        }
        bpm = v.gridBPM * speed;
    }
    bpmBits_.store(bitsOf(bpm), relaxed);
    synced_.store(v.synced, relaxed);
    beatSynced_.store(v.synced && v.beatSynced && !v.isMaster, relaxed);
    jogTouched_.store(v.jogTouched, relaxed);
    bool atEnd = false, backCue = false;
    if (hasTrack) {
        atEnd = v.position >= double(v.frames - 1) - 1;
        if (v.previewing && v.previewSlot == -1) backCue = true;
        else if (v.cueStandbyFrame >= 0)
            backCue = !v.playing && !v.previewing && std::fabs(v.position - v.cueStandbyFrame) < 2;
    }
    atEnd_.store(atEnd, relaxed);
    backCue_.store(backCue, relaxed);
    loadSerial_.store(v.loadSerial, relaxed);
    seekSerial_.store(v.seekSerial, relaxed);
    memoryCallSerial_.store(v.memoryCallSerial, relaxed);
    scanSerial_.store(v.scanSerial, relaxed);
    playSerial_.store(v.playSerial, relaxed);
    lastOperatedCue_.store(v.lastOperatedHotCue, relaxed);
    doubleSerial_.store(v.doubleSerial, relaxed);
    syncFollowing_.store(v.syncRate.has_value(), relaxed);
    isMaster_.store(v.isMaster, relaxed);
    loopActive_.store(v.loopActive, relaxed);
    loopStart_.store(wholeSecond(v.loopStart), relaxed);
    loopEnd_.store(wholeSecond(v.loopEnd), relaxed);
    double phase = 0;
    if (v.gridBPM > 0 && hasTrack) {
        phase = v.map ? v.map->beat(v.position / v.sampleRate)
                      : (v.position - v.gridFirstBeat) / (60.0 / v.gridBPM * v.sampleRate);
    }
    beatPhaseBits_.store(bitsOf(phase), relaxed);
    firstBeatBits_.store(bitsOf(v.map ? v.map->firstBeat() : v.gridFirstBeat / v.sampleRate), relaxed);
    firstDownbeatBits_.store(bitsOf(v.gridFirstDownbeatFrames() / v.sampleRate), relaxed);
    beatMapID_.store(v.beatMapID, relaxed);
    vinyl_.store(v.vinyl, relaxed);
    const auto grid = v.publishedGrid();
    loopBeatsBits_.store(bitsOf(grid.loopBeats), relaxed);
    localBeatBits_.store(bitsOf(grid.localBeat), relaxed);
    localDownbeatBits_.store(bitsOf(grid.localDownbeat), relaxed);
    const auto& ab = v.r21cbAutoBeat;
    uint64_t code;
    bool flag;
    if (ab.hotIndex < 0) {
        flag = ab.on;
        code = ab.fraction;
    } else {
        code = ab.hotFraction;
        flag = (ab.hotFraction & 0xFFFF) != 0;
    }
    autoBeatLoopBits_.store(code | (uint64_t(flag) << 32), relaxed);

    // Memory-cue list under the sequence counter, rewritten only when it changed so that readers
    // on other threads are not kept retrying by a list that stays the same block after block.
    const int count = v.memoryCueCount();
    bool changed = memoryCueCount_.load(relaxed) != count;
    for (int i = 0; i < count && !changed; ++i) {
        changed = memoryCueFrames_[size_t(i)].load(relaxed) != wholeFirst(v.memoryCues[i]) ||
                  memoryLoopEndFrames_[size_t(i)].load(relaxed) != wholeSecond(v.memoryLoopEnds[i]);
    }
    if (changed) {
        const int64_t seq = memorySequence_.load(relaxed);
        memorySequence_.store(seq + 1, relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        memoryCueCount_.store(count, relaxed);
        for (int i = 0; i < count; ++i) {
            memoryCueFrames_[size_t(i)].store(wholeFirst(v.memoryCues[i]), relaxed);
            memoryLoopEndFrames_[size_t(i)].store(wholeSecond(v.memoryLoopEnds[i]), relaxed);
        }
        memorySequence_.store(seq + 2, std::memory_order_release);
    }

    for (size_t i = 0; i < 16; ++i) {
        hotCueFrames_[i].store(wholeSecond(v.hotCues[i]), relaxed);
        hotLoopEndFrames_[i].store(wholeSecond(v.hotLoopEnds[i]), relaxed);
    }
    quantize_.store(v.quantize, relaxed);
    keyLock_.store(v.keyLock, relaxed);
    loopAdjust_.store(v.loopAdjust, relaxed);
    activeLoop_.store(v.activeLoop, relaxed);
    slip_.store(v.slip, relaxed);
    slipping_.store(v.slipping, relaxed);
    slipPosition_.store(wholeFirst(v.slipPosition), relaxed);
    reverse_.store(v.reverse, relaxed);
    tempoRangeBits_.store(bitsOf(v.tempoRange), relaxed);
    tempoPositionBits_.store(bitsOf(v.tempo), relaxed);
    syncMultiplierBits_.store(bitsOf(v.synced ? v.appliedSyncMultiplier : v.syncMultiplier), relaxed);
    keyShift_.store(v.keyShift, relaxed);
    keySync_.store(v.keySync, relaxed);
    keyTonic_.store(v.keyTonic, relaxed);
    keyMinor_.store(v.keyMinor, relaxed);
    prePeakBits_.store(bitsOf(v.prePeak), relaxed);
    bandOffMask_.store(v.bandOffMask, relaxed);
    memoryRefusals_.store(v.memoryRefusals, relaxed);
    refusal_.store(uint8_t(v.refusal), relaxed);
    refusalSerial_.store(v.refusalSerial, relaxed);
    stemOn_.store(v.stems.onMask, relaxed);
    stemSolo_.store(v.stems.soloPart, relaxed);
    stemLevels01_.store(floatPair(v.stems.levels[0], v.stems.levels[1]), relaxed);
    stemLevels23_.store(floatPair(v.stems.levels[2], v.stems.levels[3]), relaxed);
    stemGains01_.store(floatPair(v.stems.gains[0], v.stems.gains[1]), relaxed);
    stemGains23_.store(floatPair(v.stems.gains[2], v.stems.gains[3]), relaxed);
    stemsLoaded_.store(v.stems.sourceAttached(), relaxed);
    double ready = 0;
    if (const auto& s = v.stems.source; s && s->bits && s->chunkCount >= 1)
        ready = std::min(1.0, double(s->bits[s->wordCount].load(std::memory_order_acquire)) / double(s->chunkCount));
    stemsReadyBits_.store(bitsOf(ready), relaxed);
}

DeckPublished::MemoryList DeckPublished::memoryList(double r) const {
    // Never hand out a list torn by a concurrent rewrite: retry until a read is clean, yielding
    // to the render thread after a few tight tries. A reader that still finds no clean window gets
    // an empty list rather than a torn one.
    MemoryList out;
    constexpr int kAttempts = 1 << 20;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt >= 64) std::this_thread::yield();
        const int64_t s = memorySequence_.load(std::memory_order_acquire);
        if (s % 2 != 0) continue;
        const int n = std::clamp(memoryCueCount_.load(relaxed), 0, 16);
        out.cues.resize(size_t(n));
        out.loopEnds.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            out.cues[size_t(i)] = double(memoryCueFrames_[size_t(i)].load(relaxed)) / r;
            out.loopEnds[size_t(i)] = secondsOrNone(memoryLoopEndFrames_[size_t(i)].load(relaxed), r);
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (memorySequence_.load(relaxed) == s) return out;
    }
    return MemoryList{};
}

DeckSnapshot DeckPublished::snapshot(double r) const {
    DeckSnapshot s;
    auto memory = memoryList(r);
    s.memoryCues = std::move(memory.cues);
    s.memoryLoopEnds = std::move(memory.loopEnds);
    s.loaded = loaded_.load(relaxed);
    s.playing = playing_.load(relaxed);
    const int64_t pos = position_.load(relaxed), cue = cuePoint_.load(relaxed);
    s.position = double(pos) / r;
    s.duration = double(frames_.load(relaxed)) / r;
    s.cuePoint = double(cue) / r;
    s.atCue = std::llabs(pos - cue) < 2;
    s.hotCueMask = hotCueMask_.load(relaxed);
    s.peak = flt(peakBits_.load(relaxed));
    s.headphoneCue = headphoneCue_.load(relaxed);
    s.rate = dbl(rateBits_.load(relaxed));
    s.gridBPM = dbl(gridBPMBits_.load(relaxed));
    s.bpm = dbl(bpmBits_.load(relaxed));
    s.synced = synced_.load(relaxed);
    s.isMaster = isMaster_.load(relaxed);
    s.loopActive = loopActive_.load(relaxed);
    s.loopStart = secondsOrNone(loopStart_.load(relaxed), r);
    s.loopEnd = secondsOrNone(loopEnd_.load(relaxed), r);
    s.beatPhase = dbl(beatPhaseBits_.load(relaxed));
    s.gridFirstBeat = dbl(firstBeatBits_.load(relaxed));
    s.gridFirstDownbeat = dbl(firstDownbeatBits_.load(relaxed));
    for (size_t i = 0; i < 16; ++i) {
        s.hotCues[i] = secondsOrNone(hotCueFrames_[i].load(relaxed), r);
        s.hotLoopEnds[i] = secondsOrNone(hotLoopEndFrames_[i].load(relaxed), r);
    }
    s.quantize = quantize_.load(relaxed);
    s.keyLock = keyLock_.load(relaxed);
    s.loopAdjust = loopAdjust_.load(relaxed);
    s.activeLoop = activeLoop_.load(relaxed);
    s.slip = slip_.load(relaxed);
    s.slipping = slipping_.load(relaxed);
    s.slipPosition = double(slipPosition_.load(relaxed)) / r;
    s.reverse = reverse_.load(relaxed);
    s.tempoRange = dbl(tempoRangeBits_.load(relaxed));
    s.tempoPosition = dbl(tempoPositionBits_.load(relaxed));
    s.syncMultiplier = dbl(syncMultiplierBits_.load(relaxed));
    s.keyShift = keyShift_.load(relaxed);
    s.keySync = keySync_.load(relaxed);
    s.keyTonic = keyTonic_.load(relaxed);
    s.keyMinor = keyMinor_.load(relaxed);
    s.prePeak = flt(prePeakBits_.load(relaxed));
    s.bandOffMask = bandOffMask_.load(relaxed);
    s.memoryRefusals = memoryRefusals_.load(relaxed);
    const uint8_t raw = refusal_.load(relaxed);
    s.refusal = raw >= 5 ? DeckRefusal::none : DeckRefusal(raw);
    s.refusalSerial = refusalSerial_.load(relaxed);
    s.beatMapID = beatMapID_.load(relaxed);
    s.loopBeats = dbl(loopBeatsBits_.load(relaxed));
    s.localBeat = dbl(localBeatBits_.load(relaxed));
    s.localDownbeat = dbl(localDownbeatBits_.load(relaxed));
    s.vinyl = vinyl_.load(relaxed);
    s.stemsLoaded = stemsLoaded_.load(relaxed);
    s.stemsReady = dbl(stemsReadyBits_.load(relaxed));
    s.stemOn = stemOn_.load(relaxed);
    s.stemSolo = stemSolo_.load(relaxed);
    auto unpack = [](uint64_t b, float& lo, float& hi) {
        lo = flt(uint32_t(b));
        hi = flt(uint32_t(b >> 32));
    };
    unpack(stemLevels01_.load(relaxed), s.stemLevels[0], s.stemLevels[1]);
    unpack(stemLevels23_.load(relaxed), s.stemLevels[2], s.stemLevels[3]);
    unpack(stemGains01_.load(relaxed), s.stemGains[0], s.stemGains[1]);
    unpack(stemGains23_.load(relaxed), s.stemGains[2], s.stemGains[3]);
    s.beatSynced = beatSynced_.load(relaxed);
    s.jogTouched = jogTouched_.load(relaxed);
    s.atEnd = atEnd_.load(relaxed);
    s.backCue = backCue_.load(relaxed);
    s.loadSerial = loadSerial_.load(relaxed);
    s.seekSerial = seekSerial_.load(relaxed);
    s.memoryCallSerial = memoryCallSerial_.load(relaxed);
    s.scanSerial = scanSerial_.load(relaxed);
    s.playSerial = playSerial_.load(relaxed);
    s.lastOperatedCue = lastOperatedCue_.load(relaxed);
    s.syncFollowing = syncFollowing_.load(relaxed);
    s.doubleSerial = doubleSerial_.load(relaxed);
    const uint64_t ab = autoBeatLoopBits_.load(relaxed);
    s.autoBeatLoop = ((ab >> 32) & 1) != 0;
    s.autoBeatFraction = uint32_t(ab);
    s.syncBpmPolicy = syncBpmPolicy_.load(relaxed);
    s.plainPlayback = plainPlayback_.load(relaxed);
    return s;
}

}  // namespace sorvane
