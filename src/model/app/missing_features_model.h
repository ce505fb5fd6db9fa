#pragma once
// The microphone channel's settings on the application side: level, EQ, effect, TALKOVER and
// feedback reducer, kept in the user defaults under "missingFeatures" and sent to the engine's
// microphone channel; and the low-latency mode a connected controller may lock, which forces the
// effect, TALKOVER, reducer and the channel itself off in the engine while it holds.
//
// The microphone switch opens and closes the chosen input device into the engine's microphone
// ring; PC MASTER OUT plays the master on the computer's built-in output while the main output
// is a controller unit, with the choice kept per unit.
//
// Main thread. The input chooser and the meters are not here yet.
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/router/controller_unit_settings.h"
#include "library/browse/library_tree_rows.h"
#include "audio/output/device_output.h"

namespace sorvane {

class Defaults;
class EnginePort;
class LiveRing;
class MicInput;
class PcMasterOutput;
struct MicControl;

class MissingFeaturesModel {
public:
    explicit MissingFeaturesModel(Defaults& defaults);

    // What the PC master output follows in the application.
    struct OutputFacts {
        std::optional<AudioDeviceInfo> output;
        bool external = false;     // the decks go to an outside mixer
        bool performance = true;   // the application is in PERFORMANCE mode
    };
    // The devices and the engine's rings; without a backend or a ring nothing opens.
    struct Devices {
        AudioBackend* backend = nullptr;
        std::shared_ptr<LiveRing> micRing, pcMasterRing;
        double sampleRate = 0;
        std::function<OutputFacts()> facts;
    };

    ~MissingFeaturesModel();
    // Sends the saved microphone settings to the engine, opens the microphone again when it was
    // on at the last save and follows the current output; `unitSettingsChanged` runs after every
    // change of the TALKOVER mode or level, which the controller unit shares.
    void attach(EnginePort* engine, std::function<void()> unitSettingsChanged, Devices devices);
    void attach(EnginePort* engine, std::function<void()> unitSettingsChanged);
    // Stops the microphone input and the PC master output (nothing is sent: the engine stops too).
    void shutdown();

    // ---- The microphone switch ----
    bool micOn() const { return micOn_; }
    void setMicOn(bool on);
    const std::string& micDeviceName() const { return micDeviceName_; }
    void setMicDeviceName(const std::string& name);
    bool micPanelShown() const { return micPanelShown_; }
    void setMicPanelShown(bool shown);
    bool micNeedsDevice() const { return micNeedsDevice_; }
    // How many microphones the channel serves (1 or 2) and the first input channel (from 1):
    // saved, and the open microphone reopened on them.
    int micCount() const { return micCount_; }
    void setMicCount(int count);
    int micChannel() const { return micChannel_; }
    void setMicChannel(int channel);
    // The input devices as the chooser lists them (the output's own unit first).
    std::vector<struct MicDeviceInfo> inputDevices() const;
    // The microphone's status line; empty when all is well.
    const QString& micMessage() const { return micMessage_; }

    // ---- PC MASTER OUT ----
    bool pcMasterOut() const { return pcMasterOut_; }
    void setPcMasterOut(bool on);
    // The main output is a unit that offers it and a built-in output exists beside it.
    bool pcMasterAvailable() const { return pcMasterAvailable_; }
    bool pcMasterPlaying() const { return pcOutput_ != nullptr; }
    const QString& pcMasterMessage() const { return pcMasterMessage_; }
    // The main output changed (or was first chosen): the unit's own choice comes back.
    void outputChanged(const std::optional<AudioDeviceInfo>& output);
    // Starts or stops the built-in output to match the output, the routing and the mode.
    void applyPcMasterOut();
    std::optional<bool> savedPcSpeaker(int unit) const;
    void savePcSpeaker(bool on, int unit);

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
    // Whether the microphone input is open.
    bool micOpen() const { return micInput_ != nullptr; }

    // ---- Recordings ----
    // The files of the recordings folder with their information texts, as last scanned.
    const std::vector<RecordingEntry>& recordings() const { return recordings_; }
    void setRecordings(std::vector<RecordingEntry> entries) { recordings_ = std::move(entries); }

    // The locked low-latency mode (2 or 3), none when no lock holds.
    std::optional<int> micLowLatencyMode() const { return micLowLatencyMode_; }
    void setMicLowLatency(bool setting, bool connected, const std::string& device);

private:
    void send(const MicControl& control);
    void save();
    void openMic();
    void closeMic(bool keepOn);
    void askForInput();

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
    Devices devices_;
    bool micOn_ = false, savedMicOn_ = false, micPanelShown_ = false, micNeedsDevice_ = false;
    std::string micDeviceName_;
    int micChannel_ = 1;
    QString micMessage_;
    std::unique_ptr<MicInput> micInput_;
    bool pcMasterOut_ = false, pcMasterAvailable_ = false;
    std::optional<int> pcMasterUnit_;
    QString pcMasterMessage_;
    std::unique_ptr<PcMasterOutput> pcOutput_;
    std::vector<RecordingEntry> recordings_;
};

}  // namespace sorvane
