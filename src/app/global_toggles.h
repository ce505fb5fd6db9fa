#pragma once
// The global bar's mode switch and feature toggles: the application mode menu, the SLIDE FX
// panel button and the PC MASTER OUT and MONO SPLIT output toggles. They keep no state: each refresh reads the
// model, and each press goes through it.
#include <QToolButton>

#include "app/shell_controls.h"
#include "model/app_mode.h"

class QMenu;

namespace sorvane {

class AppModel;
class MissingFeaturesModel;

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

}  // namespace sorvane
