#include "app/deck_views/phrase_editor.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "analysis/phrase_analyzer.h"
#include "app/deck_views/phrase_drawing.h"
#include "app/shell/canvas.h"
#include "app/shell/probes.h"
#include "app/shell/shell_controls.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace {

constexpr double kStripHeight = 30;
constexpr double kBoundaryReach = 4;
constexpr double kClickSlack = 3;

const std::array<Phrase::Kind, 7> kPhraseKinds = {Phrase::Kind::intro, Phrase::Kind::verse,  Phrase::Kind::up,
                                                  Phrase::Kind::chorus, Phrase::Kind::down, Phrase::Kind::bridge,
                                                  Phrase::Kind::outro};

double stripDuration(const AppModel& model, int deck) {
    const DeckDisplay& d = displayOf(const_cast<AppModel&>(model).feed().decks(), deck);
    return PhraseDrawing::axisDuration(d.snapshot ? d.snapshot->duration : 0);
}

TintButton* phraseButton(const QString& title, const char* help, QWidget* parent) {
    auto* b = new TintButton(title, Theme::loop(), parent);
    b->setPointSize(10);
    b->setMinimumBox(QSize(20, 20));
    b->setToolTip(ui(help));
    return b;
}

}  // namespace

PhraseStrip::PhraseStrip(AppModel& model, int deck, QWidget* parent) : QWidget(parent), model_(model), deck_(deck) {
    setFixedHeight(int(kStripHeight));
    setMouseTracking(false);
}

void PhraseStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor(0, 0, 0, 89));
    const auto grid = model_.currentGrid(deck_);
    if (!grid) return;
    PainterCanvas canvas(p);
    const QSizeF size(width(), height());
    const DeckDisplay& d = displayOf(model_.feed().decks(), deck_);
    const double D = stripDuration(model_, deck_);
    const GridEditModel::Deck* entry = model_.gridEdit().deck(deck_);
    PhraseDrawing::BlockStyle style;
    style.height = size.height() - 6;
    style.selected = entry ? entry->selectedBar : std::nullopt;
    PhraseDrawing::drawBlocks(canvas, size, D, *grid, model_.phrases(deck_), style);
    if (d.vocal) PhraseDrawing::drawVocalStrip(canvas, size, D, *d.vocal);
    if (d.snapshot) canvas.fillRect(QRectF(size.width() * d.snapshot->position / D - 1, 0, 2, size.height()), Qt::white);
}

void PhraseStrip::mousePressEvent(QMouseEvent* e) {
    pressX_ = e->position().x();
    dragging_.reset();
    const auto grid = model_.currentGrid(deck_);
    if (!grid) return;
    const auto list = model_.phrases(deck_);
    const double D = stripDuration(model_, deck_);
    for (size_t i = 1; i < list.size(); ++i)
        if (std::fabs(PhraseDrawing::blockStart(i, list, width(), D, *grid) - pressX_) <= kBoundaryReach) {
            dragging_ = i;
            break;
        }
    if (dragging_) dragTo(pressX_);
}

void PhraseStrip::dragTo(double x) {
    const auto grid = model_.currentGrid(deck_);
    if (!grid || !dragging_) return;
    const int64_t bar = PhraseDrawing::barAt(x, width(), stripDuration(model_, deck_), *grid);
    const int64_t index = int64_t(*dragging_);
    model_.editPhrases(deck_, [index, bar](const std::vector<Phrase>& list) {
        return PhraseEdit::moveBoundary(list, index, bar);
    });
}

void PhraseStrip::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_) dragTo(e->position().x());
}

void PhraseStrip::mouseReleaseEvent(QMouseEvent* e) {
    const double x = e->position().x();
    const bool click = !dragging_ && std::fabs(x - pressX_) < kClickSlack;
    dragging_.reset();
    if (!click) return;
    const auto grid = model_.currentGrid(deck_);
    const GridEditModel::Deck* entry = model_.gridEdit().deck(deck_);
    if (!grid || !entry) return;
    const int64_t bar = PhraseDrawing::barAt(x, width(), stripDuration(model_, deck_), *grid);
    if (entry->cutMode) {
        model_.editPhrases(deck_, [bar](const std::vector<Phrase>& list) { return PhraseEdit::cut(list, bar); });
        return;
    }
    const auto list = model_.phrases(deck_);
    GridEditModel::Deck changed = *entry;
    const auto i = PhraseEdit::index(bar, list);
    changed.selectedBar = i && *i < list.size() ? std::optional<int64_t>(list[*i].startBar) : std::nullopt;
    model_.gridEdit().setDeck(deck_ - 1, changed);
}

PhraseEditor::PhraseEditor(AppModel& model, int deck, QWidget* parent) : QWidget(parent), model_(model), deck_(deck) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    strip_ = new PhraseStrip(model, deck, this);
    col->addWidget(strip_);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    cut_ = phraseButton(ui("phrase.cut"), "phrase.cut.help", this);
    QObject::connect(cut_, &QAbstractButton::clicked, this, [this] {
        if (const GridEditModel::Deck* e = model_.gridEdit().deck(deck_)) {
            GridEditModel::Deck d = *e;
            d.cutMode = !d.cutMode;
            model_.gridEdit().setDeck(deck_ - 1, d);
        }
    });
    kind_ = new QToolButton(this);
    kind_->setAutoRaise(true);
    kind_->setPopupMode(QToolButton::InstantPopup);
    kind_->setFont(Theme::font(10, QFont::Bold));
    kind_->setToolTip(ui("phrase.type.help"));
    kind_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 1px 2px; color: %1; }"
                                        "QToolButton::menu-indicator { image: none; width: 0; }")
                             .arg(Theme::text().name()));
    auto* menu = new QMenu(kind_);
    for (size_t k = 0; k < kPhraseKinds.size(); ++k)
        menu->addAction(ui(std::string("phrase.kind.") + Phrase::toString(kPhraseKinds[k])),
                        [this, k] { chooseKind(int(k)); });
    kind_->setMenu(menu);
    clear_ = phraseButton(ui("phrase.clear"), "phrase.clear.help", this);
    QObject::connect(clear_, &QAbstractButton::clicked, this, [this] {
        model_.editPhrases(deck_, [](const std::vector<Phrase>&) { return PhraseEdit::clear(); });
    });
    row->addWidget(cut_);
    row->addWidget(kind_);
    row->addStretch(1);
    row->addWidget(clear_);
    col->addLayout(row);

    // The strip follows the playhead at the refresh tick; the rest follows the edits.
    QObject::connect(&model.feed(), &DeckFeed::decksChanged, strip_, [this] { strip_->update(); });
    QObject::connect(&model.gridEdit(), &GridEditModel::changed, this, [this] { refresh(); });
    refresh();
}

QString PhraseEditor::selectedName() const {
    const auto list = model_.phrases(deck_);
    if (list.empty()) return ui("phrase.none");
    const GridEditModel::Deck* e = model_.gridEdit().deck(deck_);
    const int64_t bar = e && e->selectedBar ? *e->selectedBar : 0;
    const auto i = PhraseEdit::index(bar, list);
    return PhraseDrawing::label(list[i && *i < list.size() ? *i : 0]);
}

void PhraseEditor::chooseKind(int kindIndex) {
    if (kindIndex < 0 || kindIndex >= int(kPhraseKinds.size())) return;
    const Phrase::Kind kind = kPhraseKinds[size_t(kindIndex)];
    const GridEditModel::Deck* e = model_.gridEdit().deck(deck_);
    int64_t bar = 0;
    if (e && e->selectedBar) {
        bar = *e->selectedBar;
    } else if (const auto grid = model_.currentGrid(deck_)) {
        const DeckDisplay& d = displayOf(model_.feed().decks(), deck_);
        bar = grid->barAt(d.snapshot ? d.snapshot->position : 0);
    }
    model_.editPhrases(deck_, [bar, kind](const std::vector<Phrase>& list) { return PhraseEdit::setKind(list, bar, kind); });
}

void PhraseEditor::refresh() {
    const GridEditModel::Deck* e = model_.gridEdit().deck(deck_);
    cut_->setOn(e && e->cutMode);
    kind_->setText(selectedName());
    kind_->setEnabled(!model_.phrases(deck_).empty());
    strip_->update();
}

void PhraseEditor::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    refresh();
    if (!LayoutCheck::enabled()) return;
    const QString n = QString::number(deck_);
    auto& probes = ProbeRegistry::shared();
    probes.contentProbe(QStringLiteral("phraseStrip") + n, strip_, [] { return QString(); });
    probes.contentProbe(QStringLiteral("phraseCut") + n, cut_, [] { return QString(); });
    probes.contentProbe(QStringLiteral("phraseName") + n, kind_, [this] { return selectedName(); });
    probes.contentProbe(QStringLiteral("phraseClear") + n, clear_, [] { return QString(); });
}

}  // namespace sorvane
