#pragma once
// The recording, automix, MIDI-learn and key-mapping model. So far: the automix list, its
// settings and the running automix (the refresh tick drives it; deck loading tells it of the DJ's
// loads), the track-load undo the refresh tick feeds, the panel switches the shell shows, and
// whether the recorder records; the recorder and its panels join it later.
#include <QObject>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "control/desks/app_command_desk.h"
#include "control/loading/automix.h"

namespace sorvane {

class AppModel;
class Defaults;

class Vovi7Model : public QObject {
    Q_OBJECT
public:
    explicit Vovi7Model(Defaults& defaults, QObject* parent = nullptr);

    // The application whose decks, tracks and library the automix uses; set once by it.
    void attach(AppModel* app) { app_ = app; }

    // ---- Automix (main thread) ----
    // The engine of the last start; replaced at every start, kept (and ticked) after it ends.
    std::shared_ptr<Automix> automix;
    bool automixOwnLoad = false;  // true while the automix itself loads a deck
    // Published by the refresh step: an engine exists and is not idle.
    bool automixRunning() const { return automixRunning_; }
    // The index in the queue of the track on air.
    std::optional<int> automixPlaying() const { return automixPlaying_; }
    bool automixMixing() const { return automixMixing_; }
    // The list as the user built it; every change is stored under "automixList".
    const std::vector<std::filesystem::path>& automixList() const { return automixList_; }
    void setAutomixList(std::vector<std::filesystem::path> list);
    // What the running automix plays: the list's existing files when it started. Edits of the
    // list never change it, so the automix never loads another track than it planned.
    const std::vector<std::filesystem::path>& automixQueue() const { return automixQueue_; }
    const AutomixSettings& automixSettings() const { return automixSettings_; }
    // Stores the settings and hands them to a running engine.
    void setAutomixSettings(const AutomixSettings& settings);
    AutomixSettings loadAutomixSettings() const;

    void startAutomix(std::optional<int> fromRow = std::nullopt);
    // Stops a running automix, else starts one over the whole list.
    void toggleAutomix();
    void automixRowDoubleClicked(int row);
    void addToAutomix(const std::vector<std::filesystem::path>& files);
    // Lists the audio files of the places (folders walked) in the background, adds them to the
    // library, then to the list.
    void dropOnAutomix(const std::vector<std::filesystem::path>& places);
    void clearAutomix();
    void saveAutomixAsPlaylist();
    // The phrases and mood of the track on a deck, for the automix's plans.
    std::optional<AutomixTrackStructure> automixStructure(int deck);
    // Step of the refresh tick.
    void automixStep();
    // The latest change of a deck's track, as the refresh tick observes the decks.
    TrackLoadUndo loadUndo;

    bool mixerShown() const { return mixerShown_; }
    void setMixerShown(bool shown);  // stored under "mixerPanelShown"
    bool recPanelShown() const { return recPanelShown_; }
    void setRecPanelShown(bool shown);  // stored under "recPanelShown"
    // True while the recorder records (no recorder runs yet).
    bool recording() const { return recording_; }

signals:
    void changed();
    // The automix list, settings, running flag or playing entry changed.
    void automixChanged();

private:
    void readAutomix();
    void storeAutomixList();
    void saveAutomixSettings();

    Defaults& defaults_;
    AppModel* app_ = nullptr;
    std::vector<std::filesystem::path> automixList_;
    std::vector<std::filesystem::path> automixQueue_;
    AutomixSettings automixSettings_;
    bool automixRunning_ = false;
    std::optional<int> automixPlaying_;
    bool automixMixing_ = false;
    std::map<std::filesystem::path, std::optional<int>> automixMoods_;
    bool mixerShown_ = true;
    bool recPanelShown_ = false;
    bool recording_ = false;
};

}  // namespace sorvane
