#include "app/global_toggles.h"

#include <QActionGroup>
#include <QMenu>

#include "app/probes.h"
#include "app/theme.h"
#include "model/app_model.h"
#include "model/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {
constexpr AppMode kModes[] = {AppMode::exportMode, AppMode::performance, AppMode::lighting, AppMode::edit};
}  // namespace

// ---- AppModeMenu ----

AppModeMenu::AppModeMenu(AppModel& model, AppModeState& modes, QWidget* parent)
    : QToolButton(parent), model_(model), modes_(modes) {
    setObjectName(QStringLiteral("appModeMenu"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setFont(Theme::font(11, QFont::Bold));
    setToolTip(ui("mode.help"));
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border-radius: 9px; padding: 3px 7px; }"
                                 "QToolButton::menu-indicator { image: none; width: 0; }")
                      .arg(Theme::muted().name(), Theme::panelHigh().name()));
    menu_ = new QMenu(this);
    auto* group = new QActionGroup(menu_);
    for (AppMode m : kModes) {
        QAction* a = menu_->addAction(name(m));
        a->setCheckable(true);
        a->setData(int(m));
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, m] { choose(m); });
    }
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : menu_->actions()) a->setChecked(a->data().toInt() == int(modes_.mode()));
    });
    setMenu(menu_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ProbeRegistry::shared().contentProbe(QStringLiteral("appModeMenu"), this, [this] { return text(); });
    refresh();
}

QString AppModeMenu::name(AppMode mode) {
    switch (mode) {
    case AppMode::exportMode: return ui("mode.export");
    case AppMode::performance: return ui("mode.performance");
    case AppMode::lighting: return ui("mode.lighting");
    case AppMode::edit: return ui("mode.edit");
    }
    return {};
}

void AppModeMenu::choose(AppMode mode) {
    modes_.setMode(mode);
    refresh();
}

void AppModeMenu::refresh() {
    const QString now = name(modes_.mode());
    if (text() != now) setText(now);
}

// ---- GlobalToggle ----

GlobalToggle::GlobalToggle(const QString& title, QWidget* parent) : TintButton(title, Theme::loop(), parent) {
    setPointSize(10);
    setMinimumBox(QSize(28, 20));
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
}

// ---- SlideFxGlobalButton ----

SlideFxGlobalButton::SlideFxGlobalButton(AppModel& model, QWidget* parent)
    : GlobalToggle(ui("slideFx.button"), parent), model_(model) {
    setObjectName(QStringLiteral("slideFxButton"));
    setToolTip(ui("slideFx.button.help"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        model_.setSlideFxShown(!model_.slideFxShown());
        refresh();
    });
    refresh();
}

void SlideFxGlobalButton::refresh() { setOn(model_.slideFxShown()); }

// ---- PcMasterOutToggle ----

PcMasterOutToggle::PcMasterOutToggle(MissingFeaturesModel& model, QWidget* parent)
    : GlobalToggle(ui("pcMaster.button"), parent), model_(model) {
    setObjectName(QStringLiteral("pcMasterOutToggle"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        model_.setPcMasterOut(!model_.pcMasterOut());
        refresh();
    });
    refresh();
}

void PcMasterOutToggle::refresh() {
    setVisible(model_.pcMasterAvailable());
    setOn(model_.pcMasterOut());
    // A problem of the built-in output takes the place of the help.
    const QString help = !model_.pcMasterMessage().isEmpty() ? model_.pcMasterMessage()
                         : ui(model_.pcMasterOut() ? "pcMaster.help.on" : "pcMaster.help.off");
    if (toolTip() != help) setToolTip(help);
}

// ---- MonoSplitToggle ----

MonoSplitToggle::MonoSplitToggle(AppModel& model, QWidget* parent)
    : GlobalToggle(ui("monoSplit.button"), parent), model_(model) {
    setObjectName(QStringLiteral("monoSplitToggle"));
    // Pressing asks for the opposite of what is drawn.
    connect(this, &QAbstractButton::clicked, this, [this] {
        model_.setMonoSplit(!isOn());
        refresh();
    });
    ProbeRegistry::shared().contentProbe(QStringLiteral("monoSplit"), this, [] { return ui("monoSplit.button"); });
    refresh();
}

void MonoSplitToggle::refresh() {
    const int status = model_.monoSplitStatus();
    setVisible(status != 2);
    setOn(status == 0);
    setToolTip(ui(status == 0 ? "monoSplit.help.on" : "monoSplit.help.off"));
}

}  // namespace sorvane
