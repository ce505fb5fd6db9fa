#include "app/deck_views/compact_deck.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/browser/track_list_gestures.h"
#include "app/deck_views/deck_controls_row.h"
#include "app/deck_views/deck_readouts.h"
#include "app/deck_views/overview_strip.h"
#include "app/deck_views/deck_view_placeholders.h"
#include "app/pad_views/pads_panel.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/app17_model.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {
const QString kDeckPrefix = QStringLiteral("sorvane.deck:");

// The deck panel's information block, drawn as a panel.
class InfoBlock : public PanelWidget {
public:
    using PanelWidget::PanelWidget;
};
}  // namespace

// ---- Deck drags ----

QString deckDragText(int deck) { return kDeckPrefix + QString::number(deck); }

std::optional<int> droppedDeck(const QString& text, int target) {
    if (!text.startsWith(kDeckPrefix)) return std::nullopt;
    bool ok = false;
    const QString rest = text.mid(kDeckPrefix.size());
    // Decimal digits only: no sign, no spaces.
    if (rest.isEmpty() || !std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int source = rest.toInt(&ok);
    if (!ok || source == target) return std::nullopt;
    return source;
}

// ---- CompactDeck ----

CompactDeck::CompactDeck(AppModel& model, int deck, bool pads, QWidget* parent)
    : QWidget(parent), model_(model), deck_(deck), pads_(pads) {
    setAcceptDrops(true);
    // Tracks dragged from the browser or a file manager load onto this deck; a deck's title
    // dragged here doubles that deck (the widget's own drop).
    DeckDropTarget::attach(this, model, deck);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);

    info_ = new InfoBlock(this);
    info_->setMinimumWidth(190);
    info_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* col = new QVBoxLayout(info_);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(4);

    // Header row.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    const QColor colour = Theme::deckColor(deck, Theme::muted());
    auto* number = makeLabel(QString::number(deck), 11, QFont::Bold, Qt::black, info_);
    number->setAlignment(Qt::AlignCenter);
    number->setFixedSize(18, 18);
    number->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;color:black;").arg(colour.name()));
    header->addWidget(number);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    title_ = new ElidedLabel(info_);
    title_->setFont(Theme::font(12, QFont::Bold));
    setTextColour(*title_, Theme::text());
    artist_ = new ElidedLabel(QStringLiteral(" "), info_);
    artist_->setFont(Theme::font(10));
    setTextColour(*artist_, Theme::muted());
    for (QLabel* l : {title_, artist_}) {
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        l->setTextFormat(Qt::PlainText);
    }
    title_->installEventFilter(this);
    title_->setCursor(Qt::OpenHandCursor);
    names->addWidget(title_);
    names->addWidget(artist_);
    header->addLayout(names, 1);
    bpm_ = makeLabel(QString(), 11, QFont::DemiBold, Theme::muted(), info_);
    header->addWidget(bpm_);
    key_ = new KeyChip(info_);
    key_->setToolTip(ui("deck.key.help"));
    key_->installEventFilter(this);
    header->addWidget(key_);
    clock_ = new LiveDeckClock(model, deck, !model.app17().elapsedLarge(deck), Theme::text(),
                               Theme::font(13, QFont::Bold), info_);
    clock_->setCursor(Qt::PointingHandCursor);
    clock_->installEventFilter(this);
    header->addWidget(clock_);
    col->addLayout(header);

    overview_ = new OverviewStrip(model, deck, 22, info_);
    col->addWidget(overview_);
    controls_ = new DeckControlsRow(model, deck, info_);
    col->addWidget(controls_);
    outer->addWidget(info_, 1, Qt::AlignTop);

    if (pads_) {
        padsPanel_ = new PadsPanel(model, deck, 4, 216, this);
        padsPanel_->setShortPads(true);  // two rows and the control row within the deck's height
        padsPanel_->setFixedHeight(info_->sizeHint().height());
        outer->addWidget(padsPanel_, 0, Qt::AlignTop);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const QString n = QString::number(deck);
    auto& probes = ProbeRegistry::shared();
    probes.layoutProbe(QStringLiteral("deck") + n, info_);
    probes.contentProbe(QStringLiteral("title") + n, title_, [this] { return title(); });
    probes.contentProbe(QStringLiteral("artist") + n, artist_, [this] { return artist(); });
    probes.contentProbe(QStringLiteral("bpmLive") + n, bpm_, [this] { return bpmText(); });
    probes.contentProbe(QStringLiteral("key") + n, key_, [this] { return keyText(); });
    refresh();
    refreshLive();
}

QSize CompactDeck::minimumSizeHint() const {
    return {std::max(190, info_->minimumSizeHint().width()), info_->minimumSizeHint().height()};
}

bool CompactDeck::padsVisible() const { return padsPanel_ && !padsPanel_->isHidden(); }

void CompactDeck::resizeEvent(QResizeEvent*) { fitPads(); }

void CompactDeck::fitPads() {
    if (!padsPanel_) return;
    // The pads show only when the deck (at least 190 pt) and the 216 pt pads fit side by side.
    const bool fits = model_.layout().padsShown() && width() >= 190 + 6 + 216;
    padsPanel_->setVisible(fits);
}

void CompactDeck::refresh() {
    const DeckDisplay& d = displayOf(model_.feed().steady().decks(), deck_);
    const QString t = d.track ? QString::fromStdString(d.track->title()) : ui("deck.empty");
    if (title_->text() != t) title_->setText(t);
    title_->setToolTip(d.track ? ui("deck.instantDoubles.help") : QString());
    const QString a = d.track && d.track->artist ? QString::fromStdString(*d.track->artist) : QStringLiteral(" ");
    if (artist_->text() != a) artist_->setText(a);

    const bool showBpm = d.snapshot && d.snapshot->loaded && d.snapshot->bpm > 0 && std::isfinite(d.snapshot->bpm);
    bpm_->setVisible(showBpm);
    if (showBpm) bpm_->setText(QString::asprintf("%.2f", d.snapshot->bpm));

    std::optional<MusicalKey> base;
    if (d.track && d.track->databaseKey) base = d.track->databaseKey->key;
    else if (d.track && d.track->analysis && d.track->analysis->key) base = *d.track->analysis->key;
    key_->setVisible(base.has_value());
    if (base) {
        const int semis = d.soundingSemitones();
        MusicalKey sounding = *base;
        sounding.tonic = ((base->tonic + semis % 12) % 12 + 12) % 12;
        const QString text = QString::fromStdString(sounding.camelot()) + (semis != 0 ? QStringLiteral("*") : QString());
        key_->setKey(sounding, text);
    }
    controls_->refresh();
    fitPads();
}

QString CompactDeck::keyText() const { return key_->isHidden() ? QString() : key_->text(); }

QString CompactDeck::clockText() const { return clock_->text(); }

void CompactDeck::refreshLive() {
    clock_->setRemaining(!model_.app17().elapsedLarge(deck_));
    clock_->refreshLive();
    overview_->refreshLive();
}

bool dragDeckTitle(QWidget* source, QEvent* event, QPoint& pressAt, int deck) {
    if (event->type() == QEvent::MouseButtonPress) {
        pressAt = static_cast<QMouseEvent*>(event)->pos();
        return false;
    }
    if (event->type() != QEvent::MouseMove) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (!(e->buttons() & Qt::LeftButton) || (e->pos() - pressAt).manhattanLength() < QApplication::startDragDistance())
        return false;
    auto* drag = new QDrag(source);
    auto* mime = new QMimeData;
    mime->setText(deckDragText(deck));
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
    return true;
}

bool CompactDeck::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_) {
        if (dragDeckTitle(this, event, pressAt_, deck_)) return true;
    } else if (watched == clock_ && event->type() == QEvent::MouseButtonRelease) {
        // The clock switches between remaining and elapsed time, as the time-mode buttons do.
        model_.app17().perform("TimeMode", deck_, true, 1.0f);
        refreshLive();
        return true;
    } else if (watched == key_ && event->type() == QEvent::MouseButtonDblClick) {
        model_.engine().send(EngineCommand::deckOnly(CommandKind::keyReset, deck_));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CompactDeck::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasText() && droppedDeck(e->mimeData()->text(), deck_)) e->acceptProposedAction();
}

void CompactDeck::dropEvent(QDropEvent* e) {
    const auto source = e->mimeData()->hasText() ? droppedDeck(e->mimeData()->text(), deck_) : std::nullopt;
    if (!source) return;
    e->acceptProposedAction();
    model_.instantDoubles(deck_, *source);
}

}  // namespace sorvane
