#include "app/preferences/intelligent_cue_rows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "analysis/intelligent_cues.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/ui_text.h"
#include "model/decks/grid_edit_model.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {

using CueSettings = IntelligentCueSettings;

// Reads the model's settings, changes them, and assigns the whole value back (also unchanged).
void changeCueSettings(GridEditModel& edit, const std::function<void(CueSettings&)>& change) {
    CueSettings s = edit.cueSettings();
    change(s);
    edit.setCueSettings(s);
}

QComboBox* cueCountChoice(QWidget* parent, int width) {
    auto* box = new QComboBox(parent);
    box->setFixedWidth(width);
    return box;
}

QHBoxLayout* cueRadioLine(QVBoxLayout* col, const char* label, QRadioButton* a, QRadioButton* b, QWidget* parent) {
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    line->addWidget(new QLabel(ui(label), parent));
    line->addWidget(a);
    line->addWidget(b);
    line->addStretch(1);
    col->addLayout(line);
    auto* group = new QButtonGroup(parent);
    group->addButton(a);
    group->addButton(b);
    return line;
}

QString cueOnOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

}  // namespace

IntelligentCueRows::IntelligentCueRows(GridEditModel& edit, Defaults& defaults, QWidget* parent,
                                       std::function<bool()> askOverwrite)
    : QWidget(parent), edit_(edit), defaults_(defaults), askOverwrite_(std::move(askOverwrite)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    during_ = new QCheckBox(ui("pref.cue.setDuringAnalysis"), this);
    col->addWidget(during_);
    connect(during_, &QCheckBox::clicked, this,
            [this](bool on) { changeCueSettings(edit_, [on](CueSettings& s) { s.setDuringAnalysis = on; }); });

    auto_ = new QRadioButton(ui("pref.cue.mode.auto"), this);
    manual_ = new QRadioButton(ui("pref.cue.mode.manual"), this);
    cueRadioLine(col, "pref.cue.mode", auto_, manual_, this);
    connect(auto_, &QRadioButton::clicked, this, [this] {
        changeCueSettings(edit_, [](CueSettings& s) { IntelligentCuePage::choose(CueSettings::Mode::automatic, s); });
    });
    connect(manual_, &QRadioButton::clicked, this, [this] {
        changeCueSettings(edit_, [](CueSettings& s) { IntelligentCuePage::choose(CueSettings::Mode::manual, s); });
    });

    hot_ = new QRadioButton(ui("pref.cue.type.hot"), this);
    memory_ = new QRadioButton(ui("pref.cue.type.memory"), this);
    cueRadioLine(col, "pref.cue.type", hot_, memory_, this);
    connect(hot_, &QRadioButton::clicked, this,
            [this] { changeCueSettings(edit_, [](CueSettings& s) { s.cueType = CueSettings::CueType::hot; }); });
    connect(memory_, &QRadioButton::clicked, this,
            [this] { changeCueSettings(edit_, [](CueSettings& s) { s.cueType = CueSettings::CueType::memory; }); });

    auto limitRow = [&](const char* label, CueSettings::CueType type) {
        auto* line = new QHBoxLayout();
        line->addWidget(new QLabel(ui(label), this));
        QComboBox* box = cueCountChoice(this, 260);
        for (int n = CueSettings::limitMin; n <= CueSettings::limitMax; ++n) box->addItem(QString::number(n), n);
        line->addWidget(box);
        line->addStretch(1);
        col->addLayout(line);
        connect(box, &QComboBox::activated, this, [this, box, type](int index) {
            const int count = box->itemData(index).toInt();
            changeCueSettings(edit_, [count, type](CueSettings& s) { IntelligentCuePage::setLimit(count, type, s); });
        });
        return box;
    };
    hotLimit_ = limitRow("pref.cue.limit.hot", CueSettings::CueType::hot);
    memoryLimit_ = limitRow("pref.cue.limit.memory", CueSettings::CueType::memory);

    firstBar_ = new QCheckBox(ui("pref.cue.firstBar"), this);
    col->addWidget(firstBar_);
    connect(firstBar_, &QCheckBox::clicked, this,
            [this](bool on) { changeCueSettings(edit_, [on](CueSettings& s) { s.setAtFirstBar = on; }); });

    auto* repeatLine = new QHBoxLayout();
    repeat_ = new QCheckBox(ui("pref.cue.repeat"), this);
    repeatBars_ = cueCountChoice(this, 70);
    repeatBars_->setAccessibleName(ui("pref.cue.repeat.bars"));
    for (int n : CueSettings::repeatChoices) repeatBars_->addItem(QString::number(n), n);
    repeatUnit_ = new QLabel(ui("pref.cue.repeat.bars"), this);
    repeatLine->addWidget(repeat_);
    repeatLine->addWidget(repeatBars_);
    repeatLine->addWidget(repeatUnit_);
    repeatLine->addStretch(1);
    col->addLayout(repeatLine);
    connect(repeat_, &QCheckBox::clicked, this, [this](bool on) {
        const int bars = lastRepeatBars();
        changeCueSettings(edit_, [on, bars](CueSettings& s) { IntelligentCuePage::setRepeat(on, bars, s); });
    });
    connect(repeatBars_, &QComboBox::activated, this, [this](int index) {
        const int bars = repeatBars_->itemData(index).toInt();
        defaults_.set(IntelligentCuePage::repeatBarsDefaultsKey, DefaultsValue(bars));
        changeCueSettings(edit_, [bars](CueSettings& s) { IntelligentCuePage::setRepeatBars(bars, s); });
    });

    prohibit_ = new QCheckBox(ui("pref.cue.prohibit"), this);
    col->addWidget(prohibit_);
    connect(prohibit_, &QCheckBox::clicked, this, [this](bool on) { prohibitClicked(on); });

    comment_ = new QCheckBox(ui("pref.cue.comment"), this);
    col->addWidget(comment_);
    connect(comment_, &QCheckBox::clicked, this,
            [this](bool on) { changeCueSettings(edit_, [on](CueSettings& s) { s.addComment = on; }); });

    auto* help = new QLabel(ui("pref.cue.help"), this);
    help->setWordWrap(true);
    help->setFont(Theme::font(10));
    help->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::muted().name()));
    col->addWidget(help);

    connect(&edit_, &GridEditModel::changed, this, [this] { refresh(); });
    refresh();
}

int IntelligentCueRows::lastRepeatBars() const {
    return int(defaults_.intValue(IntelligentCuePage::repeatBarsDefaultsKey).value_or(IntelligentCuePage::defaultRepeatBars));
}

void IntelligentCueRows::prohibitClicked(bool on) {
    const CueSettings now = edit_.cueSettings();
    if (on || !now.prohibitOverwriting) {
        changeCueSettings(edit_, [on](CueSettings& s) { s.prohibitOverwriting = on; });
        return;
    }
    // Allowing cues to be overwritten is asked first; nothing changes until it is allowed.
    prohibit_->setChecked(true);
    asking_ = true;
    bool allow = false;
    if (askOverwrite_) {
        allow = askOverwrite_();
    } else {
        QMessageBox box(QMessageBox::Warning, ui("pref.cue.overwrite.title"), ui("pref.cue.overwrite.message"),
                        QMessageBox::NoButton, this);
        QPushButton* yes = box.addButton(ui("pref.cue.overwrite.allow"), QMessageBox::DestructiveRole);
        box.addButton(ui("common.cancel"), QMessageBox::RejectRole);
        box.exec();
        allow = box.clickedButton() == yes;
    }
    asking_ = false;
    if (allow) changeCueSettings(edit_, [](CueSettings& s) { s.prohibitOverwriting = false; });
}

void IntelligentCueRows::refresh() {
    if (refreshing_) return;
    refreshing_ = true;
    const CueSettings s = edit_.cueSettings();
    during_->setChecked(s.setDuringAnalysis);
    auto_->setChecked(s.mode == CueSettings::Mode::automatic);
    manual_->setChecked(s.mode == CueSettings::Mode::manual);
    hot_->setChecked(s.cueType == CueSettings::CueType::hot);
    memory_->setChecked(s.cueType == CueSettings::CueType::memory);
    hotLimit_->setCurrentIndex(hotLimit_->findData(s.hotCueCount));
    memoryLimit_->setCurrentIndex(memoryLimit_->findData(s.memoryCueCount));
    firstBar_->setChecked(s.setAtFirstBar);
    repeat_->setChecked(s.repeatBars.has_value());
    repeat_->setEnabled(IntelligentCuePage::repeatEnabled(s));
    // While repeating is off the pop-up shows the remembered interval (none when it is no choice).
    repeatBars_->setCurrentIndex(repeatBars_->findData(s.repeatBars.value_or(lastRepeatBars())));
    repeatBars_->setEnabled(s.repeatBars.has_value());
    repeatUnit_->setStyleSheet(
        QStringLiteral("color: %1;").arg((s.repeatBars ? palette().color(QPalette::WindowText) : Theme::muted()).name()));
    prohibit_->setChecked(s.prohibitOverwriting);
    comment_->setChecked(s.addComment);
    refreshing_ = false;
}

void IntelligentCueRows::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    refresh();
    if (!LayoutCheck::enabled()) return;
    auto& probes = ProbeRegistry::shared();
    probes.contentProbe(QStringLiteral("prefCueDuringAnalysis"), during_,
                        [this] { return cueOnOff(edit_.cueSettings().setDuringAnalysis); });
    probes.contentProbe(QStringLiteral("prefCueMode"), auto_, [this] {
        return QString::fromLatin1(CueSettings::toString(edit_.cueSettings().mode));
    });
    probes.contentProbe(QStringLiteral("prefCueType"), hot_, [this] {
        return QString::fromLatin1(CueSettings::toString(edit_.cueSettings().cueType));
    });
    probes.contentProbe(QStringLiteral("prefCueRepeat"), repeat_, [this] {
        const auto bars = edit_.cueSettings().repeatBars;
        return bars ? QString::number(*bars) : QStringLiteral("off");
    });
    probes.contentProbe(QStringLiteral("prefCueProhibit"), prohibit_,
                        [this] { return cueOnOff(edit_.cueSettings().prohibitOverwriting); });
}

}  // namespace sorvane
