#include "app/fx_views/pad_fx_editor.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/fx_views/fx_widgets.h"
#include "app/mixer_views/controls.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/format.h"
#include "model/app/ui_text.h"
#include "model/features/effects_parity.h"

namespace sorvane {

namespace {

const char* padGroupKey(PadFxGroup g) {
    switch (g) {
    case PadFxGroup::beatFx: return "padfx.group.beat";
    case PadFxGroup::colorFx: return "padfx.group.color";
    case PadFxGroup::sceneFx: return "padfx.group.scene";
    case PadFxGroup::releaseFx: return "padfx.group.release";
    }
    return "padfx.group.beat";
}

QHBoxLayout* padEditorRow(QWidget* w, int spacing) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QLabel* padMutedText(const QString& text, double points, bool bold, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(points, bold ? QFont::Bold : QFont::Normal));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Theme::muted());
    l->setPalette(pal);
    return l;
}

QString padRangeText(const std::optional<PadFxParameter>& p) {
    return p ? QString::number(p->low) + QStringLiteral("\u2013") + QString::number(p->high) : QString();
}

QString padValueText(const std::optional<PadFxParameter>& p) { return p ? QString::number(p->value) : QString(); }

void padDim(QWidget& w, bool dimmed) {
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(w.graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&w);
        w.setGraphicsEffect(effect);
    }
    effect->setOpacity(dimmed ? 0.4 : 1.0);
}

// The editor's close button: its label on a rounded plate.
class PadEditorPlate : public QAbstractButton {
public:
    PadEditorPlate(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(Theme::font(10, QFont::Bold));
        return {std::max(26, fm.horizontalAdvance(text()) + 10), 20};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(shape, Theme::panelHigh());
        p.setFont(Theme::font(10, QFont::Bold));
        p.setPen(Theme::text());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

}  // namespace

QString PadFxEditor::beatsLabel(double beats) {
    for (size_t i = 0; i < FxBeats::values.size(); ++i)
        if (std::fabs(FxBeats::values[i] - beats) < 1e-9) return QString::fromStdString(FxBeats::label(int(i)));
    return Format::beats(beats);
}

PadFxEditor::PadFxEditor(EffectsParityModel& parity, int slot, std::function<void()> close, QWidget* parent)
    : QWidget(parent), parity_(parity), slot_(slot), closeEditor_(std::move(close)) {
    setFixedWidth(300);
    setFocusPolicy(Qt::StrongFocus);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(8);
    ProbeRegistry::shared().contentProbe(QStringLiteral("padFxEditor"), this, [] { return QString(); });

    const int bank = slot >= 0 ? slot / 16 + 1 : 0, pad = slot >= 0 ? slot % 16 + 1 : 0;
    title_ = new QLabel(ui("padfx.editor.title", {int64_t(bank), int64_t(pad)}), this);
    title_->setFont(Theme::font(12, QFont::Bold));
    col->addWidget(title_);
    ProbeRegistry::shared().contentProbe(QStringLiteral("padFxEditorTitle"), title_, [t = title_] { return t->text(); });

    auto* groups = new QWidget(this);
    auto* g = padEditorRow(groups, 3);
    for (int i = 0; i < 4; ++i) {
        const PadFxGroup group = PadFxGroup(i);
        auto* b = new SmallButton(ui(padGroupKey(group)), true, groups);
        b->action = [this, group] { setGroup(group); };
        g->addWidget(b);
        groups_[size_t(i)] = b;
    }
    col->addWidget(groups);
    ProbeRegistry::shared().contentProbe(QStringLiteral("padFxEditorGroups"), groups, [] { return QString(); });

    effectsBox_ = new QWidget(this);
    grid_ = new QGridLayout(effectsBox_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(3);
    grid_->setVerticalSpacing(3);
    col->addWidget(effectsBox_);
    ProbeRegistry::shared().contentProbe(QStringLiteral("padFxEditorEffects"), effectsBox_, [] { return QString(); });

    auto* beatsRow = new QWidget(this);
    auto* b = padEditorRow(beatsRow, 6);
    beatsRow->setToolTip(ui("padfx.editor.beats.help"));
    b->addWidget(padMutedText(ui("padfx.editor.beats"), 10, true, beatsRow));
    down_ = new SmallButton(QStringLiteral("<"), true, beatsRow);
    down_->action = [this] { parity_.setPadFx(slot_, shown().steppingBeats(-1)); };
    beats_ = new QLabel(beatsRow);
    beats_->setFont(Theme::font(11, QFont::Bold));
    beats_->setMinimumWidth(30);
    beats_->setAlignment(Qt::AlignCenter);
    up_ = new SmallButton(QStringLiteral(">"), true, beatsRow);
    up_->action = [this] { parity_.setPadFx(slot_, shown().steppingBeats(1)); };
    b->addWidget(down_);
    b->addWidget(beats_);
    b->addWidget(up_);
    col->addWidget(beatsRow);
    ProbeRegistry::shared().contentProbe(QStringLiteral("padFxEditorBeats"), beatsRow, [t = beats_] { return t->text(); });

    valueRow_ = new QWidget(this);
    auto* v = padEditorRow(valueRow_, 6);
    valueLabel_ = padMutedText(QString(), 10, true, valueRow_);
    value_ = new QLineEdit(valueRow_);
    value_->setFixedWidth(56);
    valueRange_ = padMutedText(QString(), 10, false, valueRow_);
    v->addWidget(valueLabel_);
    v->addWidget(value_);
    v->addWidget(valueRange_);
    col->addWidget(valueRow_);
    connect(value_, &QLineEdit::returnPressed, this, [this] { submitValue(); });
    ProbeRegistry::shared().contentProbe(QStringLiteral("padFxEditorValue"), valueRow_, [] { return QString(); });

    levelRow_ = new QWidget(this);
    auto* lv = padEditorRow(levelRow_, 6);
    levelRow_->setToolTip(ui("padfx.editor.value.help"));
    lv->addWidget(padMutedText(ui("padfx.param.levelDepth"), 10, true, levelRow_));
    level_ = new QLineEdit(levelRow_);
    level_->setFixedWidth(56);
    levelRange_ = padMutedText(QString(), 10, false, levelRow_);
    lv->addWidget(level_);
    lv->addWidget(levelRange_);
    col->addWidget(levelRow_);
    connect(level_, &QLineEdit::returnPressed, this, [this] { submitLevel(); });
    ProbeRegistry::shared().contentProbe(QStringLiteral("padFxEditorLevel"), levelRow_, [] { return QString(); });

    holdRow_ = new QWidget(this);
    auto* h = padEditorRow(holdRow_, 3);
    holdRow_->setToolTip(ui("padfx.editor.hold.help"));
    holdOn_ = new SmallButton(ui("padfx.editor.holdOn"), true, holdRow_);
    holdOff_ = new SmallButton(ui("padfx.editor.holdOff"), true, holdRow_);
    holdOn_->action = [this] {
        PadFxPreset p = shown();
        p.toggle = true;
        parity_.setPadFx(slot_, p);
    };
    holdOff_->action = [this] {
        PadFxPreset p = shown();
        p.toggle = false;
        parity_.setPadFx(slot_, p);
    };
    h->addWidget(holdOn_);
    h->addWidget(holdOff_);
    col->addWidget(holdRow_);
    ProbeRegistry::shared().contentProbe(QStringLiteral("padFxEditorHold"), holdRow_, [] { return QString(); });

    auto* closeRow = new QWidget(this);
    auto* c = padEditorRow(closeRow, 0);
    c->addStretch(1);
    close_ = new PadEditorPlate(ui("padfx.editor.close"), closeRow);
    close_->setToolTip(ui("padfx.editor.close.help"));
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (closeEditor_) closeEditor_();
    });
    c->addWidget(close_);
    col->addWidget(closeRow);

    // Opening: the list shows the current effect's group, the fields its values.
    const PadFxPreset p = shown();
    group_ = p.group();
    value_->setText(padValueText(p.parameter()));
    level_->setText(padValueText(p.levelParameter()));
    levelFilled_ = p.levelParameter().has_value();
    connect(&parity_, &EffectsParityModel::changed, this, [this] { refresh(); });
    rebuildEffects();
    refresh();
}

PadFxPreset PadFxEditor::shown() const {
    if (auto p = parity_.padFxPreset(slot_)) return *p;
    PadFxPreset fallback;
    fallback.kind = PadFxPreset::Kind::beat;
    fallback.effect = 1;
    fallback.beats = 1;
    fallback.value = 1;
    fallback.toggle = false;
    fallback.level = 0.5f;
    return fallback;
}

PadFxPreset PadFxEditor::current() const { return shown(); }

void PadFxEditor::setGroup(PadFxGroup g) {
    if (g == group_) return;
    group_ = g;
    rebuildEffects();
    refresh();
}

void PadFxEditor::rebuildEffects() {
    for (auto* b : effects_) delete b;
    effects_.clear();
    choices_ = PadFxChoice::choices(group_);
    for (size_t i = 0; i < choices_.size(); ++i) {
        const PadFxChoice choice = choices_[i];
        auto* b = new SmallButton(QString::fromLatin1(choice.name), true, effectsBox_);
        b->setMinimumWidth(10);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->action = [this, choice] { choose(choice); };
        if (!choice.available()) {
            b->setEnabled(false);
            b->setToolTip(ui("padfx.editor.notAvailable"));
            padDim(*b, true);
        }
        grid_->addWidget(b, int(i / 3), int(i % 3));
        effects_.push_back(b);
    }
}

void PadFxEditor::choose(const PadFxChoice& c) {
    const auto next = shown().choosing(c);
    if (!next) return;
    parity_.setPadFx(slot_, *next);
    value_->setText(padValueText(next->parameter()));
    level_->setText(padValueText(next->levelParameter()));
}

void PadFxEditor::submitValue() {
    const PadFxPreset p = current();
    if (const auto n = PadFxPreset::parameterInput(value_->text().toStdString())) parity_.setPadFx(slot_, p.withParameter(*n));
    value_->setText(padValueText(current().parameter()));
}

void PadFxEditor::submitLevel() {
    const PadFxPreset p = current();
    if (const auto n = PadFxPreset::parameterInput(level_->text().toStdString())) parity_.setPadFx(slot_, p.withLevel(*n));
    level_->setText(padValueText(current().levelParameter()));
}

void PadFxEditor::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        if (closeEditor_) closeEditor_();
        return;
    }
    QWidget::keyPressEvent(e);
}

void PadFxEditor::refresh() {
    const PadFxPreset p = shown();
    for (int i = 0; i < 4; ++i) groups_[size_t(i)]->setActive(PadFxGroup(i) == group_);
    for (size_t i = 0; i < effects_.size(); ++i) effects_[i]->setActive(choices_[i].matches(p));
    const bool beats = p.takesBeats();
    down_->setEnabled(beats);
    up_->setEnabled(beats);
    beats_->setText(beats ? beatsLabel(p.beats) : QStringLiteral("\u2014"));
    const auto par = p.parameter();
    valueLabel_->setText(ui(par && par->label == PadFxParameter::Label::levelDepth ? "padfx.param.levelDepth"
                                                                                     : "padfx.param.parameter"));
    value_->setEnabled(par.has_value());
    valueRange_->setText(padRangeText(par));
    valueRow_->setToolTip(ui(par ? "padfx.editor.value.help" : "padfx.editor.noValue"));
    const auto level = p.levelParameter();
    levelRow_->setVisible(level.has_value());
    if (level && !levelFilled_) {
        level_->setText(padValueText(level));
        levelFilled_ = true;
    }
    levelRange_->setText(padRangeText(level));
    const bool release = p.kind == PadFxPreset::Kind::release;
    holdRow_->setEnabled(release);
    padDim(*holdRow_, !release);
    holdOn_->setActive(p.toggle);
    holdOff_->setActive(!p.toggle);
}

// ---- EDIT ----

PadFxEditButton::PadFxEditButton(EffectsParityModel& parity, QWidget* parent) : QAbstractButton(parent), parity_(parity) {
    setText(ui("pads.padFx.edit"));
    setToolTip(ui("pads.padFx.edit.help"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { parity_.setPadFxEditing(!parity_.padFxEditing()); });
    connect(&parity_, &EffectsParityModel::changed, this, [this] { update(); });
}

QSize PadFxEditButton::sizeHint() const {
    const QFontMetrics fm(Theme::font(10, QFont::Bold));
    return {std::max(20, fm.horizontalAdvance(text())) + 8, 20};
}

void PadFxEditButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = parity_.padFxEditing();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(shape, on ? Theme::deck()[0] : Theme::panelHigh());
    p.setFont(Theme::font(10, QFont::Bold));
    p.setPen(on ? QColor(Qt::black) : Theme::text());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace sorvane
