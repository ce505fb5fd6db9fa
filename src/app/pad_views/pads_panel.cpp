#include "app/pad_views/pads_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/fx_views/pad_fx_editor.h"
#include "app/pad_views/memory_cue_panel.h"
#include "app/pad_views/pad_row_layout.h"
#include "app/pad_views/pad_widgets.h"
#include "app/shell/probes.h"
#include "app/shell/shell_controls.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/decks/deck_panel_requests.h"
#include "app/deck_views/grid_edit_panel.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

constexpr int kPadding = 6;

TintButton* smallButton(const QString& title, bool compact, const char* help, QWidget* parent) {
    auto* b = new TintButton(title, Theme::loop(), parent);
    b->setPointSize(compact ? 9 : 10);
    b->setMinimumBox(compact ? QSize(18, 18) : QSize(24, 20));
    if (help) b->setToolTip(ui(help));
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One arrangement

PadsContent::PadsContent(PadsPanel& panel, bool wrapped) : QWidget(&panel), panel_(panel), wrapped_(wrapped) {
    grid_ = new QWidget(this);
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    for (int c = 0; c < panel.columns(); ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 10);
    }
    memory_ = new MemoryCuePanel(panel.model(), panel.deck(), this);
    memory_->hide();
    row_ = new QWidget(this);
    rowLayout_ = new PadControlRowLayout(row_, 6, 2);
}

bool PadsContent::compact() const { return wrapped_ || panel_.shortPads(); }

double PadsContent::regionHeight() const {
    const int columns = panel_.columns();
    if (panel_.state().memoryShown) return padGridHeight(columns, compact());
    double h = compact() ? 22 : 28;
    for (PadWidget* p : pads_)
        if (p) h = std::max(h, double(p->height()));
    const int rows = padRows(columns);
    return rows * h + (rows - 1) * 4;
}

int PadsContent::idealWidth() const { return rowLayout_->singleLineWidth(); }

int PadsContent::heightFor(int width) const {
    return int(regionHeight()) + (compact() ? 2 : 5) + rowLayout_->heightForWidth(std::max(0, width));
}

void PadsContent::resizeEvent(QResizeEvent*) { layoutChildren(); }

void PadsContent::layoutChildren() {
    const int region = int(regionHeight());
    grid_->setGeometry(0, 0, width(), region);
    memory_->setGeometry(0, 0, width(), region);
    const int top = region + (compact() ? 2 : 5);
    row_->setGeometry(0, top, width(), rowLayout_->heightForWidth(width()));
}

void PadsContent::refresh(const DeckDisplay& d) {
    const PadPanelState& state = panel_.state();
    const std::string& mode = d.padMode;
    if (state.memoryShown) {
        grid_->hide();
        memory_->show();
        memory_->refresh(d);
    } else {
        memory_->hide();
        auto* grid = static_cast<QGridLayout*>(grid_->layout());
        const int columns = std::max(1, panel_.columns());
        const bool compactPads = panel_.columns() >= 3 && panel_.fixedWidth().has_value();
        for (int i = 0; i < 8; ++i) {
            const PadCell cell = padCell(state, mode, i);
            PadWidget*& pad = pads_[size_t(i)];
            if (!pad || pad->kind() != cell.kind) {
                delete pad;  // a held pad releases as it goes
                pad = makePadWidget(cell.kind, panel_.model(), panel_.deck(), grid_);
                grid->addWidget(pad, i / columns, i % columns);
            }
            pad->setShort(compact());
            pad->setCompact(compactPads);
            pad->setInputs(cell, d);
        }
        grid_->show();
    }
    const std::string key = mode + (state.memoryShown ? "|memory" : "") +
                            std::to_string(int(padRowControls(state, mode)));
    if (key != rowKey_) {
        rowKey_ = key;
        buildRow(d);
    }
    for (const auto& update : rowUpdates_) update();
    rowLayout_->invalidate();
    layoutChildren();
}

QAbstractButton* PadsContent::button(const QString& name) const { return row_->findChild<QAbstractButton*>(name); }

void PadsContent::buildRow(const DeckDisplay& d) {
    while (QLayoutItem* item = rowLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rowUpdates_.clear();
    rowProbes_.clear();
    PadsPanel& panel = panel_;
    const QString n = QString::number(panel.deck());

    modeMenu_ = new QToolButton(row_);
    modeMenu_->setObjectName(QStringLiteral("padMode"));
    modeMenu_->setAutoRaise(true);
    modeMenu_->setPopupMode(QToolButton::InstantPopup);
    modeMenu_->setFont(Theme::font(11, QFont::Bold));
    modeMenu_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 1px 2px; color: %1; }"
                                            "QToolButton::menu-indicator { image: none; width: 0; }")
                                 .arg(Theme::text().name()));
    auto* menu = new QMenu(modeMenu_);
    for (const auto& m : PadTables::modes()) {
        const std::string id = m.id;
        menu->addAction(ui(m.key), [&panel, id] { panel.chooseMode(id); });
    }
    modeMenu_->setMenu(menu);
    rowLayout_->addWidget(modeMenu_, true);
    QToolButton* modeMenu = modeMenu_;
    rowUpdates_.push_back([modeMenu, &panel] { modeMenu->setText(panel.modeTitle()); });
    rowProbes_.emplace_back(QStringLiteral("padMode") + n, modeMenu_);

    if (panel.columns() == 2) {
        auto* grid = smallButton(ui("gridEdit.grid"), false, "gridEdit.open.help", row_);
        grid->setObjectName(QStringLiteral("gridEdit"));
        // Every opening starts with edits on the whole track.
        QObject::connect(grid, &QAbstractButton::clicked, grid, [&panel] {
            GridEditModel& edit = panel.model().gridEdit();
            if (const GridEditModel::Deck* e = edit.deck(panel.deck())) {
                GridEditModel::Deck d = *e;
                d.shown = true;
                d.range = GridEditRange::wholeTrack;
                edit.setDeck(panel.deck() - 1, d);
            }
        });
        rowLayout_->addWidget(grid, true);
        rowProbes_.emplace_back(QStringLiteral("gridOpen") + n, grid);
    }

    using C = PadRowControls;
    using St = PadPanelState::Step;
    auto stepButton = [&](const QString& title, const char* help, St step, const char* name) {
        auto* b = smallButton(title, false, help, row_);
        b->setObjectName(QString::fromLatin1(name));
        QObject::connect(b, &QAbstractButton::clicked, b, [&panel, step] { panel.stepPage(step); });
        rowLayout_->addWidget(b, false);
        return b;
    };
    const QString up = QStringLiteral("\u25B2"), down = QStringLiteral("\u25BC");
    switch (padRowControls(panel.state(), d.padMode)) {
    case C::memorySave: {
        auto* b = smallButton(ui("memory.save"), true, "memory.save.help", row_);
        b->setObjectName(QStringLiteral("memSave"));
        QObject::connect(b, &QAbstractButton::clicked, b, [&panel] { panel.saveMemoryCue(); });
        rowLayout_->addWidget(b, false);
        rowProbes_.emplace_back(QStringLiteral("memSave") + n, b);
        break;
    }
    case C::bank: {
        auto* b = stepButton(QString(), "pads.bank.help", St::bank, "padBank");
        rowUpdates_.push_back([b, &panel] {
            b->setText(panel.state().hotCueBank == 0 ? QStringLiteral("I\u2013P") : QStringLiteral("A\u2013H"));
        });
        rowProbes_.emplace_back(QStringLiteral("padBank") + n, b);
        break;
    }
    case C::beatJump:
        stepButton(up, "pads.jumpSmaller", St::jumpSmaller, "up");
        stepButton(down, "pads.jumpLarger", St::jumpLarger, "down");
        break;
    case C::beatLoop:
        stepButton(up, "pads.scrollUp", St::loopUp, "up");
        stepButton(down, "pads.scrollDown", St::loopDown, "down");
        break;
    case C::keyShift:
        stepButton(up, "pads.scrollUp", St::keyUp, "up");
        stepButton(down, "pads.scrollDown", St::keyDown, "down");
        break;
    case C::padFx: {
        for (const char* which : {"PadFx1", "PadFx2"}) {
            const std::string id = which;
            auto* b = smallButton(QString(QLatin1Char(which[5])), true, nullptr, row_);
            b->setObjectName(QString::fromLatin1(which));
            QObject::connect(b, &QAbstractButton::clicked, b, [&panel, id] { panel.chooseMode(id); });
            rowLayout_->addWidget(b, false);
            rowUpdates_.push_back([b, &panel, id] { b->setOn(panel.mode() == id); });
        }
        auto* page = smallButton(down, true, "pads.scrollDown", row_);
        page->setObjectName(QStringLiteral("fxPage"));
        QObject::connect(page, &QAbstractButton::clicked, page, [&panel] { panel.stepPage(St::fxPage); });
        rowLayout_->addWidget(page, false);
        rowUpdates_.push_back([page, &panel, up, down] {
            const bool second = panel.state().padFxPage == 1;
            page->setText(second ? up : down);
            page->setToolTip(ui(second ? "pads.scrollUp" : "pads.scrollDown"));
        });
        auto* edit = new PadFxEditButton(panel.model().fxParity(), row_);
        edit->setObjectName(QStringLiteral("padFxEdit"));
        rowLayout_->addWidget(edit, false);
        rowProbes_.emplace_back(QStringLiteral("padFxEdit") + n, edit);
        break;
    }
    case C::stems: {
        auto* b = smallButton(ui("stems.mute"), true, "stems.muteSolo.help", row_);
        b->setObjectName(QStringLiteral("stemsMuteSolo"));
        markNotYet(*b, ui("stems.mute"));
        rowLayout_->addWidget(b, false);
        break;
    }
    case C::keyboard: {
        Wave4State* w = &panel.model().wave4();
        const int deck = panel.deck();
        auto* choose = smallButton(ui("keyboard.choose"), false, "keyboard.choose.help", row_);
        choose->setObjectName(QStringLiteral("kbChoose"));
        QObject::connect(choose, &QAbstractButton::clicked, choose, [&panel] { panel.chooseMode("Keyboard"); });
        rowLayout_->addWidget(choose, false);
        auto pageButton = [&](const QString& title, const char* help, int step, const char* name) {
            auto* b = smallButton(title, false, help, row_);
            b->setObjectName(QString::fromLatin1(name));
            QObject::connect(b, &QAbstractButton::clicked, b, [&panel, w, deck, step] {
                w->pads().keyboardPageStep(step, deck);
                panel.refresh();
            });
            rowLayout_->addWidget(b, false);
            return b;
        };
        auto* pageUp = pageButton(up, "pads.scrollUp", -1, "kbUp");
        auto* pageDown = pageButton(down, "pads.scrollDown", +1, "kbDown");
        auto* page = makeLabel(QString(), 9, QFont::Bold, Theme::muted(), row_);
        page->setObjectName(QStringLiteral("kbPage"));
        rowLayout_->addWidget(page, false);
        rowUpdates_.push_back([w, deck, pageUp, pageDown, page] {
            const int now = w->keyboardPageNow(deck);
            const bool cue = w->pads().keyboardCue(deck).has_value();
            pageUp->setEnabled(cue && now >= 2);
            pageDown->setEnabled(cue && now <= 4);
            page->setText(QString::number(now) + QStringLiteral("/5"));
        });
        rowProbes_.emplace_back(QStringLiteral("kbChoose") + n, choose);
        rowProbes_.emplace_back(QStringLiteral("kbUp") + n, pageUp);
        rowProbes_.emplace_back(QStringLiteral("kbDown") + n, pageDown);
        rowProbes_.emplace_back(QStringLiteral("kbPage") + n, page);
        break;
    }
    case C::sampler:
    case C::none: break;
    }
    for (int i = 0; i < rowLayout_->count(); ++i)
        if (QWidget* w = rowLayout_->itemAt(i)->widget()) w->show();
}

void PadsContent::registerProbes() {
    if (!LayoutCheck::enabled()) return;
    auto& probes = ProbeRegistry::shared();
    const QString n = QString::number(panel_.deck());
    for (const auto& [name, widget] : rowProbes_) {
        QPointer<QWidget> w(widget);
        PadsPanel* panel = &panel_;
        probes.contentProbe(name, widget, [w, panel, name]() -> QString {
            if (!w) return {};
            if (name.startsWith(QStringLiteral("padMode"))) return panel->modeTitle();
            if (name.startsWith(QStringLiteral("padFxEdit")))
                return panel->model().fxParity().padFxEditing() ? QStringLiteral("on") : QString();
            if (name.startsWith(QStringLiteral("kbPage")))
                return QString::number(panel->model().wave4().keyboardPageNow(panel->deck()));
            if (auto* b = qobject_cast<QAbstractButton*>(w.data()); b && name.startsWith(QStringLiteral("padBank")))
                return b->text();
            return {};
        });
    }
    if (panel_.state().memoryShown) {
        memory_->registerProbes();
        return;
    }
    for (int i = 0; i < 8; ++i) {
        PadWidget* pad = pads_[size_t(i)];
        if (!pad) continue;
        const QString place = n + QStringLiteral("_") + QString::number(i);
        probes.contentProbe(QStringLiteral("pad") + place, pad, [] { return QString(); });
        if (auto* p = dynamic_cast<DeckPadView*>(pad)) {
            const QString slot = n + QStringLiteral("_") + QString::number(p->cell().index);
            if (p->content().hasBadge) probes.contentProbe(QStringLiteral("padBadge") + slot, p, [p] { return p->content().badge; });
            probes.contentProbe(QStringLiteral("padText") + slot, p, [p] { return p->content().label; });
        } else if (auto* fx = dynamic_cast<PadFxPadView*>(pad)) {
            AppModel* model = &panel_.model();
            probes.contentProbe(QStringLiteral("padFxName") + n + QStringLiteral("_") + QString::number(fx->slot()), fx,
                                [fx, model] {
                                    auto preset = model->fxParity().padFxPreset(fx->slot());
                                    return preset ? QString::fromStdString(preset->name()) : QStringLiteral("\u2014");
                                });
        } else if (auto* kb = dynamic_cast<KeyboardScreenPadView*>(pad); kb && !kb->choosing()) {
            probes.contentProbe(QStringLiteral("kbText") + place, kb, [kb] { return kb->text(); });
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The panel

PadsPanel::PadsPanel(AppModel& model, int deck, int columns, std::optional<int> width, QWidget* parent)
    : QWidget(parent), model_(model), deck_(std::clamp(deck, 1, kDeckCount)), columns_(std::max(1, columns)), width_(width) {
    normal_ = new PadsContent(*this, false);
    wrapped_ = new PadsContent(*this, true);
    wrapped_->hide();
    QSizePolicy policy(width ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (width) setFixedWidth(*width);

    connect(&model.feed().steady(), &SteadyDeckFeed::decksChanged, this, [this] { refresh(); });
    connect(&model.fxParity(), &EffectsParityModel::changed, this, [this] { refresh(); });
    connect(&model.wave4(), &Wave4State::changed, this, [this] { refresh(); });
    connect(&DeckPanelRequests21AI::shared(), &DeckPanelRequests21AI::memoryPage, this, [this](int d) {
        if (d == deck_ && isVisible() && DeckPanelRequests21AI::shared().takeMemoryPage(d)) showMemory(true);
    });
    connect(&ProbeHooks::shared(), &ProbeHooks::memoryPanel, this, [this](int d, bool shown) {
        if (d < 1 || d > kDeckCount || d != deck_) return;  // a message for no deck is dropped
        showMemory(shown);
    });
    followDeck(true);
    refresh();
}

PadsPanel::~PadsPanel() = default;

const DeckDisplay& PadsPanel::display() const { return model_.feed().steady().decks()[size_t(deck_ - 1)]; }

std::string PadsPanel::mode() const { return display().padMode; }

QString PadsPanel::modeTitle() const { return ui(state_.modeTitleKey(mode())); }

PadsContent* PadsPanel::shown() const { return showingWrapped_ ? wrapped_ : normal_; }

void PadsPanel::setShortPads(bool shortPads) {
    if (shortPads == shortPads_) return;
    shortPads_ = shortPads;
    refresh();
}

void PadsPanel::followDeck(bool always) {
    const PadView& v = display().padView;
    if (!always && followed_ && *followed_ == v) return;
    state_.follow(v, mode());
    followed_ = v;
}

void PadsPanel::refresh() {
    followDeck(false);
    const DeckDisplay& d = display();
    normal_->refresh(d);
    wrapped_->refresh(d);
    choose();
    if (LayoutCheck::enabled() && isVisible()) shown()->registerProbes();
}

void PadsPanel::chooseMode(const std::string& id) {
    if (id == "MemoryCue") {
        state_.memoryShown = true;
        refresh();
        return;
    }
    state_.memoryShown = false;
    model_.setPadMode(id, deck_);
    refresh();
}

void PadsPanel::stepPage(PadPanelState::Step step) {
    if (state_.step(step)) model_.setPadView(state_.published(mode(), display().padView), deck_);
    refresh();
}

void PadsPanel::saveMemoryCue() { model_.memoryPanel(AppModel::MemoryAction::save, deck_); }

void PadsPanel::showMemory(bool shown) {
    state_.memoryShown = shown;
    refresh();
}

void PadsPanel::choose() {
    const int inner = width() - 2 * kPadding;
    const bool wrap = normal_->idealWidth() > inner;
    if (wrap != showingWrapped_) {
        showingWrapped_ = wrap;
        normal_->setVisible(!wrap);
        wrapped_->setVisible(wrap);
        if (LayoutCheck::enabled()) shown()->registerProbes();
        updateGeometry();
    }
    PadsContent* c = shown();
    const QRect area(kPadding, kPadding, std::max(0, inner), c->heightFor(inner));
    if (c->geometry() != area) {
        c->setGeometry(area);
        updateGeometry();
    }
}

int PadsPanel::heightForWidth(int width) const {
    const int inner = width - 2 * kPadding;
    const PadsContent* c = normal_->idealWidth() > inner ? wrapped_ : normal_;
    return c->heightFor(inner) + 2 * kPadding;
}

QSize PadsPanel::sizeHint() const {
    const int w = width_ ? *width_ : normal_->idealWidth() + 2 * kPadding;
    return {w, heightForWidth(w)};
}

QSize PadsPanel::minimumSizeHint() const {
    const int w = width_ ? *width_ : std::min(wrapped_->idealWidth(), 160) + 2 * kPadding;
    return {w, heightForWidth(w)};
}

void PadsPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    choose();
}

void PadsPanel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    followDeck(true);
    if (DeckPanelRequests21AI::shared().takeMemoryPage(deck_)) state_.memoryShown = true;
    ProbeRegistry::shared().layoutProbe(QStringLiteral("pads") + QString::number(deck_), this);
    refresh();
    if (LayoutCheck::enabled()) shown()->registerProbes();
}

void PadsPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p, QRectF(rect()));
}

// ---------------------------------------------------------------------------------------------

DeckPadArea::DeckPadArea(AppModel& model, int deck, bool shortPads, QWidget* parent)
    : QWidget(parent), model_(model), deck_(deck) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    pads_ = new PadsPanel(model, deck, 2, GridEditPanel::panelWidth, this);
    pads_->setShortPads(shortPads);
    col->addWidget(pads_);
    grid_ = new GridEditPanel(model, deck, this);
    col->addWidget(grid_);
    // As tall as the jog panel beside it; the pads stay at the top.
    setFixedSize(GridEditPanel::panelWidth, 236);
    // Whoever opens or closes the grid panel, the area follows.
    QObject::connect(&model.gridEdit(), &GridEditModel::changed, this, [this] { follow(); });
    follow();
}

void DeckPadArea::follow() {
    const GridEditModel::Deck* e = model_.gridEdit().deck(deck_);
    const bool shown = e && e->shown;
    if (grid_->isVisibleTo(this) == shown && pads_->isVisibleTo(this) == !shown) return;
    pads_->setVisible(!shown);
    grid_->setVisible(shown);
}

void DeckPadArea::refresh() {
    if (pads_->isVisibleTo(this)) pads_->refresh();
}

}  // namespace sorvane
