#include "model/decks/deck_display.h"

#include <cmath>

namespace sorvane {

const DeckDisplay& displayOf(const DeckDisplays& decks, int deck) {
    static const DeckDisplay empty;
    return deck >= 1 && deck <= int(decks.size()) ? decks[size_t(deck - 1)] : empty;
}

const Waveform* DeckDisplay::shownWaveform() const {
    if (stemWaveform) return &*stemWaveform;
    if (track && track->analysis && track->analysis->waveform) return &*track->analysis->waveform;
    return nullptr;
}

int DeckDisplay::soundingSemitones() const {
    if (!snapshot || !snapshot->loaded) return 0;
    const DeckSnapshot& s = *snapshot;
    if (s.keyLock || s.keyShift != 0) return s.keyShift;
    double ratio = s.bpm > 0 && s.gridBPM > 0 ? s.bpm / s.gridBPM : s.tempoRange * s.tempoPosition + 1;
    if (!(ratio > 0.001)) ratio = 0.001;  // also catches NaN
    const double semis = std::round(12 * std::log2(ratio));
    return int(std::clamp(semis, -1000.0, 1000.0));
}

double DeckDisplay::tempoPercent() const {
    if (!snapshot) return 0;
    const DeckSnapshot& s = *snapshot;
    double percent = s.tempoRange * s.tempoPosition * 100;
    if (s.syncFollowing && s.bpm > 0 && s.gridBPM > 0) percent = (s.bpm / s.gridBPM - 1) * 100;
    return std::isfinite(percent) ? percent : 0;
}

std::optional<DeckDisplayMath::BeatCount> DeckDisplay::beatCount(DeckDisplayMath::BeatCountMode mode) const {
    if (!snapshot || !snapshot->loaded) return std::nullopt;
    const DeckSnapshot& s = *snapshot;
    if (beatMap && s.beatMapID != 0 && s.beatMapID == beatMap->id()) {
        const Ref<BeatMap> map = beatMap;
        return DeckDisplayMath::beatCount(
            mode, s.position, s.memoryCues, [map](double t) { return map->wholeBeats(t); },
            [map](double t) {
                const auto bb = map->barAndBeat(t);
                return std::pair<int64_t, int64_t>(bb.bar, bb.beat);
            });
    }
    return DeckDisplayMath::beatCount(mode, s.position, s.gridBPM, s.gridFirstDownbeat, s.memoryCues);
}

DeckDisplay DeckDisplay::steady() const {
    if (!snapshot) return *this;
    DeckDisplay d = *this;
    DeckSnapshot& s = *d.snapshot;
    if (padMode != "ActiveCensor") s.position = 0;
    s.peak = 0;
    s.prePeak = 0;
    s.beatPhase = 0;
    s.slipPosition = 0;
    s.localBeat = 0;
    s.localDownbeat = 0;
    s.stemGains = {1, 1, 1, 1};
    s.stemsReady = std::isfinite(s.stemsReady) ? std::floor(s.stemsReady * 20) / 20 : 0;
    return d;
}

bool DeckDisplay::sameLive(const DeckDisplay& o) const {
    return snapshot == o.snapshot && padMode == o.padMode && padView == o.padView && mixer == o.mixer &&
           stemWaveKey == o.stemWaveKey;
}

bool DeckDisplay::sameMarks(const DeckDisplay& o) const {
    return hotCueColors == o.hotCueColors && hotCueComments == o.hotCueComments && memoryColors == o.memoryColors &&
           memoryComments == o.memoryComments;
}

void SteadyDeckFeed::setDecks(const DeckDisplays& decks) {
    decks_ = decks;
    emit decksChanged();
}

void DeckFeed::setDecks(const DeckDisplays& decks) {
    decks_ = decks;
    emit decksChanged();
}

void DeckFeed::setMasterPeak(float peak) {
    masterPeak_ = peak;
    emit masterPeakChanged();
}

void FxFeed::setSmartCFX(const MixEngine::SmartCFXState& state) {
    smartCFX_ = state;
    emit smartCFXChanged();
}

void FxFeed::setFx(const std::array<FxState, 2>& units) {
    fx_ = units;
    emit fxChanged();
}

void FxFeed::setSlide(const std::array<SlideFxState, 2>& units) {
    slide_ = units;
    emit slideChanged();
}

}  // namespace sorvane
