#pragma once
// Automix: plays a list of tracks unattended on decks 1 and 2. It owns no audio; it sends engine
// commands and reads deck snapshots back. Loads are asked of the application through the loader,
// whose completion may come from any thread. Everything else runs on the main thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "control/desks/desk_engine.h"

namespace sorvane {

enum class AutomixCrossfadeTiming { manualStartOff = 1, onLoad = 2, onStart = 3 };

inline constexpr std::array<AutomixCrossfadeTiming, 3> kAutomixTimings = {
    AutomixCrossfadeTiming::manualStartOff, AutomixCrossfadeTiming::onLoad, AutomixCrossfadeTiming::onStart};

// A stored number: 1 and 3 name their cases, anything else is the default.
AutomixCrossfadeTiming automixTimingFromSetting(int64_t value);

// The automix options of the outside DJ software's settings file.
struct CratelineAutomixSettings {
    static constexpr std::array<const char*, 4> keys = {"kAutoMixCrossfadeRate", "kAutoMixCrossfadeTiming",
                                                        "kAutoMixRemovePlayedTrack", "kAutoMixDoubleClickLoadabled"};
    struct Values {
        double crossfadeRate = 1.0;
        AutomixCrossfadeTiming crossfadeTiming = AutomixCrossfadeTiming::onLoad;
        bool removePlayedTrack = false;
        bool doubleClickLoad = false;
        bool operator==(const Values&) const = default;
    };
    static Values values(std::string_view text);
    // A file that cannot be read gives the defaults.
    static Values read(const std::filesystem::path& file);
    // The outside software's own file, read once per run.
    static const Values& dj();
};

struct AutomixSettings {
    bool repeatPlayback = true;
    bool randomPlayback = false;
    double mixSeconds = 30.0;
    double crossfadeRate = 1.0;
    AutomixCrossfadeTiming crossfadeTiming = AutomixCrossfadeTiming::onLoad;
    bool removePlayedTrack = false;
    bool doubleClickLoad = false;  // read by the automix list, not by the automix

    void applyCrateline(const CratelineAutomixSettings::Values& v);
    bool operator==(const AutomixSettings&) const = default;
};

struct AutomixTrackStructure {
    std::optional<int> mood;
    std::optional<double> firstPhrase;
    std::optional<double> lastPhrase;
    bool operator==(const AutomixTrackStructure&) const = default;
};

class Automix : public std::enable_shared_from_this<Automix> {
public:
    enum class State { idle, starting, playing, mixing, finishing };
    // Called once the load has finished: true when the deck holds the track, false when it failed.
    using Completion = std::function<void(bool loaded)>;
    using Loader = std::function<void(int index, int deck, Completion completion)>;

    // Consecutive failed loads after which the run ends: every entry had its chance.
    static constexpr int kMinFailureBound = 4;

    // Make it shared: completions hold it weakly.
    static std::shared_ptr<Automix> make(DeskEngine engine, AutomixSettings settings, Loader loader);

    // ---- Main thread ----
    void start(int count, std::optional<int> from = std::nullopt);
    void stop();
    void tick();
    // A load the automix did not start itself completed on `deck`.
    void djLoaded(int deck);

    AutomixSettings settings;
    std::function<std::optional<AutomixTrackStructure>(int deck)> structure;
    std::function<void(int index)> onRemovePlayed;
    // Told the list index of each entry whose load failed and was skipped.
    std::function<void(int index)> onLoadFailed;

    State state() const { return state_; }
    bool running() const { return state_ != State::idle; }
    bool gliding() const { return glide_.has_value(); }
    bool crossfaderEnabled() const { return state_ == State::mixing && plannedLength_ && *plannedLength_ > 0; }
    int count() const { return count_; }
    int onAir() const { return onAir_; }
    std::optional<int> playingIndex() const { return playingIndex_; }
    std::optional<int> nextIndex() const { return nextIndex_; }
    std::optional<double> plannedStart() const { return plannedStart_; }
    std::optional<double> plannedLength() const { return plannedLength_; }
    int transitionsDone() const { return transitionsDone_; }
    int removedPlayed() const { return removedPlayed_; }
    int skippedLoads() const { return skippedLoads_; }
    bool lastStartWasManual() const { return lastStartWasManual_; }
    const std::vector<int>& order() const { return order_; }
    int orderPos() const { return orderPos_; }

    // ---- Pure rules ----
    static std::vector<int> startOrder(int count, std::optional<int> from, bool random, std::mt19937_64& rng);
    static std::vector<int> randomTable(int count, std::optional<int> first, std::optional<int> avoid, std::mt19937_64& rng);
    static bool bpmsNearEnough(double a, double b);
    static bool syncPolicy(double crossfadeSeconds, double incomingPlainBPM, double outgoingBPM);
    static double crossfadeSeconds(const std::optional<AutomixTrackStructure>& outgoing, double outBPM,
                                   const std::optional<AutomixTrackStructure>& incoming, double inBPM,
                                   double outroSeconds, double rate);
    static double mixOutStart(double duration, std::optional<double> lastPhrase, double beforeEnd);
    static double incomingStart(std::optional<double> firstPhrase, double cue);
    static double tempoGlideSeconds(double rate, double bpm);

private:
    Automix(DeskEngine engine, AutomixSettings s, Loader loader);

    int other() const { return onAir_ == 1 ? 2 : 1; }
    std::optional<int> takeNext();
    void request(int index, int deck);
    bool isReady(int deck);
    void cueIncoming(int deck);
    void loadNext();
    void removePlayed();
    void planOrBegin(const DeckSnapshot& air);
    void ramp(const DeckSnapshot& air);
    void startGlide(int deck, const DeckSnapshot& snap);
    void glideStep();
    void handleFailures();
    void send(const EngineCommand& c) {
        if (engine_.send) engine_.send(c);
    }
    DeckSnapshot snap(int deck) const { return engine_.snapshot ? engine_.snapshot(deck) : DeckSnapshot(); }

    State state_ = State::idle;
    int count_ = 0;
    int onAir_ = 1;
    std::optional<int> playingIndex_, nextIndex_;
    std::optional<double> plannedStart_, plannedLength_;
    int transitionsDone_ = 0;
    int removedPlayed_ = 0;
    int skippedLoads_ = 0;
    int failuresInRow_ = 0;
    bool lastStartWasManual_ = false;
    DeskEngine engine_;
    Loader loader_;
    std::vector<int> order_;
    int orderPos_ = 0;
    std::mutex readyLock_;
    std::array<bool, 3> ready_{}, requested_{}, failed_{};  // by deck (1, 2); guarded by readyLock_
    std::array<int64_t, 3> requestSerial_{};  // guarded by readyLock_: a stale completion does nothing
    std::array<int, 3> readyTicks_{};
    std::array<std::optional<int>, 3> requestedIndex_{};
    double rampStart_ = 0;
    double rampSeconds_ = 0;
    bool stopAfterTransition_ = false;
    struct Cued {
        int deck;
        bool phrase;
    };
    std::optional<Cued> cuedAt_;
    struct Glide {
        int deck;
        float from;
        double start;
        double seconds;
    };
    std::optional<Glide> glide_;
    bool djStandby_ = false;
    bool fadeOnLoaded_ = false;
    std::optional<int> finishedIndex_;
    std::optional<int> pendingCue_;
    std::mt19937_64 rng_{std::random_device{}()};
};

}  // namespace sorvane
