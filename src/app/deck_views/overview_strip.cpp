#include "app/deck_views/overview_strip.h"

#include "app/deck_views/phrase_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/shell/probes.h"
#include "app/shell/theme.h"

namespace sorvane {

OverviewStrip::OverviewStrip(AppModel& model, int deck, int height, QWidget* parent)
    : QWidget(parent), model_(model), deck_(deck) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    ProbeRegistry::shared().contentProbe(QStringLiteral("overview") + QString::number(deck), this,
                                         [] { return QString(); });
    new PhraseOverlay(model, deck, this);
}

OverviewBars OverviewStrip::bars() const {
    const DeckDisplay& d = displayOf(model_.feed().decks(), deck_);
    OverviewBars b;
    b.waveform = d.shownWaveform();
    b.played = playedColumns(d.snapshot ? &*d.snapshot : nullptr, columns(width()));
    b.colors = model_.waveformColor();
    b.half = model_.prefs16().overviewHalf();
    return b;
}

OverviewStrip::Shown OverviewStrip::shownNow() const {
    const DeckPicture& d = DeckPictures::of(model_.feed()).deck(deck_);
    Shown s;
    s.wave = d.wave;
    s.played = playedColumns(d.snapshot ? &*d.snapshot : nullptr, columns(width()));
    s.colors = model_.waveformColor();
    s.half = model_.prefs16().overviewHalf();
    s.size = size();
    s.snapshot = d.snapshot;
    if (s.snapshot) {
        // Only what the marks read: the rest of the deck's state moves without changing them.
        const DeckSnapshot& f = *d.snapshot;
        DeckSnapshot m;
        m.loaded = f.loaded;
        m.duration = f.duration;
        m.position = f.position;
        m.cuePoint = f.cuePoint;
        m.loopStart = f.loopStart;
        m.loopEnd = f.loopEnd;
        m.hotCues = f.hotCues;
        m.hotLoopEnds = f.hotLoopEnds;
        m.memoryCues = f.memoryCues;
        m.memoryLoopEnds = f.memoryLoopEnds;
        s.snapshot = std::move(m);
    }
    s.hotCueColors = d.hotCueColors;
    s.memoryColors = d.memoryColors;
    s.cueScheme = int(Theme::hotCueScheme());
    return s;
}

bool OverviewStrip::Shown::samePositionAside(const Shown& o) const {
    if (!snapshot || !o.snapshot) return false;
    Shown moved = o;
    moved.snapshot->position = snapshot->position;
    return moved == *this;
}

QRect OverviewStrip::playHead(const Shown& shown) const {
    const DeckSnapshot& s = *shown.snapshot;
    const double d = s.duration > 0.001 ? s.duration : 0.001;
    const double x = double(width()) * s.position / d;
    if (!std::isfinite(x) || std::fabs(x) > 1.0e6) return rect();
    const int left = int(std::floor(x)) - 2;
    return QRect(left, 0, 4, height());
}

void OverviewStrip::refreshLive() {
    const std::optional<Shown> before = shown_.shown();
    const Shown now = shownNow();
    if (!shown_.changed(now)) return;
    if (before && now.samePositionAside(*before)) {
        // Only the play head moved: its old and new places.
        update(playHead(*before) | playHead(now));
        return;
    }
    update();
}

void OverviewStrip::paintEvent(QPaintEvent*) {
    const Shown now = shownNow();
    shown_.changed(now);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.35f));

    if (!cachedBars_ || !cachedBars_->sameBars(now)) {
        const OverviewBars bars = this->bars();
        const qreal ratio = devicePixelRatioF();
        barsPicture_ = QPixmap(size() * ratio);
        barsPicture_.setDevicePixelRatio(ratio);
        barsPicture_.fill(Qt::transparent);
        {
            QPainter bp(&barsPicture_);
            PainterCanvas canvas(bp);
            drawBars(canvas, QSizeF(size()), bars.waveform, bars.played, bars.colors, bars.half);
        }
        // The cache keeps the waveform's stamp, not a copy of it.
        cachedBars_ = now;
        ++barPaints_;
    }
    p.drawPixmap(0, 0, barsPicture_);

    PainterCanvas canvas(p);
    drawMarks(canvas, QSizeF(size()), displayOf(model_.feed().decks(), deck_), deck_);
}

void OverviewStrip::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    const double w = width() > 1 ? double(width()) : 1.0;
    model_.seek(deck_, e->position().x() / w);
}

}  // namespace sorvane
