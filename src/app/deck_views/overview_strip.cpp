#include "app/deck_views/overview_strip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/shell/probes.h"

namespace sorvane {

OverviewStrip::OverviewStrip(AppModel& model, int deck, int height, QWidget* parent)
    : QWidget(parent), model_(model), deck_(deck) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    ProbeRegistry::shared().contentProbe(QStringLiteral("overview") + QString::number(deck), this,
                                         [] { return QString(); });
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

void OverviewStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.35f));

    const OverviewBars now = bars();
    if (!cached_ || cachedSize_ != size() || !(now == cachedBars_)) {
        const qreal ratio = devicePixelRatioF();
        barsPicture_ = QPixmap(size() * ratio);
        barsPicture_.setDevicePixelRatio(ratio);
        barsPicture_.fill(Qt::transparent);
        {
            QPainter bp(&barsPicture_);
            PainterCanvas canvas(bp);
            drawBars(canvas, QSizeF(size()), now.waveform, now.played, now.colors, now.half);
        }
        // The cache keeps its own copy, so a later display can be compared with it.
        cachedWave_ = now.waveform ? std::optional<Waveform>(*now.waveform) : std::nullopt;
        cachedBars_ = now;
        cachedBars_.waveform = cachedWave_ ? &*cachedWave_ : nullptr;
        cachedSize_ = size();
        cached_ = true;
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
