#pragma once
// MIX POINT LINK: pairs an outgoing deck (its MIX OUT point) with an incoming deck (its MIX IN
// point); once armed, the render thread starts the incoming deck by itself so that its MIX IN
// point arrives exactly when the outgoing deck reaches its MIX OUT point. The unit lives on the
// render thread; the interface reads the copy it publishes after each callback.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "audio/engine/rt_lock.h"

namespace sorvane {

class DeckVoice;
struct EngineCommand;
struct EngineTuning;

struct MixPointLinkPair {
    enum class Phase : uint8_t { waiting = 0, playing = 1, done = 2 };
    int inDeck = 0;
    double outPoint = -1;
    double inPoint = -1;
    bool isAuto = false;  // LINK is on
    Phase phase = Phase::waiting;
    bool silent = false;
    double silentEnd = -1;
    int corrections = 0;
    double startOut = -1;
    double startIn = -1;
    bool prepared = false;

    bool hasPoints() const { return inDeck > 0 && outPoint >= 0 && inPoint >= 0; }
    double silentUntil() const { return silentEnd < 0 ? inPoint : std::min(silentEnd, inPoint); }
    bool operator==(const MixPointLinkPair&) const = default;
};

struct MixPointLinkState {
    enum class Refusal : uint8_t { none, disabled, empty, outNotPlaying, inNotStopped, sameDeck, noPoints };
    enum class CancelEvent : uint8_t { none, jump, loop, play, pause, cuePlay, tempo, syncRate, grid, jogTouch, sync, all };

    bool enabled = true;
    bool autoSwitch = true;
    bool defaultMixIn = false;
    bool bpmSyncAutoChange = false;
    bool mixInMode = false;
    int outDeck = 0;
    int inDeck = 0;
    double pendingInPoint = -1;
    Refusal refusal = Refusal::none;
    int refusalSerial = 0;
    CancelEvent lastCancel = CancelEvent::none;
    int cancels = 0;
    uint8_t startedMask = 0;
    MixPointLinkPair linkA, linkB, linkC, linkD;

    bool operator==(const MixPointLinkState&) const = default;

    MixPointLinkPair link(int deck) const;
    MixPointLinkPair* pair(int deck);  // null outside 1...4
    MixPointLinkPair current() const { return link(outDeck); }
    int outDeckFeeding(int deck) const;
    bool waitsForLink(int deck) const;
    int linkOutDeck(int deck) const;
    double point(int deck) const;
};

// The localisation key of a refusal's notice ("mpl.refusal.…"); null for none.
const char* mixPointRefusalKey(MixPointLinkState::Refusal refusal);

struct MixPointControl {
    enum class Kind : uint8_t { settings, bpmSyncAutoChange, mode, selectDeck, point, step, clear, link, silent, silentEnd, cancelAll };
    Kind kind = Kind::settings;
    int deck = 0;
    bool flag = false;          // settings: enabled; bpmSyncAutoChange; mode: mixIn; step: forward; silent: on
    bool autoSwitch = false;    // settings
    bool defaultMixIn = false;  // settings
    double seconds = 0;         // point, silentEnd

    static MixPointControl settings(bool enabled, bool autoSwitch, bool defaultMixIn);
    static MixPointControl of(Kind kind, int deck = 0, bool flag = false, double seconds = 0);
    EngineCommand command() const;
    static MixPointControl from(const EngineCommand& command);
};

class MixPointLinkUnit {
public:
    struct DeckBefore {
        bool playing = false;
        bool previewing = false;  // previewing while not playing
        bool looping = false;
        bool synced = false;
        double position = 0;
        double tempo = 0;
        static DeckBefore of(const DeckVoice& voice);
    };
    enum class PlayMode : uint8_t { playing = 0, stopped = 1, atCue = 2, previewing = 3 };

    MixPointLinkUnit(int deckCount, double sampleRate);

    // ---- Render thread ----
    // `decks` holds deckCount voices.
    void apply(const MixPointControl& control, DeckVoice* const* decks, const EngineTuning& tuning);
    void pressLink(int k, DeckVoice* const* decks, const EngineTuning& tuning);
    // Once per block; the 0-based index of an OUT deck that becomes the explicit master, if any.
    std::optional<int> process(DeckVoice* const* decks, const EngineTuning& tuning);
    std::optional<double> alignedPosition(int k, const MixPointLinkPair& pair, DeckVoice* const* decks) const;
    void prepareSilence(int index, double position);
    void applySilence(int index, float* left, float* right, int frames, float* sendLeft, float* sendRight);
    void commandApplied(const EngineCommand& command, int index, const DeckBefore& before, DeckVoice* const* decks);
    void watchJumps(DeckVoice* const* decks);
    void trackChanged(int d);
    // Whether the engine must capture deck state around commands.
    bool watching() const;
    void publish() { (void)published_.tryPublish(s); }

    // ---- Any thread ----
    MixPointLinkState state() const { return published_.read(); }

    MixPointLinkState s;

private:
    bool select(int d, DeckVoice* const* decks);
    void setPoint(int d, double seconds, DeckVoice* const* decks);
    void step(int d, bool forward, DeckVoice* const* decks);
    void clear(int d);
    void clearAll();
    void refuse(MixPointLinkState::Refusal r);
    bool active(const MixPointLinkPair& p) const { return p.inDeck > 0 && (p.isAuto || (p.outPoint >= 0 && p.inPoint >= 0)); }
    bool anyActive() const;
    bool anyInDeck() const;
    bool cancelPair(int k, bool hard);
    void cancel(int d, bool hard, MixPointLinkState::CancelEvent event);
    void twoSidedCancel(int d, MixPointLinkState::CancelEvent event);
    void record(MixPointLinkState::CancelEvent event);
    bool offNeeded(int d, PlayMode mode, bool looping, DeckVoice* const* decks) const;
    PlayMode modeOf(const DeckVoice& v) const;
    bool started(int d) const { return d >= 1 && d <= 8 && ((s.startedMask >> (d - 1)) & 1); }
    void realign(int k, MixPointLinkPair& pair, DeckVoice* const* decks, const EngineTuning& tuning);
    void startDeck(DeckVoice& v, int d, double frames, const EngineTuning& tuning);
    bool onGrid(const DeckVoice& v, double seconds) const;
    double deckSpeed(const DeckVoice& v) const;
    bool speeds(const MixPointLinkPair& p, DeckVoice* const* decks, int k, double& out, double& in) const;
    DeckVoice* deck(DeckVoice* const* decks, int d) const { return d >= 1 && d <= deckCount_ ? decks[d - 1] : nullptr; }
    int feeding(int d) const { return s.outDeckFeeding(d); }

    const int deckCount_;
    const double sampleRate_;
    float silentGain_[4] = {1, 1, 1, 1};
    float silentTarget_[4] = {1, 1, 1, 1};
    PublishedBox<MixPointLinkState> published_;
    double lastOut_[4] = {-1, -1, -1, -1};
    bool armed_ = false;
    uint32_t lastJump_[4] = {0, 0, 0, 0};
};

}  // namespace sorvane
