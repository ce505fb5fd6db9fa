#include "app/fx_views/color_fx_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include "app/deck_views/deck_readouts.h"
#include "app/fx_views/fx_widgets.h"
#include "app/mixer_views/controls.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/features/effects_parity.h"

namespace sorvane {

QString colorEffectTitle(int raw) {
    return QString::fromLatin1(colorEffectName(colorEffectFromRaw(raw).value_or(ColorEffect::filter)));
}

namespace {

QHBoxLayout* cfxRow(QWidget* w, int spacing) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    l->setAlignment(Qt::AlignVCenter);
    return l;
}

// Every colour effect, titled by its name; choosing one calls `pick`.
void fillColorEffectMenu(QMenu& menu, std::optional<ColorEffect> current, std::function<void(ColorEffect)> pick) {
    for (int raw = 0; raw < kColorEffectCount; ++raw) {
        QAction* a = menu.addAction(colorEffectTitle(raw));
        a->setCheckable(true);
        a->setChecked(current && int(*current) == raw);
        QObject::connect(a, &QAction::triggered, &menu, [pick, raw] { pick(ColorEffect(raw)); });
    }
}

}  // namespace

ColorFxControls::ColorFxControls(AppModel& model, std::vector<int> decks, QWidget* parent)
    : QWidget(parent), model_(model), parity_(model.fxParity()), decks_(std::move(decks)) {
    auto* l = cfxRow(this, 8);
    multi_ = new SmallButton(ui("fx.multi"), true, this);
    multi_->setToolTip(ui("fx.cfx.multi.help"));
    multi_->action = [this] { parity_.colorMode(!parity_.color().multi); };
    l->addWidget(multi_);
    ProbeRegistry::shared().contentProbe(QStringLiteral("cfxMulti"), multi_, [] { return ui("fx.multi"); });

    groups_ = new QWidget(this);
    cfxRow(groups_, 8);
    l->addWidget(groups_);

    single_ = new QWidget(this);
    auto* s = cfxRow(single_, 8);
    auto* pair = new QWidget(single_);
    auto* p = cfxRow(pair, 2);
    default_ = new SmallButton(ui("fx.cfx.default"), true, pair);
    default_->setToolTip(ui("fx.cfx.default.help"));
    default_->action = [this] { parity_.setSingleMode(ColorFxSingleSetting::Mode::defaultMode); };
    user_ = new SmallButton(ui("fx.cfx.user"), true, pair);
    user_->setToolTip(ui("fx.cfx.user.help"));
    user_->action = [this] { parity_.setSingleMode(ColorFxSingleSetting::Mode::user); };
    p->addWidget(default_);
    p->addWidget(user_);
    s->addWidget(pair);
    singleOn_ = new DeckToggle(ui("fx.on"), Theme::loop(), [this] { parity_.colorOn(0, !parity_.color().singleOn); }, single_);
    singleOn_->setToolTip(ui("fx.cfx.on.help"));
    s->addWidget(singleOn_);
    buttonsBox_ = new QWidget(single_);
    cfxRow(buttonsBox_, 2);
    s->addWidget(buttonsBox_);
    l->addWidget(single_);

    Knob::Options o;
    o.tint = Theme::loop();
    o.size = 18;
    o.resetValue = 0.5f;
    knob_ = new Knob(o, this);
    knob_->onChange = [this](float v) { model_.setColorParam(v); };
    l->addWidget(knob_);
    l->addWidget(fxCaption(ui("fx.param"), 9, Theme::muted(), this));
    hint_ = new QLabel(ui("fx.cfx.where"), this);
    hint_->setFont(Theme::font(10));
    QPalette pal = hint_->palette();
    pal.setColor(QPalette::WindowText, Theme::muted());
    hint_->setPalette(pal);
    l->addWidget(hint_);
    refresh();
}

DeckToggle* ColorFxControls::channelToggle(int deck) const {
    for (const auto& g : channel_)
        if (g.deck == deck) return g.toggle;
    return nullptr;
}

FxMenuButton* ColorFxControls::channelMenu(int deck) const {
    for (const auto& g : channel_)
        if (g.deck == deck) return g.menu;
    return nullptr;
}

bool ColorFxControls::hintShown() const { return !hint_->isHidden(); }

void ColorFxControls::rebuildGroups() {
    for (auto& g : channel_) {
        ProbeRegistry::shared().remove(QStringLiteral("cfxOn") + QString::number(g.deck), g.toggle);
        ProbeRegistry::shared().remove(QStringLiteral("cfx") + QString::number(g.deck), g.menu);
    }
    channel_.clear();
    auto* l = static_cast<QHBoxLayout*>(groups_->layout());
    while (QLayoutItem* item = l->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int d : decks_) {
        auto* group = new QWidget(groups_);
        auto* g = cfxRow(group, 3);
        group->setToolTip(ui("fx.cfx.channel.help", {int64_t(d)}));
        g->addWidget(fxCaption(QString::number(d), 10, Theme::muted(), group));
        auto* toggle = new DeckToggle(ui("fx.on"), Theme::loop(), [this, d] { parity_.colorOn(d, !parity_.color().isOn(d)); }, group);
        g->addWidget(toggle);
        auto* menu = new FxMenuButton(group);
        menu->setFrameWidth(52);
        menu->setToolTip(ui("fx.cfx.help"));
        menu->fill = [this, d](QMenu& m) {
            fillColorEffectMenu(m, parity_.color().type(d), [this, d](ColorEffect e) { parity_.colorType(d, e); });
        };
        g->addWidget(menu);
        l->addWidget(group);
        channel_.push_back({d, toggle, menu});
        ProbeRegistry::shared().contentProbe(QStringLiteral("cfxOn") + QString::number(d), toggle, [] { return QString(); });
        QPointer<FxMenuButton> probe(menu);
        ProbeRegistry::shared().contentProbe(QStringLiteral("cfx") + QString::number(d), menu,
                                             [probe] { return probe ? probe->text() : QString(); });
    }
}

void ColorFxControls::rebuildButtons() {
    auto* l = static_cast<QHBoxLayout*>(buttonsBox_->layout());
    while (QLayoutItem* item = l->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    effectButtons_.clear();
    const auto buttons = parity_.cfxButtons();
    const bool user = parity_.cfxSingle().mode == ColorFxSingleSetting::Mode::user;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const int index = int(i);
        if (!user) {
            auto* b = new SmallButton(colorEffectTitle(int(buttons[i])), true, buttonsBox_);
            b->setToolTip(ui("fx.cfx.defaultButton.help"));
            b->action = [this, index] { parity_.selectSingle(index); };
            l->addWidget(b);
            effectButtons_.push_back(b);
        } else {
            auto* m = new FxMenuButton(buttonsBox_);
            m->setToolTip(ui("fx.cfx.userButton.help"));
            m->primaryAction = [this, index] { parity_.selectSingle(index); };
            m->fill = [this, index](QMenu& menu) {
                const auto now = parity_.cfxButtons();
                fillColorEffectMenu(menu, size_t(index) < now.size() ? std::optional(now[size_t(index)]) : std::nullopt,
                              [this, index](ColorEffect e) { parity_.setSingleUser(e, index); });
            };
            l->addWidget(m);
            effectButtons_.push_back(m);
        }
    }
}

void ColorFxControls::refresh() {
    const ColorFXState& c = parity_.color();
    multi_->setActive(c.multi);
    if (channel_.size() != decks_.size()) rebuildGroups();
    groups_->setVisible(c.multi);
    single_->setVisible(!c.multi);
    hint_->setVisible(!c.multi);
    for (const auto& g : channel_) {
        g.toggle->setOn(c.isOn(g.deck));
        g.menu->setLabel(colorEffectTitle(int(c.type(g.deck))));
    }
    const bool user = parity_.cfxSingle().mode == ColorFxSingleSetting::Mode::user;
    default_->setActive(!user);
    user_->setActive(user);
    singleOn_->setOn(c.singleOn);
    const auto buttons = parity_.cfxButtons();
    std::vector<int> raw;
    for (ColorEffect e : buttons) raw.push_back(int(e));
    if (raw != builtButtons_ || int(user) != builtMode_) {
        builtButtons_ = raw;
        builtMode_ = int(user);
        rebuildButtons();
    }
    const int selected = parity_.selectedSingle();
    for (size_t i = 0; i < effectButtons_.size(); ++i) {
        if (auto* b = dynamic_cast<SmallButton*>(effectButtons_[i])) b->setActive(int(i) == selected);
        if (auto* m = dynamic_cast<FxMenuButton*>(effectButtons_[i])) {
            m->setLabel(colorEffectTitle(raw[i]));
            m->setLabelColor(int(i) == selected ? Theme::loop() : Theme::text());
        }
    }
    if (!knob_->dragStart()) knob_->setValue(model_.colorParam());
}

// ---- Beat effect parameters ----

BeatFxParamRow::BeatFxParamRow(EffectsParityModel& parity, int unit, QWidget* parent)
    : QWidget(parent), parity_(parity), unit_(unit) {
    cfxRow(this, 8);
}

void BeatFxParamRow::setState(const FxState& st) {
    st_ = st;
    auto* l = static_cast<QHBoxLayout*>(layout());
    if (built_ != st.effect) {
        built_ = st.effect;
        while (QLayoutItem* item = l->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        knobRows_ = {};
        knobs_ = {};
        buttons_ = {};
        none_ = nullptr;
        for (int i = 0; i < 2; ++i) {
            const auto p = effectKnob(st.effect, i);
            if (!p) continue;
            auto* box = new QWidget(this);
            auto* b = cfxRow(box, 3);
            b->addWidget(fxCaption(QString::fromLatin1(fxParamLabel(*p)), 9, Theme::muted(), box));
            Knob::Options o;
            o.tint = Theme::loop();
            o.size = 18;
            auto* k = new Knob(o, box);
            k->onChange = [this, i](float x) { parity_.fxParam(unit_, i, x); };
            b->addWidget(k);
            box->setToolTip(QString::fromStdString(L(fxParamHelpKey(*p))));
            l->addWidget(box);
            knobRows_[size_t(i)] = box;
            knobs_[size_t(i)] = k;
        }
        for (int i = 0; i < 2; ++i) {
            const auto p = effectButton(st.effect, i);
            if (!p) continue;
            auto* t = new DeckToggle(QString::fromLatin1(fxParamLabel(*p)), Theme::loop(), [this, i] {
                parity_.fxParamOn(unit_, i, !(i == 0 ? st_.paramOn0 : st_.paramOn1));
            }, this);
            t->setToolTip(QString::fromStdString(L(fxParamHelpKey(*p))));
            l->addWidget(t);
            buttons_[size_t(i)] = t;
        }
        if (!knobs_[0] && !knobs_[1] && !buttons_[0] && !buttons_[1]) {
            none_ = new QLabel(ui("fx.param.none"), this);
            none_->setFont(Theme::font(10));
            QPalette pal = none_->palette();
            pal.setColor(QPalette::WindowText, Theme::muted());
            none_->setPalette(pal);
            l->addWidget(none_);
        }
        snapshot_ = new SmallButton(ui("fx.snapshot"), true, this);
        snapshot_->setToolTip(ui("fx.snapshot.help"));
        snapshot_->action = [this] {
            if (!st_.multi) parity_.snapshot(unit_, st_);
        };
        l->addWidget(snapshot_);
        l->addStretch(1);
    }
    for (int i = 0; i < 2; ++i) {
        if (knobs_[size_t(i)] && !knobs_[size_t(i)]->dragStart()) knobs_[size_t(i)]->setValue(i == 0 ? st.param0 : st.param1);
        if (buttons_[size_t(i)]) buttons_[size_t(i)]->setOn(i == 0 ? st.paramOn0 : st.paramOn1);
    }
    snapshot_->setActive(st.hasSnapshot());
}

BeatFxParamButton::BeatFxParamButton(EffectsParityModel& parity, int unit, QWidget* parent)
    : QWidget(parent), parity_(parity), unit_(unit) {
    auto* l = cfxRow(this, 0);
    button_ = new SmallButton(ui("fx.param.unit", {int64_t(unit)}), true, this);
    button_->setToolTip(ui("fx.param.popover.help"));
    button_->action = [this] { toggle(); };
    l->addWidget(button_);
}

BeatFxParamButton::~BeatFxParamButton() {
    if (popover_) {
        popover_->onClosed = nullptr;
        popover_->close();
    }
}

BeatFxParamRow* BeatFxParamButton::row() const { return popover_ ? static_cast<BeatFxParamRow*>(popover_->content()) : nullptr; }

void BeatFxParamButton::toggle() {
    if (popover_) {
        popover_->close();
        return;
    }
    auto* r = new BeatFxParamRow(parity_, unit_);
    r->setContentsMargins(10, 10, 10, 10);
    r->setMinimumWidth(320);
    r->setState(st_);
    popover_ = new FxPopover(button_, r);
    popover_->onClosed = [this] { popover_ = nullptr; };
    popover_->present();
}

void BeatFxParamButton::setState(const FxState& st) {
    st_ = st;
    button_->setActive(st.paramOn0 || st.paramOn1);
    if (auto* r = row()) r->setState(st);
}

}  // namespace sorvane
