#include "app/shell/global_toggles.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>

#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/feature_states.h"
#include "model/features/groove_model.h"
#include "model/app/layout_state.h"
#include "model/app/missing_features_model.h"
#include "model/features/mix_point_link_model.h"
#include "model/features/vovi7_model.h"
#include "model/library/device_export_pending.h"
#include "model/app/ui_text.h"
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
    // Edit mode works in its own window.
    if (mode == AppMode::edit) WindowRequests::open(WindowRequests::editMode);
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
    ProbeRegistry::shared().contentProbe(QStringLiteral("showSlideFx"), this, [] { return QString(); });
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

// ---- Vovi7GlobalButtons ----

Vovi7GlobalButtons::Vovi7GlobalButtons(Vovi7Model& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const char* titles[5] = {"panel.mixer", "panel.rec", "automix.button", "link.button", "midi.button"};
    const char* helps[5] = {"panel.mixer.help", "panel.rec.help", "automix.button.help", "link.help", "midi.button.help"};
    for (size_t i = 0; i < 5; ++i) {
        buttons_[i] = new GlobalToggle(ui(titles[i]), this);
        buttons_[i]->setToolTip(ui(helps[i]));
        row->addWidget(buttons_[i]);
    }
    connect(buttons_[0], &QAbstractButton::clicked, this, [this] {
        model_.setMixerShown(!model_.mixerShown());
        refresh();
    });
    connect(buttons_[1], &QAbstractButton::clicked, this, [this] {
        model_.setRecPanelShown(!model_.recPanelShown());
        refresh();
    });
    // AUTOMIX and MIDI open their windows (one of each); the link button never acts.
    connect(buttons_[2], &QAbstractButton::clicked, this, [] { WindowRequests::open(WindowRequests::automix); });
    connect(buttons_[4], &QAbstractButton::clicked, this, [] { WindowRequests::open(WindowRequests::midiSettings); });
    buttons_[3]->setEnabled(false);
    // AUTOMIX is lit while automix runs.
    connect(&model_, &Vovi7Model::automixChanged, this, [this] { refresh(); });
    ProbeRegistry::shared().contentProbe(QStringLiteral("showMixer"), buttons_[0], [] { return QString(); });
    ProbeRegistry::shared().contentProbe(QStringLiteral("showRec"), buttons_[1], [] { return QString(); });
    ProbeRegistry::shared().contentProbe(QStringLiteral("midiButton"), buttons_[4], [] { return QString(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void Vovi7GlobalButtons::refresh() {
    buttons_[0]->setOn(model_.mixerShown());
    // REC only shows the panel, but stays lit in red while a recording runs.
    buttons_[1]->setTint(model_.recording() ? QColor(Qt::red) : Theme::loop());
    buttons_[1]->setOn(model_.recPanelShown() || model_.recording());
    buttons_[2]->setOn(model_.automixRunning());
}

// ---- MicGlobalButton ----

MicGlobalButton::MicGlobalButton(MissingFeaturesModel& model, QWidget* parent)
    : GlobalToggle(ui("mic.button"), parent), model_(model) {
    setToolTip(ui("mic.button.help"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        model_.setMicPanelShown(!model_.micPanelShown());
        refresh();
    });
    ProbeRegistry::shared().contentProbe(QStringLiteral("showMic"), this, [] { return QString(); });
    refresh();
}

void MicGlobalButton::refresh() {
    setTint(model_.micOn() ? QColor(Qt::red) : Theme::loop());
    setOn(model_.micPanelShown() || model_.micOn());
}

// ---- Wave4GlobalButton ----

Wave4GlobalButton::Wave4GlobalButton(AppModel& model, QWidget* parent)
    : GlobalToggle(ui("global.sampler"), parent), model_(model) {
    setToolTip(ui("global.sampler.help"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        const bool shown = !model_.wave4().samplerShown();
        model_.wave4().setSamplerShown(shown);
        model_.setSamplerShown(shown);  // the window's fit counts the panel
        refresh();
    });
    ProbeRegistry::shared().contentProbe(QStringLiteral("showSampler"), this, [] { return QString(); });
    refresh();
}

void Wave4GlobalButton::refresh() { setOn(model_.wave4().samplerShown()); }

// ---- MixPointLinkGlobalButton ----

MixPointLinkGlobalButton::MixPointLinkGlobalButton(MixPointLinkModel& model, LayoutState& layout, QWidget* parent)
    : GlobalToggle(ui("mpl.button"), parent), model_(model), layout_(layout) {
    connect(this, &QAbstractButton::clicked, this, [this] {
        model_.setShown(!model_.shown());
        refresh();
    });
    ProbeRegistry::shared().contentProbe(QStringLiteral("showMpl"), this, [] { return QString(); });
    refresh();
}

void MixPointLinkGlobalButton::refresh() {
    const bool horizontal = isHorizontal(layout_.layout());
    setOn(model_.shown() && horizontal);
    const QString help = ui(horizontal ? "mpl.button.help" : "mpl.button.horizontalOnly");
    if (toolTip() != help) setToolTip(help);
}

// ---- GrooveGlobalButton ----

GrooveGlobalButton::GrooveGlobalButton(GrooveModel& model, QWidget* parent)
    : GlobalToggle(ui("groove.button"), parent), model_(model) {
    setToolTip(ui("groove.button.help"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        model_.setShown(!model_.settings().shown);
        refresh();
    });
    refresh();
}

void GrooveGlobalButton::refresh() {
    setVisible(model_.settings().enabled);
    setOn(model_.settings().shown);
}

int GrooveGlobalButton::widthFor(const QString& title) const {
    return std::max(28, QFontMetrics(Theme::font(10, QFont::Bold)).horizontalAdvance(title) + 8);
}

QSize GrooveGlobalButton::sizeHint() const { return {widthFor(ui("groove.button")), GlobalToggle::sizeHint().height()}; }

QSize GrooveGlobalButton::minimumSizeHint() const {
    return {widthFor(ui("groove.button.short")), GlobalToggle::sizeHint().height()};
}

void GrooveGlobalButton::resizeEvent(QResizeEvent* e) {
    GlobalToggle::resizeEvent(e);
    // The full title while the bar gives it room, else the short one.
    const QString want = width() >= widthFor(ui("groove.button")) ? ui("groove.button") : ui("groove.button.short");
    if (text() != want) setText(want);
}

}  // namespace sorvane
