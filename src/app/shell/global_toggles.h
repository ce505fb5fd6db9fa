#pragma once
// The global bar's mode switch and feature toggles: the application mode menu, the SLIDE FX
// panel button and the PC MASTER OUT and MONO SPLIT output toggles. They keep no state: each refresh reads the
// model, and each press goes through it.
#include <QToolButton>

#include <array>

#include "app/shell/shell_controls.h"
#include "model/app/app_mode.h"

class QMenu;

namespace sorvane {

class AppModel;
class GrooveModel;
class LayoutState;
class MissingFeaturesModel;
class MixPointLinkModel;
class Vovi7Model;
class Wave4State;

// The mode switch: EXPORT, PERFORMANCE, LIGHTING, EDIT; its label names the current mode.
class AppModeMenu : public QToolButton {
public:
    AppModeMenu(AppModel& model, AppModeState& modes, QWidget* parent = nullptr);
    static QString name(AppMode mode);
    // The action of every entry: no question stands in the way here (no device export runs
    // without its panels), so the mode is set at once.
    void choose(AppMode mode);
    void refresh();
    QMenu* popup() const { return menu_; }

private:
    AppModel& model_;
    AppModeState& modes_;
    QMenu* menu_;
};

// A toggle button of the global bar: lit with its tint while on.
class GlobalToggle : public TintButton {
public:
    GlobalToggle(const QString& title, QWidget* parent = nullptr);
};

// Shows and hides the SLIDE FX panel (the model keeps the choice across runs).
class SlideFxGlobalButton : public GlobalToggle {
public:
    SlideFxGlobalButton(AppModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    AppModel& model_;
};

// PC MASTER OUT: the master again on the computer's built-in output; hidden while the output
// is no unit that offers it.
class PcMasterOutToggle : public GlobalToggle {
public:
    PcMasterOutToggle(MissingFeaturesModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    MissingFeaturesModel& model_;
};

// MONO SPLIT output for the current device: hidden while the model does not offer it.
class MonoSplitToggle : public GlobalToggle {
public:
    MonoSplitToggle(AppModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    AppModel& model_;
};

// The recording-and-panels buttons: MIXER and REC show their panels (REC lit red while the
// recorder records), AUTOMIX opens the automix window (lit while automix runs), MIDI a window
// still to come, LINK is always dark.
class Vovi7GlobalButtons : public QWidget {
public:
    Vovi7GlobalButtons(Vovi7Model& model, QWidget* parent = nullptr);
    void refresh();
    GlobalToggle* button(int i) const { return buttons_[size_t(i)]; }

private:
    Vovi7Model& model_;
    std::array<GlobalToggle*, 5> buttons_{};
};

// MIC shows the microphone panel; lit red while the microphone is on, even with the panel hidden.
class MicGlobalButton : public GlobalToggle {
public:
    MicGlobalButton(MissingFeaturesModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    MissingFeaturesModel& model_;
};

// SAMPLER shows the sampler panel.
class Wave4GlobalButton : public GlobalToggle {
public:
    Wave4GlobalButton(AppModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    AppModel& model_;
};

// MIX POINT LINK shows its panel, which only the horizontal layouts have room for.
class MixPointLinkGlobalButton : public GlobalToggle {
public:
    MixPointLinkGlobalButton(MixPointLinkModel& model, LayoutState& layout, QWidget* parent = nullptr);
    void refresh();

private:
    MixPointLinkModel& model_;
    LayoutState& layout_;
};

// GROOVE shows the groove circuit's panel; hidden while the circuit is off. Its short title
// takes over when the bar is narrow.
class GrooveGlobalButton : public GlobalToggle {
public:
    GrooveGlobalButton(GrooveModel& model, QWidget* parent = nullptr);
    void refresh();
    // Wide enough for the full title; it may shrink to the short one.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int widthFor(const QString& title) const;
    GrooveModel& model_;
};

}  // namespace sorvane
