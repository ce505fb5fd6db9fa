#pragma once
// What the views draw for each of the four decks, and the feeds that publish the records: the
// full records (redrawn while decks play), their slowly changing form, and the effect states.
#include <QObject>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "analysis/cue_store.h"
#include "analysis/deck_display_math.h"
#include "analysis/vocal.h"
#include "analysis/waveform.h"
#include "audio/deck/beat_map.h"
#include "audio/deck/deck_snapshot.h"
#include "audio/engine/mix_engine.h"
#include "model/library/library_track.h"

namespace sorvane {

inline constexpr int kDeckCount = 4;

struct PadView {
    int hotCue = 0, padFx1 = 0, padFx2 = 0, beatLoop = 4, beatJump = 4;
    bool operator==(const PadView&) const = default;
};

struct DeckDisplay {
    std::optional<LibraryTrack> track;
    std::optional<DeckSnapshot> snapshot;
    std::shared_ptr<const std::string> artwork;  // encoded image bytes
    std::string padMode = "HotCue";
    PadView padView;
    std::map<int, CueColor> hotCueColors;
    std::map<int, std::string> hotCueComments;
    std::map<int64_t, CueColor> memoryColors;  // by position in whole milliseconds
    std::map<int64_t, std::string> memoryComments;
    std::optional<VocalLevels> vocal;
    std::optional<Waveform> stemWaveform;
    int stemWaveKey = 0;
    std::map<std::string, float> mixer;
    Ref<BeatMap> beatMap;

    const Waveform* shownWaveform() const;
    int soundingSemitones() const;
    // The tempo change the deck plays at, in percent of the track's own tempo: the fader's
    // (position × range) for a deck that sets its own tempo, the played rate's for a deck that
    // follows another through sync (its fader does not move then). 0 without a snapshot.
    double tempoPercent() const;
    std::optional<DeckDisplayMath::BeatCount> beatCount(DeckDisplayMath::BeatCountMode mode) const;
    DeckDisplay steady() const;
    // Same snapshot, pad mode, pad page, mixer values and stem waveform key.
    bool sameLive(const DeckDisplay& other) const;
    bool sameMarks(const DeckDisplay& other) const;
};

using DeckDisplays = std::array<DeckDisplay, kDeckCount>;
// A deck's record, or an empty one for a deck number outside the list.
const DeckDisplay& displayOf(const DeckDisplays& decks, int deck);

class SteadyDeckFeed : public QObject {
    Q_OBJECT
public:
    const DeckDisplays& decks() const { return decks_; }
    void setDecks(const DeckDisplays& decks);
signals:
    void decksChanged();

private:
    DeckDisplays decks_;
};

class DeckFeed : public QObject {
    Q_OBJECT
public:
    const DeckDisplays& decks() const { return decks_; }
    void setDecks(const DeckDisplays& decks);
    float masterPeak() const { return masterPeak_; }
    void setMasterPeak(float peak);
    SteadyDeckFeed& steady() { return steady_; }
    const SteadyDeckFeed& steady() const { return steady_; }
signals:
    void decksChanged();
    void masterPeakChanged();

private:
    DeckDisplays decks_;
    float masterPeak_ = 0;
    SteadyDeckFeed steady_;
};

// The effect states the views show: the two beat effect units and the smart colour effect.
class FxFeed : public QObject {
    Q_OBJECT
public:
    const MixEngine::SmartCFXState& smartCFX() const { return smartCFX_; }
    void setSmartCFX(const MixEngine::SmartCFXState& state);
    const std::array<FxState, 2>& fx() const { return fx_; }
    void setFx(const std::array<FxState, 2>& units);
    // The slide effect units 1 and 2.
    const std::array<SlideFxState, 2>& slide() const { return slide_; }
    void setSlide(const std::array<SlideFxState, 2>& units);
signals:
    void smartCFXChanged();
    void fxChanged();
    void slideChanged();

private:
    MixEngine::SmartCFXState smartCFX_;
    std::array<FxState, 2> fx_{};
    std::array<SlideFxState, 2> slide_{};
};

}  // namespace sorvane
