#include "app/deck_views/grid_edit_panel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

#include "app/deck_views/phrase_editor.h"
#include "app/shell/probes.h"
#include "app/shell/shell_controls.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/decks/deck_panel_requests.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

// "%.2f" of a known tempo, "--" otherwise.
QString gridBpmText(std::optional<double> bpm) {
    if (!bpm || !(*bpm > 0)) return QStringLiteral("--");
    return QString::fromStdString(formatString("%.2f", {*bpm}));
}

// The whole text as a decimal number ("," read as "."), none otherwise.
std::optional<double> typedBpm(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    std::string s = text.toStdString();
    if (!s.empty() && s.front() == '+') s.erase(s.begin());
    if (s.empty() || s.front() == '-' ? s.size() < 2 : false) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> gridSnapshotBpm(AppModel& model, int deck) {
    const DeckDisplay& d = displayOf(model.feed().steady().decks(), deck);
    if (!d.snapshot) return std::nullopt;
    return d.snapshot->gridBPM;
}

}  // namespace

GridEditPanel::GridEditPanel(AppModel& model, int deck, QWidget* parent) : QWidget(parent), model_(model), deck_(deck) {
    setFixedWidth(panelWidth);
    setAccessibleName(ui("gridEdit.title"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(4);
    auto newRow = [&] {
        auto* r = new QHBoxLayout();
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(3);
        col->addLayout(r);
        return r;
    };
    using Op = GridEditOperation;
    auto edit = [this](GridEditOperation op) { model_.editGrid(deck_, op); };

    QHBoxLayout* r1 = newRow();
    connect(add(r1, "undo", ui("gridEdit.undo"), nullptr), &QAbstractButton::clicked, this, [this] { model_.undoGrid(deck_); });
    connect(add(r1, "redo", ui("gridEdit.redo"), nullptr), &QAbstractButton::clicked, this, [this] { model_.redoGrid(deck_); });
    r1->addStretch(1);
    connect(add(r1, "lock", ui("gridEdit.lock"), "gridEdit.lock.help"), &QAbstractButton::clicked, this,
            [this] { model_.toggleAnalysisLock(deck_); });
    connect(add(r1, "pads", ui("gridEdit.pads"), "gridEdit.pads.help"), &QAbstractButton::clicked, this,
            [this] { model_.gridEdit().setShown(deck_ - 1, false); });

    QHBoxLayout* r2 = newRow();
    connect(add(r2, "setBar", QStringLiteral("1.1"), "gridEdit.setBar.help"), &QAbstractButton::clicked, this,
            [edit] { edit(Op::of(Op::Kind::setDownbeat)); });
    connect(add(r2, "toBar", QStringLiteral("|\u25C0"), "gridEdit.toBar.help"), &QAbstractButton::clicked, this,
            [this] { toBarStart(); });
    connect(add(r2, "shiftLeft", QStringLiteral("\u25C0"), "gridEdit.shiftLeft.help"), &QAbstractButton::clicked, this,
            [this, edit] { edit(Op::shift(-step())); });
    connect(add(r2, "shiftRight", QStringLiteral("\u25B6"), "gridEdit.shiftRight.help"), &QAbstractButton::clicked,
            this, [this, edit] { edit(Op::shift(step())); });
    connect(add(r2, "step", QStringLiteral("1ms"), "gridEdit.step.help"), &QAbstractButton::clicked, this, [this] {
        if (const GridEditModel::Deck* e = model_.gridEdit().deck(deck_)) {
            GridEditModel::Deck d = *e;
            d.coarseStep = !d.coarseStep;
            model_.gridEdit().setDeck(deck_ - 1, d);
        }
    });

    QHBoxLayout* r3 = newRow();
    connect(add(r3, "play", QStringLiteral("\u25B6"), "gridEdit.play.help"), &QAbstractButton::clicked, this,
            [this] { model_.engine().send(EngineCommand::deckOnly(CommandKind::playPause, deck_)); });
    bpm_ = new QLineEdit(this);
    bpm_->setObjectName(QStringLiteral("bpm"));
    bpm_->setFixedSize(52, 20);
    bpm_->setAlignment(Qt::AlignCenter);
    bpm_->setFrame(false);
    bpm_->setFont(Theme::font(12, QFont::DemiBold));
    bpm_->setToolTip(ui("gridEdit.bpm.help"));
    bpm_->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(0,0,0,89); border: none; border-radius: 4px; color: %1; }")
                            .arg(Theme::text().name()));
    bpm_->installEventFilter(this);
    connect(bpm_, &QLineEdit::returnPressed, this, [this] { submitBpm(); });
    r3->addWidget(bpm_);
    connect(add(r3, "tap", ui("gridEdit.tap"), "gridEdit.tap.help"), &QAbstractButton::clicked, this,
            [this] { model_.tapGrid(deck_); });
    connect(add(r3, "double", QStringLiteral("\u00D72"), "gridEdit.double.help"), &QAbstractButton::clicked, this,
            [edit] { edit(Op::of(Op::Kind::doubleTempo)); });
    connect(add(r3, "halve", QStringLiteral("\u00F72"), "gridEdit.halve.help"), &QAbstractButton::clicked, this,
            [edit] { edit(Op::of(Op::Kind::halve)); });

    QHBoxLayout* r4 = newRow();
    connect(add(r4, "narrow", QStringLiteral("-|"), "gridEdit.narrow.help"), &QAbstractButton::clicked, this,
            [this, edit] { edit(Op::adjustPeriod(-step())); });
    connect(add(r4, "all", ui("gridEdit.all"), "gridEdit.all.help"), &QAbstractButton::clicked, this,
            [this] { model_.setGridRange(deck_, GridEditRange::wholeTrack); });
    connect(add(r4, "here", ui("gridEdit.here"), "gridEdit.here.help"), &QAbstractButton::clicked, this,
            [edit] { edit(Op::of(Op::Kind::resetHere)); });
    connect(add(r4, "widen", QStringLiteral("|+"), "gridEdit.widen.help"), &QAbstractButton::clicked, this,
            [this, edit] { edit(Op::adjustPeriod(step())); });
    r4->addStretch(1);

    QHBoxLayout* r5 = newRow();
    connect(add(r5, "metronome", ui("gridEdit.metronome"), "gridEdit.metronome.help"), &QAbstractButton::clicked, this,
            [this] { model_.cycleMetronome(deck_); });
    r5->addStretch(1);
    auto* caption = new QLabel(ui("gridEdit.autoGain"), this);
    caption->setFont(Theme::font(9, QFont::Bold));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::muted().name()));
    r5->addWidget(caption);
    connect(add(r5, "gainDown", QStringLiteral("-"), nullptr), &QAbstractButton::clicked, this,
            [this] { model_.nudgeAutoGain(deck_, -0.5); });
    gain_ = new QLabel(this);
    gain_->setObjectName(QStringLiteral("gain"));
    gain_->setFixedWidth(34);
    gain_->setAlignment(Qt::AlignCenter);
    gain_->setFont(Theme::font(11, QFont::DemiBold));
    gain_->installEventFilter(this);
    r5->addWidget(gain_);
    connect(add(r5, "gainUp", QStringLiteral("+"), nullptr), &QAbstractButton::clicked, this,
            [this] { model_.nudgeAutoGain(deck_, 0.5); });

    phrases_ = new PhraseEditor(model, deck, this);
    col->addWidget(phrases_);
    col->addStretch(1);

    for (const char* name : {"undo", "redo"}) {
        auto* fade = new QGraphicsOpacityEffect(button(QString::fromLatin1(name)));
        button(QString::fromLatin1(name))->setGraphicsEffect(fade);
    }
    connect(&model.gridEdit(), &GridEditModel::changed, this, [this] { refresh(); });
    connect(&model.feed().steady(), &SteadyDeckFeed::decksChanged, this, [this] { refresh(); });
    connect(&model, &AppModel::changed, this, [this] { refresh(); });
    connect(&DeckPanelRequests21AI::shared(), &DeckPanelRequests21AI::bpmField, this, [this](int d) {
        if (d == deck_ && isVisible()) keyboardBpmField();
    });
    refresh();
}

TintButton* GridEditPanel::add(QHBoxLayout* row, const QString& name, const QString& title, const char* help) {
    auto* b = new TintButton(title, Theme::loop(), this);
    b->setObjectName(name);
    b->setPointSize(10);
    b->setMinimumBox(QSize(20, 20));
    if (help) b->setToolTip(ui(help));
    row->addWidget(b);
    return b;
}

TintButton* GridEditPanel::button(const QString& name) const {
    return findChild<TintButton*>(name, Qt::FindDirectChildrenOnly);
}

double GridEditPanel::step() const {
    const GridEditModel::Deck* e = model_.gridEdit().deck(deck_);
    return e && e->coarseStep ? 0.003 : 0.001;
}

void GridEditPanel::refresh() {
    const GridEditModel::Deck* e = model_.gridEdit().deck(deck_);
    if (!e) return;
    const DeckDisplay& d = displayOf(model_.feed().steady().decks(), deck_);
    const bool locked = e->edits.isLocked();
    const bool gridKnown = d.snapshot && d.snapshot->gridBPM > 0;
    const bool fromHere = e->range == GridEditRange::fromPlayhead;
    auto setUsable = [this](const char* name, bool on) {
        TintButton* b = button(QString::fromLatin1(name));
        b->setEnabled(on);
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(b->graphicsEffect())) fade->setOpacity(on ? 1 : 0.45);
    };
    setUsable("undo", e->record.history.canUndo());
    setUsable("redo", e->record.history.canRedo());
    TintButton* lock = button(QStringLiteral("lock"));
    lock->setText(ui(locked ? "gridEdit.locked.label" : "gridEdit.lock"));
    lock->setOn(locked);
    TintButton* stepButton = button(QStringLiteral("step"));
    stepButton->setText(e->coarseStep ? QStringLiteral("3ms") : QStringLiteral("1ms"));
    stepButton->setOn(e->coarseStep);
    button(QStringLiteral("play"))->setText(d.snapshot && d.snapshot->playing ? QStringLiteral("||")
                                                                               : QStringLiteral("\u25B6"));
    button(QStringLiteral("all"))->setOn(!fromHere);
    button(QStringLiteral("here"))->setOn(fromHere);
    TintButton* metronome = button(QStringLiteral("metronome"));
    metronome->setText(e->metronome != 0 ? ui("gridEdit.metronome") + QLatin1Char(' ') + QString::number(e->metronome)
                                         : ui("gridEdit.metronome"));
    metronome->setOn(e->metronome > 0);
    bpm_->setEnabled(!locked && gridKnown);
    gridBpmChanged();
    const auto gain = model_.autoGainDB(deck_);
    gain_->setText(gain ? QString::fromStdString(formatString("%+.1f", {*gain})) : QStringLiteral("--"));
    const bool gainOn = model_.gridEdit().autoGainEnabled();
    gain_->setStyleSheet(QStringLiteral("color: %1;").arg((gainOn ? Theme::text() : Theme::muted()).name()));
    gain_->setToolTip(ui(gainOn ? "gridEdit.autoGain.help" : "gridEdit.autoGain.off"));
}

void GridEditPanel::gridBpmChanged() {
    const std::optional<double> bpm = gridSnapshotBpm(model_, deck_);
    if (bpmSeen_ && bpm == shownBpm_) return;
    // What is being typed is never overwritten by a change of tempo.
    if (bpm_->hasFocus()) return;
    bpmSeen_ = true;
    shownBpm_ = bpm;
    bpm_->setText(gridBpmText(bpm));
}

void GridEditPanel::submitBpm() {
    if (const auto bpm = typedBpm(bpm_->text())) model_.editGrid(deck_, GridEditOperation::setBPM(*bpm));
    bpm_->clearFocus();
    setFocus();
}

void GridEditPanel::keyboardBpmField() {
    const GridEditModel::Deck* e = model_.gridEdit().deck(deck_);
    const std::optional<double> bpm = gridSnapshotBpm(model_, deck_);
    if (!e || e->edits.isLocked() || !(bpm && *bpm > 0)) return;
    if (bpm_->hasFocus()) {
        bpm_->setText(gridBpmText(bpm));
        shownBpm_ = bpm;
        bpm_->clearFocus();
        return;
    }
    bpm_->setFocus();
}

void GridEditPanel::toBarStart() {
    const auto grid = model_.currentGrid(deck_);
    if (!grid) return;
    const double at = GridEdit::barStart(*grid, model_.engine().snapshot(deck_).position);
    model_.engine().send(EngineCommand::deckDouble(CommandKind::seek, deck_, std::isfinite(at) && at > 0 ? at : 0));
}

void GridEditPanel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Every showing starts from the deck's tempo.
    bpmSeen_ = false;
    refresh();
    if (!LayoutCheck::enabled()) return;
    const QString n = QString::number(deck_);
    auto& probes = ProbeRegistry::shared();
    probes.contentProbe(QStringLiteral("gridLock") + n, button(QStringLiteral("lock")),
                        [b = button(QStringLiteral("lock"))] { return b->text(); });
    probes.contentProbe(QStringLiteral("gridPads") + n, button(QStringLiteral("pads")), [] { return QString(); });
    probes.contentProbe(QStringLiteral("gridShiftRight") + n, button(QStringLiteral("shiftRight")),
                        [] { return QString(); });
    probes.contentProbe(QStringLiteral("gridDouble") + n, button(QStringLiteral("double")), [] { return QString(); });
}

void GridEditPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p, QRectF(rect()));
}

bool GridEditPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == gain_ && event->type() == QEvent::MouseButtonDblClick) {
        model_.resetAutoGain(deck_);
        return true;
    }
    if (watched == bpm_ && event->type() == QEvent::FocusOut) {
        // Leaving the field shows the deck's tempo again at its next change.
        bpmSeen_ = bpmSeen_ && shownBpm_ == gridSnapshotBpm(model_, deck_);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace sorvane
