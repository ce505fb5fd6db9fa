#include "app/mixer_views/track_info.h"

#include "app/browser/track_list_gestures.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/deck_views/compact_deck.h"
#include "app/deck_views/overview_strip.h"
#include "app/shell/probes.h"
#include "model/app/app17_model.h"
#include "model/app/app_model.h"
#include "model/app/format.h"
#include "model/app/preferences16.h"
#include "model/app/ui_text.h"
#include "platform/defaults.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

void setIfChanged(QLabel* l, const QString& text) {
    if (l->text() != text) l->setText(text);
}

}  // namespace

// ---- Artwork ----

Artwork::Artwork(int deck, QWidget* parent) : QWidget(parent), deck_(deck) {
    setFixedSize(36, 36);
    setAttribute(Qt::WA_Hover);
    ProbeRegistry::shared().contentProbe(QStringLiteral("artwork") + QString::number(deck), this,
                                         [this] { return probeText(); });
}

void Artwork::set(const QImage& image, std::function<void()> onUnload) {
    const bool changed = image.cacheKey() != image_.cacheKey() || bool(onUnload) != bool(onUnload_);
    image_ = image;
    onUnload_ = std::move(onUnload);
    if (changed) update();
}

void Artwork::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    update();
}

QString Artwork::probeText() const {
    if (ejectShown()) return QStringLiteral("eject");
    if (!image_.isNull()) return QStringLiteral("image %1x%2").arg(image_.width()).arg(image_.height());
    return QStringLiteral("placeholder");
}

void Artwork::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);
    const QRectF box(rect());
    if (!image_.isNull()) {
        // Fill the box keeping the aspect; the clip crops the rest.
        const QSizeF s = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()),
                    image_);
    } else {
        p.fillRect(box, Theme::panelHigh());
        paintGlyph(p, QRectF(10.5, 10.5, 15, 15), Glyph::musicNote, Theme::muted());
    }
    if (ejectShown()) {
        p.fillRect(box, QColor(0, 0, 0, 140));
        paintGlyph(p, QRectF(11.5, 11.5, 13, 13), Glyph::eject, Qt::white);
    }
}

void Artwork::enterEvent(QEnterEvent*) {
    setHovering(true);
    setToolTip(onUnload_ ? ui("deck.unload.help") : QString());
}

void Artwork::leaveEvent(QEvent*) { setHovering(false); }

void Artwork::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && ejectShown() && rect().contains(e->position().toPoint())) onUnload_();
}

// ---- TrackInfo ----

TrackInfo::TrackInfo(AppModel& model, int deck, QWidget* parent) : PanelWidget(parent), model_(model), deck_(deck) {
    setAcceptDrops(true);
    // Tracks dragged from the browser or a file manager load onto this deck.
    DeckDropTarget::attach(this, model, deck);
    const QColor colour = Theme::deckColor(deck, Theme::muted());
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);

    auto* badge = makeLabel(QString::number(deck), 11, QFont::Bold, Qt::black, this);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(18, 18);
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;color:black;").arg(colour.name()));
    top->addWidget(badge, 0, Qt::AlignVCenter);
    artwork_ = new Artwork(deck, this);
    top->addWidget(artwork_, 0, Qt::AlignVCenter);

    // Title and the artist row.
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    title_ = new ElidedLabel(this);
    title_->setFont(Theme::font(14, QFont::Bold));
    setTextColour(*title_, Theme::text());
    title_->setTextFormat(Qt::PlainText);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    title_->setCursor(Qt::OpenHandCursor);
    title_->installEventFilter(this);
    names->addWidget(title_);
    auto* artistRow = new QHBoxLayout;
    artistRow->setSpacing(8);
    artist_ = new ElidedLabel(QStringLiteral(" "), this);
    artist_->setFont(Theme::font(11));
    setTextColour(*artist_, Theme::muted());
    artist_->setTextFormat(Qt::PlainText);
    artist_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    artistRow->addWidget(artist_, 1);
    bpm_ = makeLabel(QString(), 11, QFont::DemiBold, Theme::muted(), this);
    artistRow->addWidget(bpm_);
    key_ = makeLabel(QString(), 10, QFont::Bold, Qt::black, this);
    key_->setAlignment(Qt::AlignCenter);
    key_->setToolTip(ui("deck.key.help"));
    key_->installEventFilter(this);
    artistRow->addWidget(key_);
    shift_ = makeLabel(QString(), 11, QFont::DemiBold, Theme::muted(), this);
    artistRow->addWidget(shift_);
    names->addLayout(artistRow);
    top->addLayout(names, 1);

    // The clock pair: one click target swapping elapsed and remaining.
    clocks_ = new QWidget(this);
    auto* clockCol = new QVBoxLayout(clocks_);
    clockCol->setContentsMargins(0, 0, 0, 0);
    clockCol->setSpacing(0);
    upper_ = makeLabel(QString(), 18, QFont::Bold, Theme::text(), clocks_);
    lower_ = makeLabel(QString(), 11, QFont::DemiBold, Theme::muted(), clocks_);
    for (QLabel* l : {upper_, lower_}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(QFontMetrics(l->font()).horizontalAdvance(QStringLiteral("-00:00.0")));
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        clockCol->addWidget(l);
    }
    clocks_->setToolTip(ui("deck.timeMode.help"));
    clocks_->setCursor(Qt::PointingHandCursor);
    clocks_->installEventFilter(this);
    top->addWidget(clocks_, 0, Qt::AlignVCenter);

    auto send = [this](const EngineCommand& c) { model_.engine().send(c); };
    autoCue_ = new TintButton(ui("deck.autoCue"), colour, this);
    autoCue_->setToolTip(ui("deck.autoCue.help"));
    connect(autoCue_, &QAbstractButton::clicked, this, [this] { model_.autoCue(deck_); });
    top->addWidget(autoCue_, 0, Qt::AlignVCenter);

    auto* keyCol = new QVBoxLayout;
    keyCol->setSpacing(3);
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(2);
    down_ = new SmallButton(QStringLiteral("-"), false, this);
    down_->setToolTip(ui("deck.semitoneDown"));
    down_->action = [this, send] { send(EngineCommand::deckInt(CommandKind::semitone, deck_, -1)); };
    keySync_ = new TintButton(ui("deck.keySync"), colour, this);
    connect(keySync_, &QAbstractButton::clicked, this, [this, send] {
        const auto& s = steady().snapshot;
        send(EngineCommand::deckBool(CommandKind::keySync, deck_, !(s && s->keySync)));
    });
    up_ = new SmallButton(QStringLiteral("+"), false, this);
    up_->setToolTip(ui("deck.semitoneUp"));
    up_->action = [this, send] { send(EngineCommand::deckInt(CommandKind::semitone, deck_, 1)); };
    keyRow->addWidget(down_);
    keyRow->addWidget(keySync_);
    keyRow->addWidget(up_);
    keyCol->addLayout(keyRow);
    beatSync_ = new TintButton(ui("deck.beatSync"), colour, this);
    connect(beatSync_, &QAbstractButton::clicked, this,
            [this, send] { send(EngineCommand::deckOnly(CommandKind::toggleSync, deck_)); });
    keyCol->addWidget(beatSync_, 0, Qt::AlignHCenter);
    top->addLayout(keyCol);
    top->setAlignment(keyCol, Qt::AlignVCenter);

    syncRate_ = new TintButton(syncRateLabel(1), colour, this);
    syncRate_->setToolTip(ui("deck.syncRate.help"));
    connect(syncRate_, &QAbstractButton::clicked, this, [this, send] {
        const auto engine = model_.engine().mixEngine();
        const double rate = engine ? engine->nextSyncRate(deck_) : 1;
        send(EngineCommand::deckDouble(CommandKind::setSyncRate, deck_, rate));
    });
    top->addWidget(syncRate_, 0, Qt::AlignVCenter);
    master_ = new TintButton(ui("deck.master"), colour, this);
    connect(master_, &QAbstractButton::clicked, this,
            [this, send] { send(EngineCommand::deckOnly(CommandKind::setMaster, deck_)); });
    top->addWidget(master_, 0, Qt::AlignVCenter);
    col->addLayout(top);

    overview_ = new OverviewStrip(model, deck, 28, this);
    col->addWidget(overview_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const QString n = QString::number(deck);
    auto& probes = ProbeRegistry::shared();
    probes.layoutProbe(QStringLiteral("deck") + n, this);
    probes.contentProbe(QStringLiteral("title") + n, title_, [this] { return title(); });
    probes.contentProbe(QStringLiteral("artist") + n, artist_, [this] { return artist(); });
    probes.contentProbe(QStringLiteral("bpm") + n, bpm_, [this] { return bpmText(); });
    probes.contentProbe(QStringLiteral("key") + n, key_, [this] { return keyText(); });
    probes.contentProbe(QStringLiteral("elapsed") + n, clocks_, [this] {
        return model_.app17().elapsedLarge(deck_) ? upper_->text() : lower_->text();
    });
    probes.contentProbe(QStringLiteral("remaining") + n, clocks_, [this] {
        return model_.app17().elapsedLarge(deck_) ? lower_->text() : upper_->text();
    });
    refresh();
    refreshLive();
}

const DeckDisplay& TrackInfo::steady() const { return displayOf(model_.feed().steady().decks(), deck_); }

QString TrackInfo::titleOf(const DeckDisplay& d) {
    return d.track ? QString::fromStdString(d.track->title()) : ui("deck.empty");
}

QString TrackInfo::syncRateLabel(double multiplier) {
    if (multiplier == 2) return QStringLiteral("\u00D72");
    if (multiplier == 0.5) return QStringLiteral("\u00D7\u00BD");
    return QStringLiteral("\u00D71");
}

QColor TrackInfo::shiftColour() const { return shift_->palette().color(QPalette::WindowText); }

void TrackInfo::refresh() {
    const DeckDisplay& d = steady();
    const auto& s = d.snapshot;
    const Preferences16::Values prefs = Preferences16::load(Defaults::standard());

    // Artwork: decoded once per picture the deck publishes.
    if (d.artwork != artworkBytes_) {
        artworkBytes_ = d.artwork;
        decoded_ = QImage();
        if (d.artwork && d.artwork->size() <= size_t(std::numeric_limits<int>::max()))
            decoded_.loadFromData(reinterpret_cast<const uchar*>(d.artwork->data()), int(d.artwork->size()));
    }
    std::function<void()> unload;
    if (d.track) unload = [this] { model_.unload(deck_); };
    artwork_->set(prefs.hideDeckInfo ? QImage() : decoded_, std::move(unload));

    setIfChanged(title_, titleOf(d));
    title_->setToolTip(d.track ? ui("deck.instantDoubles.help") : QString());
    QString artist = QStringLiteral(" ");
    if (!prefs.hideDeckInfo && d.track && d.track->artist && !d.track->artist->empty())
        artist = QString::fromStdString(*d.track->artist);
    setIfChanged(artist_, artist);

    const std::optional<double> bpm = d.track && d.track->analysis ? d.track->analysis->bpm : std::nullopt;
    const bool showBpm = bpm && std::isfinite(*bpm);
    bpm_->setVisible(showBpm);
    if (showBpm) setIfChanged(bpm_, QString::asprintf("%.2f", *bpm));

    std::optional<MusicalKey> base;
    if (d.track && d.track->databaseKey) base = d.track->databaseKey->key;
    else if (d.track && d.track->analysis && d.track->analysis->key) base = *d.track->analysis->key;
    key_->setVisible(base.has_value());
    shift_->setVisible(base.has_value());
    if (base) {
        const int semis = d.soundingSemitones();
        MusicalKey sounding = *base;
        sounding.tonic = ((base->tonic + semis % 12) % 12 + 12) % 12;
        const KeyDisplay display = model_.displayChoices().keyDisplay();
        const QString text = QString::fromStdString(display.text(sounding, std::nullopt, false));
        if (key_->text() != text) {
            key_->setText(text);
            key_->setFixedSize(QFontMetrics(key_->font()).horizontalAdvance(text) + 10, 16);
        }
        // A style sheet set again is polished again, even when it is the same.
        const QString sheet =
            QStringLiteral("background:%1;border-radius:3px;color:black;").arg(Theme::camelot(sounding).name());
        if (key_->styleSheet() != sheet) key_->setStyleSheet(sheet);
        setIfChanged(shift_, QString::fromStdString(KeyDisplay::deckShiftText(semis, true)));
        setTextColour(*shift_, semis != 0 ? Theme::deckColor(deck_, Theme::muted()) : Theme::muted());
    }

    autoCue_->setEnabled(showBpm);
    keySync_->setOn(s && s->keySync);
    keySync_->setEnabled(base.has_value());
    beatSync_->setOn(s && s->synced);
    master_->setOn(s && s->isMaster);
    const bool rateShown = s && s->synced && !s->isMaster && prefs.displaySyncRate;
    syncRate_->setVisible(rateShown);
    if (s) {
        syncRate_->setText(syncRateLabel(s->syncMultiplier));
        syncRate_->setOn(s->syncMultiplier != 1);
    }
}

void TrackInfo::refreshLive() {
    const DeckDisplay& d = displayOf(model_.feed().decks(), deck_);
    double position = 0, left = 0;
    if (d.snapshot) {
        position = d.snapshot->position;
        left = d.snapshot->duration - d.snapshot->position;
    }
    const QString elapsed = Format::clock(position, true);
    const QString remaining = QStringLiteral("-") + Format::clock(left, true);
    const bool elapsedLarge = model_.app17().elapsedLarge(deck_);
    setIfChanged(upper_, elapsedLarge ? elapsed : remaining);
    setIfChanged(lower_, elapsedLarge ? remaining : elapsed);
    overview_->refreshLive();
}

bool TrackInfo::dropText(const QString& text) {
    const auto source = droppedDeck(text, deck_);
    if (!source) return false;
    model_.instantDoubles(deck_, *source);
    return true;
}

void TrackInfo::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasText() && droppedDeck(e->mimeData()->text(), deck_)) e->acceptProposedAction();
}

void TrackInfo::dropEvent(QDropEvent* e) {
    if (e->mimeData()->hasText() && dropText(e->mimeData()->text())) e->acceptProposedAction();
}

bool TrackInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_) {
        if (dragDeckTitle(this, event, pressAt_, deck_)) return true;
    } else if (watched == clocks_ && event->type() == QEvent::MouseButtonRelease) {
        model_.app17().perform("TimeMode", deck_, true, 0);
        refreshLive();
        return true;
    } else if (watched == key_ && event->type() == QEvent::MouseButtonDblClick) {
        model_.engine().send(EngineCommand::deckOnly(CommandKind::keyReset, deck_));
        return true;
    }
    return PanelWidget::eventFilter(watched, event);
}

}  // namespace sorvane
