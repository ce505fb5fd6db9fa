#pragma once
// The recording, automix, MIDI-learn and key-mapping model. So far: the automix and whether a
// load is the automix's own (deck loading and the refresh tick reach them), the track-load undo
// the refresh tick feeds, the panel switches the shell shows, and whether the recorder records;
// the recorder and its panels join it later.
#include <QObject>

#include <memory>

#include "control/desks/app_command_desk.h"
#include "control/loading/automix.h"

namespace sorvane {

class Defaults;

class Vovi7Model : public QObject {
    Q_OBJECT
public:
    explicit Vovi7Model(Defaults& defaults, QObject* parent = nullptr);

    std::shared_ptr<Automix> automix;
    bool automixOwnLoad = false;  // true while the automix itself loads a deck
    bool automixRunning() const { return automix && automix->running(); }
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

private:
    Defaults& defaults_;
    bool mixerShown_ = true;
    bool recPanelShown_ = false;
    bool recording_ = false;
};

}  // namespace sorvane
