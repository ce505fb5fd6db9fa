#include "app/fx_views/effect_panel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/deck_views/deck_readouts.h"
#include "app/fx_views/color_fx_controls.h"
#include "app/fx_views/fx_widgets.h"
#include "app/fx_views/merge_fx_views.h"
#include "app/mixer_views/controls.h"
#include "app/shell/probes.h"
#include "audio/deck/deck_settings.h"
#include "audio/engine/engine_command.h"
#include "audio/fx/color_routing.h"
#include "audio/fx/smart_cfx.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/features/effects_parity.h"

namespace sorvane {

namespace {

QHBoxLayout* panelRow(QWidget* w, int spacing) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// The release lengths the panel offers: 1/16 ... 32 beats, the same 0 ... 10 the engine and the
// release lever take.
constexpr int kPanelReleaseBeatTop = 10;

QString fxTargetTitle(int t) {
    if (t == FxTargets::master) return QStringLiteral("M");
    if (t == FxTargets::sampler) return QStringLiteral("S");
    return QString::number(t);
}

QString beatEffectText(BeatEffect e) { return QString::fromLatin1(beatEffectName(e)); }

void fillBeatEffectMenu(QMenu& menu, BeatEffect current, std::function<void(BeatEffect)> pick) {
    for (BeatEffect e : beatFxList()) {
        QAction* a = menu.addAction(beatEffectText(e));
        a->setCheckable(true);
        a->setChecked(e == current);
        QObject::connect(a, &QAction::triggered, &menu, [pick, e] { pick(e); });
    }
}

QLabel* beatValueLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFont(Theme::font(11, QFont::DemiBold));
    l->setMinimumWidth(42);
    l->setAlignment(Qt::AlignCenter);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Theme::text());
    l->setPalette(pal);
    return l;
}

}  // namespace

// ---- A slot of a unit in multi mode ----

BeatFxSlotView::BeatFxSlotView(AppModel& model, int unit, int slot, QWidget* parent)
    : QWidget(parent), model_(model), unit_(unit), slot_(slot) {
    auto* l = panelRow(this, 4);
    l->addWidget(fxCaption(QString::number(slot), 10, Theme::muted(), this));
    on_ = new DeckToggle(ui("fx.on"), Theme::loop(), [this] { send(FxControl::setOn(!st_.on)); }, this);
    l->addWidget(on_);
    effect_ = new FxMenuButton(this);
    effect_->setFrameWidth(80);
    effect_->setToolTip(ui("fx.select.help"));
    effect_->fill = [this](QMenu& m) { fillBeatEffectMenu(m, st_.effect, [this](BeatEffect e) { send(FxControl::select(int(e))); }); };
    l->addWidget(effect_);
    down_ = new SmallButton(QStringLiteral("<"), true, this);
    down_->setToolTip(ui("fx.beatDown"));
    down_->action = [this] { send(FxControl::beat(st_.beatIndex - 1)); };
    beat_ = beatValueLabel(this);
    up_ = new SmallButton(QStringLiteral(">"), true, this);
    up_->setToolTip(ui("fx.beatUp"));
    up_->action = [this] { send(FxControl::beat(st_.beatIndex + 1)); };
    l->addWidget(down_);
    l->addWidget(beat_);
    l->addWidget(up_);
    Knob::Options o;
    o.tint = Theme::loop();
    o.size = 18;
    knob_ = new Knob(o, this);
    knob_->setToolTip(ui("fx.levelDepth"));
    knob_->onChange = [this](float x) { send(FxControl::depth(x)); };
    l->addWidget(knob_);
}

void BeatFxSlotView::send(const FxControl& c) { model_.engine().send(EngineCommand::fxSlot(unit_, slot_, c)); }

void BeatFxSlotView::setState(const FxSlotState& s) {
    st_ = s;
    on_->setOn(s.on);
    effect_->setLabel(beatEffectText(s.effect));
    beat_->setText(QString::fromStdString(FxBeats::label(s.beatIndex, s.effect)));
    const bool beats = FxBeats::hasBeats(s.effect);
    for (QWidget* w : {static_cast<QWidget*>(down_), static_cast<QWidget*>(beat_), static_cast<QWidget*>(up_)})
        keepPlaceHidden(*w, !beats);
    if (!knob_->dragStart()) knob_->setValue(s.depth);
}

// ---- A beat effect unit ----

BeatFxUnitView::BeatFxUnitView(AppModel& model, int unit, QWidget* parent) : QWidget(parent), model_(model), unit_(unit) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    auto* rowBox = new QWidget(this);
    auto* l = panelRow(rowBox, 4);
    col->addWidget(rowBox);

    l->addWidget(fxCaption(QStringLiteral("FX") + QString::number(unit), 11, Theme::muted(), rowBox));
    targetButtons_ = new QWidget(rowBox);
    auto* t = panelRow(targetButtons_, 2);
    const int targets[4] = {1, 2, FxTargets::master, FxTargets::sampler};
    for (size_t i = 0; i < 4; ++i) {
        const int target = targets[i];
        auto* b = new SmallButton(fxTargetTitle(target), true, targetButtons_);
        b->action = [this, target] { send(FxControl::target(target)); };
        t->addWidget(b);
        targets_[i] = b;
    }
    l->addWidget(targetButtons_);
    targetMenu_ = new FxMenuButton(rowBox);
    targetMenu_->setFrameWidth(18);
    targetMenu_->setToolTip(ui("fx.target.help"));
    targetMenu_->fill = [this](QMenu& m) {
        auto add = [&](const QString& title, int target) {
            QAction* a = m.addAction(title);
            a->setCheckable(true);
            a->setChecked(st_.target == target);
            QObject::connect(a, &QAction::triggered, &m, [this, target] { send(FxControl::target(target)); });
        };
        for (int d = 1; d <= 4; ++d) add(ui("fx.target.deck", {int64_t(d)}), d);
        add(ui("fx.target.master"), FxTargets::master);
        add(ui("fx.target.sampler"), FxTargets::sampler);
    };
    l->addWidget(targetMenu_);

    multi_ = new SmallButton(ui("fx.multi"), true, rowBox);
    multi_->setToolTip(ui("fx.multi.help"));
    multi_->action = [this] { model_.engine().send(EngineCommand::fxMode(unit_, !st_.multi)); };
    l->addWidget(multi_);
    effect_ = new FxMenuButton(rowBox);
    effect_->setFrameWidth(80);
    effect_->setToolTip(ui("fx.select.help"));
    effect_->fill = [this](QMenu& m) { fillBeatEffectMenu(m, st_.effect, [this](BeatEffect e) { send(FxControl::select(int(e))); }); };
    l->addWidget(effect_);
    down_ = new SmallButton(QStringLiteral("<"), true, rowBox);
    down_->setToolTip(ui("fx.beatDown"));
    down_->action = [this] { send(FxControl::beat(st_.beatIndex - 1)); };
    beat_ = beatValueLabel(rowBox);
    up_ = new SmallButton(QStringLiteral(">"), true, rowBox);
    up_->setToolTip(ui("fx.beatUp"));
    up_->action = [this] { send(FxControl::beat(st_.beatIndex + 1)); };
    l->addWidget(down_);
    l->addWidget(beat_);
    l->addWidget(up_);
    Knob::Options o;
    o.label = ui("fx.levelDepth");
    o.tint = Theme::loop();
    o.size = 20;
    knob_ = new Knob(o, rowBox);
    knob_->onChange = [this](float x) { send(FxControl::depth(x)); };
    l->addWidget(knob_);
    on_ = new DeckToggle(ui("fx.on"), Theme::loop(), [this] { send(FxControl::setOn(!st_.on)); }, rowBox);
    l->addWidget(on_);

    auto* tempo = new QWidget(rowBox);
    auto* tc = new QVBoxLayout(tempo);
    tc->setContentsMargins(0, 0, 0, 0);
    tc->setSpacing(0);
    auto_ = new SmallButton(ui("fx.auto"), true, tempo);
    auto_->setToolTip(ui("fx.auto.help"));
    auto_->action = [this] { send(FxControl::tapBPM(0)); };
    bpm_ = fxCaption(QString(), 9, Theme::muted(), tempo);
    bpm_->setAlignment(Qt::AlignCenter);
    bpm_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    tc->addWidget(auto_, 0, Qt::AlignHCenter);
    tc->addWidget(bpm_, 0, Qt::AlignHCenter);
    l->addWidget(tempo);
    l->addStretch(1);

    release_ = new FxMenuButton(rowBox);
    release_->setToolTip(ui("fx.release.menu.help"));
    release_->fill = [this](QMenu& m) {
        for (int r = 0; r < 3; ++r) {
            QAction* a = m.addAction(QString::fromLatin1(releaseEffectName(ReleaseEffect(r))));
            a->setCheckable(true);
            a->setChecked(int(st_.release) == r);
            QObject::connect(a, &QAction::triggered, &m, [this, r] { send(FxControl::release(r)); });
        }
        m.addSeparator();
        for (int i = 0; i <= kPanelReleaseBeatTop; ++i) {
            QAction* a = m.addAction(QString::fromStdString(FxBeats::label(i)));
            a->setCheckable(true);
            a->setChecked(st_.releaseBeatIndex == i);
            QObject::connect(a, &QAction::triggered, &m, [this, i] { send(FxControl::releaseBeat(i)); });
        }
    };
    l->addWidget(release_);
    hold_ = new HoldButton(ui("fx.release"), Theme::cue(), true, rowBox);
    hold_->setToolTip(ui("fx.release.help"));
    hold_->onChange = [this](bool down) { send(FxControl::releaseHold(down)); };
    l->addWidget(hold_);

    slots_ = new QWidget(this);
    auto* s = panelRow(slots_, 10);
    s->setContentsMargins(26, 0, 0, 0);
    slot2_ = new BeatFxSlotView(model, unit, 2, slots_);
    slot3_ = new BeatFxSlotView(model, unit, 3, slots_);
    s->addWidget(slot2_);
    s->addWidget(slot3_);
    s->addStretch(1);
    col->addWidget(slots_);
}

SmallButton* BeatFxUnitView::targetButton(int target) const {
    switch (target) {
    case 1: return targets_[0];
    case 2: return targets_[1];
    case FxTargets::master: return targets_[2];
    case FxTargets::sampler: return targets_[3];
    default: return nullptr;
    }
}

void BeatFxUnitView::send(const FxControl& c) { model_.engine().send(EngineCommand::fx(unit_, c)); }

void BeatFxUnitView::setState(const FxState& st, int shownDecks) {
    st_ = st;
    const bool menu = shownDecks >= 3;
    targetButtons_->setVisible(!menu);
    targetMenu_->setVisible(menu);
    const int targets[4] = {1, 2, FxTargets::master, FxTargets::sampler};
    for (size_t i = 0; i < 4; ++i) targets_[i]->setActive(st.target == targets[i]);
    targets_[3]->setVisible(st.target == FxTargets::sampler);
    targetMenu_->setLabel(fxTargetTitle(st.target));
    multi_->setActive(st.multi);
    effect_->setLabel(beatEffectText(st.effect));
    beat_->setText(QString::fromStdString(FxBeats::label(st.beatIndex, st.effect)));
    const bool beats = FxBeats::hasBeats(st.effect);
    for (QWidget* w : {static_cast<QWidget*>(down_), static_cast<QWidget*>(beat_), static_cast<QWidget*>(up_)})
        keepPlaceHidden(*w, !beats);
    if (!knob_->dragStart()) knob_->setValue(st.depth);
    on_->setOn(st.on);
    auto_->setActive(st.tapBPM == 0);
    bpm_->setText(st.bpm > 0 ? QString::number(st.bpm, 'f', 1) : QStringLiteral("\u2014"));
    release_->setLabel(QString::fromLatin1(releaseEffectName(st.release)) + QStringLiteral("  ") +
                       QString::fromStdString(FxBeats::label(st.releaseBeatIndex)));
    hold_->setActive(st.releaseHeld);
    slots_->setVisible(st.multi);
    slot2_->setState(st.slot2);
    slot3_->setState(st.slot3);
}

// ---- SOUND COLOR FX strip ----

ColorStrip::ColorStrip(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* l = panelRow(this, 8);
    l->addWidget(fxCaption(ui("fx.cfx"), 11, Theme::muted(), this));
    smart_ = new SmallButton(ui("fx.smart"), false, this);
    smart_->setToolTip(ui("fx.smart.help"));
    smart_->action = [this] { model_.engine().send(EngineCommand::smartCFX(!model_.fxFeed().smartCFX().on)); };
    l->addWidget(smart_);
    preset_ = new FxMenuButton(this);
    preset_->setToolTip(ui("fx.smart.preset.help"));
    preset_->fill = [this](QMenu& m) {
        for (int n = 0; n < kSmartCFXPresetCount; ++n) {
            QAction* a = m.addAction(QString::fromLatin1(SmartCFX::name(SmartCFXPreset(n))));
            a->setCheckable(true);
            a->setChecked(model_.fxFeed().smartCFX().preset == n);
            QObject::connect(a, &QAction::triggered, &m, [this, n] { model_.engine().send(EngineCommand::smartCFXPreset(n)); });
        }
    };
    l->addWidget(preset_);
    l->addWidget(fxDivider(true, 16, this));
    controls_ = new ColorFxControls(model, model.layout().shownDecks(), this);
    dim_ = new QGraphicsOpacityEffect(controls_);
    dim_->setOpacity(1.0);
    controls_->setGraphicsEffect(dim_);
    l->addWidget(controls_);
    l->addStretch(1);
    for (int n = 1; n <= 2; ++n) {
        auto* b = new BeatFxParamButton(model.fxParity(), n, this);
        l->addWidget(b);
        params_[size_t(n - 1)] = b;
    }
}

double ColorStrip::controlsOpacity() const { return dim_->opacity(); }

void ColorStrip::refresh() {
    const auto& smart = model_.fxFeed().smartCFX();
    smart_->setActive(smart.on);
    preset_->setLabel(QString::fromLatin1(SmartCFX::name(SmartCFX::fromRaw(smart.preset).value_or(SmartCFXPreset(0)))));
    dim_->setOpacity(smart.on ? 0.35 : 1.0);
    controls_->refresh();
    for (int n = 1; n <= 2; ++n) {
        const FxState& st = model_.fxFeed().fx()[size_t(n - 1)];
        auto* b = params_[size_t(n - 1)];
        b->setVisible(!st.multi);
        b->setState(st);
    }
}

// ---- The panel ----

int EffectPanel::shape(AppModel& model) {
    const auto& fx = model.fxFeed().fx();
    return int(FxPanelLayoutKeep::saved(model.fxParity().defaults())) * 8 + (fx[0].multi ? 1 : 0) + (fx[1].multi ? 2 : 0) +
           (model.fxParity().mergeEnabled() ? 4 : 0);
}

EffectPanel::EffectPanel(AppModel& model, QWidget* parent) : PanelWidget(parent), model_(model) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 5, 8, 5);
    col->setSpacing(4);
    const FxPanelLayout layout = FxPanelLayoutKeep::saved(model.fxParity().defaults());
    if (FxPanelLayoutKeep::showsBeatFX(layout)) {
        auto* top = new QWidget(this);
        auto* l = panelRow(top, 8);
        l->setAlignment(Qt::AlignTop);
        units_[0] = new BeatFxUnitView(model, 1, top);
        units_[1] = new BeatFxUnitView(model, 2, top);
        l->addWidget(units_[0], 1, Qt::AlignTop);
        l->addWidget(fxDivider(true, 34, top), 0, Qt::AlignTop);
        l->addWidget(units_[1], 1, Qt::AlignTop);
        col->addWidget(top);
    }
    if (layout == FxPanelLayout::both) col->addWidget(fxDivider(false, 0, this));
    if (FxPanelLayoutKeep::showsSoundColorFX(layout)) {
        strip_ = new ColorStrip(model, this);
        col->addWidget(strip_);
    }
    merge_ = new MergeFxRows(model.fxParity(), this);
    col->addWidget(merge_);
    ProbeRegistry::shared().layoutProbe(QStringLiteral("fx"), this);
    connect(&model.fxFeed(), &FxFeed::fxChanged, this, [this] { refresh(); });
    connect(&model.fxFeed(), &FxFeed::smartCFXChanged, this, [this] { refresh(); });
    connect(&model.fxParity(), &EffectsParityModel::changed, this, [this] { refresh(); });
    connect(&model.layout(), &LayoutState::changed, this, [this] { refresh(); });
    refresh();
}

void EffectPanel::refresh() {
    const int decks = int(model_.layout().shownDecks().size());
    for (int n = 1; n <= 2; ++n)
        if (auto* u = units_[size_t(n - 1)]) u->setState(model_.fxFeed().fx()[size_t(n - 1)], decks);
    if (strip_) strip_->refresh();
    merge_->refresh();
}

}  // namespace sorvane
