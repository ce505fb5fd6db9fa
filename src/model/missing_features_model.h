#pragma once
// The microphone channel's settings on the application side: level, EQ, effect, TALKOVER and
// feedback reducer, kept in the user defaults under "missingFeatures" and sent to the engine's
// microphone channel; and the low-latency mode a connected controller may lock, which forces the
// effect, TALKOVER, reducer and the channel itself off in the engine while it holds.
//
// Main thread. Opening the input device, the PC master output and the recordings are not here.
#include <functional>
#include <optional>
#include <string>

#include "control/controller_unit_settings.h"

namespace sorvane {

class Defaults;
class EnginePort;
struct MicControl;

class MissingFeaturesModel {
public:
    explicit MissingFeaturesModel(Defaults& defaults);

    // Sends the saved microphone settings to the engine; `unitSettingsChanged` runs after every
    // change of the TALKOVER mode or level, which the controller unit shares.
    void attach(EnginePort* engine, std::function<void()> unitSettingsChanged);

    bool micFxOn() const { return micFxOn_; }
    void setMicFxOn(bool on);  // not saved: the effect comes back off after a restart
    float micFxLevel() const { return micFxLevel_; }
    bool talkover() const { return talkover_; }
    void setTalkover(bool on);
    bool feedbackReducer() const { return feedbackReducer_; }
    FeedbackReducerType feedbackType() const { return feedbackType_; }
    TalkoverMode talkoverMode() const { return talkoverMode_; }
    void setTalkoverMode(TalkoverMode mode);
    double talkoverLevelDB() const { return talkoverLevelDB_; }
    void setTalkoverLevelDB(double dB);
    Talkover talkoverPair() const { return {talkoverMode_, talkoverLevelDB_}; }
    // Whether the microphone input is open (it never is until the input chooser exists).
    bool micOpen() const { return false; }

    // The locked low-latency mode (2 or 3), none when no lock holds.
    std::optional<int> micLowLatencyMode() const { return micLowLatencyMode_; }
    void setMicLowLatency(bool setting, bool connected, const std::string& device);

private:
    void send(const MicControl& control);
    void save();

    Defaults& defaults_;
    EnginePort* engine_ = nullptr;
    std::function<void()> unitSettingsChanged_;
    float micLevel_ = 1, micLevel2_ = 1, micLow_ = 0.5f, micHigh_ = 0.5f, micMid_ = 0.5f;
    int micCount_ = 1, micFx_ = 0;
    bool micFxOn_ = false;
    float micFxLevel_ = 0.5f;
    bool talkover_ = false, feedbackReducer_ = false;
    FeedbackReducerType feedbackType_ = FeedbackReducerType::light;
    TalkoverMode talkoverMode_ = TalkoverMode::advanced;
    double talkoverLevelDB_ = -18;
    std::optional<int> micLowLatencyMode_;
    bool lowLatencySavedFxOn_ = false;
};

}  // namespace sorvane
