#include "app/fx_views/effect_preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

#include "app/fx_views/merge_fx_views.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "control/decks/effects_store.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/features/effects_parity.h"

namespace sorvane {

namespace {

QLabel* prefHelpText(const char* key, QWidget* parent) {
    auto* help = new QLabel(ui(key), parent);
    help->setWordWrap(true);
    help->setFont(Theme::font(10));
    QPalette pal = help->palette();
    pal.setColor(QPalette::WindowText, Theme::muted());
    help->setPalette(pal);
    return help;
}

QGroupBox* prefSection(QWidget* owner, const char* titleKey) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(ui(titleKey), owner);
    outer->addWidget(group);
    return group;
}

}  // namespace

CfxOnSamplerPreferenceSection::CfxOnSamplerPreferenceSection(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* group = prefSection(this, "pref21k.cfx");
    auto* col = new QVBoxLayout(group);
    toggle_ = new QCheckBox(ui("pref21k.cfx.onSampler"), group);
    toggle_->setChecked(model.fxParity().defaults().boolValue(CfxOnSamplerSetting::key).value_or(CfxOnSamplerSetting::defaultValue));
    col->addWidget(toggle_);
    col->addWidget(prefHelpText("pref21k.cfx.onSampler.help", group));
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { setOn(on); });
}

void CfxOnSamplerPreferenceSection::setOn(bool on) {
    // The controller side reads the stored option when it next applies it.
    model_.fxParity().defaults().set(CfxOnSamplerSetting::key, on);
    if (toggle_->isChecked() != on) {
        const QSignalBlocker block(toggle_);
        toggle_->setChecked(on);
    }
}

ReleaseFxBeatRow::ReleaseFxBeatRow(Defaults& defaults, ReleaseEffect effect, QWidget* parent)
    : QWidget(parent), defaults_(defaults), effect_(effect) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* name = new QLabel(QString::fromLatin1(releaseEffectName(effect)), this);
    name->setFont(Theme::font(12, QFont::Bold));
    col->addWidget(name);
    auto* row = new QWidget(this);
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(16);
    r->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const char* keys[3] = {"r21bi.releaseFx.upper", "r21bi.releaseFx.middle", "r21bi.releaseFx.bottom"};
    for (int position = 0; position < 3; ++position) {
        auto* box = new QWidget(row);
        auto* b = new QHBoxLayout(box);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(4);
        b->addWidget(new QLabel(ui(keys[position]), box));
        auto* picker = new QComboBox(box);
        picker->setFocusPolicy(Qt::NoFocus);
        b->addWidget(picker, 1);
        box->setFixedWidth(150);
        r->addWidget(box);
        pickers_[size_t(position)] = picker;
        connect(picker, QOverload<int>::of(&QComboBox::activated), this, [this, position, picker](int) {
            ReleaseFxBeatValues::set(effect_, position, picker->currentData().toInt(), defaults_);
            refresh();
        });
    }
    r->addStretch(1);
    col->addWidget(row);
    ProbeRegistry::shared().contentProbe(QStringLiteral("prefReleaseFx") + QString::number(int(effect)), this,
                                         [this] { return storedText(); });
    refresh();
}

QString ReleaseFxBeatRow::storedText() const {
    QStringList values;
    for (int position = 0; position < 3; ++position)
        values << QString::number(ReleaseFxBeatValues::saved(effect_, position, defaults_).value_or(0));
    return values.join(QLatin1Char(','));
}

void ReleaseFxBeatRow::refresh() {
    for (int position = 0; position < 3; ++position) {
        QComboBox* picker = pickers_[size_t(position)];
        const QSignalBlocker block(picker);
        picker->clear();
        const auto choices = ReleaseFxBeatValues::choices(effect_, position);
        const int stored = ReleaseFxBeatValues::saved(effect_, position, defaults_).value_or(0);
        const bool known = std::find(choices.begin(), choices.end(), stored) != choices.end();
        // A value outside the position's choices shows as "-" and stays stored until one is chosen.
        if (!known) picker->addItem(QStringLiteral("-"), 0);
        for (int v : choices) picker->addItem(QString::fromStdString(ReleaseFxBeatValues::label(v).value_or("")), v);
        picker->setCurrentIndex(picker->findData(known ? stored : 0));
    }
}

ReleaseFxBeatPreferenceSection::ReleaseFxBeatPreferenceSection(Defaults& defaults, QWidget* parent) : QWidget(parent) {
    auto* group = prefSection(this, "r21bi.releaseFx");
    auto* col = new QVBoxLayout(group);
    col->setSpacing(10);
    for (int e = 0; e < 3; ++e) {
        rows_[size_t(e)] = new ReleaseFxBeatRow(defaults, ReleaseEffect(e), group);
        col->addWidget(rows_[size_t(e)]);
    }
    col->addWidget(prefHelpText("r21bi.releaseFx.help", group));
}

EffectPreferenceSections::EffectPreferenceSections(AppModel& model, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    cfx_ = new CfxOnSamplerPreferenceSection(model, this);
    release_ = new ReleaseFxBeatPreferenceSection(model.fxParity().defaults(), this);
    merge_ = new MergeFxPreferencesSection(model.fxParity(), this);
    col->addWidget(cfx_);
    col->addWidget(release_);
    col->addWidget(merge_);
    col->addStretch(1);
}

}  // namespace sorvane
