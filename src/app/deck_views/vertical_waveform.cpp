#include "app/deck_views/vertical_waveform.h"

#include <QPainter>
#include <QPainterPath>

#include "app/shell/canvas.h"
#include "app/deck_views/deck_readouts.h"
#include "app/deck_views/scrolling_waveform.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "platform/strings.h"

namespace sorvane {

VerticalWaveform::VerticalWaveform(AppModel& model, int deck, int deckCount, QWidget* parent)
    : QWidget(parent), model_(model), deck_(deck), deckCount_(deckCount) {
    setMinimumSize(40, 80);
    setMaximumWidth(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

double VerticalWaveform::span() const {
    const auto layout = deckCount_ < 3 ? DeckDisplayMath::ZoomLayout::vertical2 : DeckDisplayMath::ZoomLayout::vertical4;
    return DeckDisplayMath::zoomSecondsFor(model_.zoomStep(deck_), layout);
}

QColor VerticalWaveform::badgeColour() const { return Theme::deckColor(deck_, Theme::muted()); }

std::optional<QString> VerticalWaveform::beatCountText() const {
    const DeckDisplay& d = displayOf(model_.feed().decks(), deck_);
    if (!d.snapshot || !d.snapshot->loaded) return std::nullopt;
    const auto count = d.beatCount(model_.beatCountMode());
    if (!count) return std::nullopt;
    return QString::fromStdString(count->value + L(count->unitIsBars ? "waveform.bars" : "waveform.beats"));
}

VerticalWaveform::Shown VerticalWaveform::shownNow() const {
    return {ScrollingWaveform::shownNow(model_, deck_, span(), 16), beatCountText()};
}

void VerticalWaveform::refreshLive() {
    if (shown_.changed(shownNow())) update();
}

void VerticalWaveform::paintEvent(QPaintEvent*) {
    shown_.changed(shownNow());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 5, 5);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor(0, 0, 0, 115));

    // A quarter turn: the painter's left-to-right runs from the bottom of the view to its top.
    const DeckDisplay& d = displayOf(model_.feed().decks(), deck_);
    {
        PainterCanvas canvas(p);
        canvas.save();
        canvas.translate(0, height());
        canvas.rotate(-90);
        ScrollingWaveform::draw(canvas, QSizeF(height(), width()), d, deck_, span(), model_.waveformColor(),
                                ScrollingWaveform::censor(model_, deck_), 16,
                                model_.displayChoices().showVocalEnlarged());
        canvas.restore();
    }

    // The deck badge.
    const QRectF badge(4, 4, 16, 16);
    QPainterPath bp;
    bp.addRoundedRect(badge, 3, 3);
    p.fillPath(bp, badgeColour());
    p.setPen(Qt::black);
    p.setFont(Theme::font(10, QFont::Bold));
    p.drawText(badge, Qt::AlignCenter, QString::number(deck_));

    // The beat count in the frame of its template, so the box never changes size while it counts.
    if (auto text = beatCountText()) {
        const QFont f = Theme::font(10, QFont::DemiBold);
        const QFontMetricsF fm(f);
        const double textW = std::min(fm.horizontalAdvance(BeatCountTemplate::text()), width() - 12.0);
        const QRectF box((width() - textW - 6) / 2.0, height() - 3 - fm.height() - 2, textW + 6, fm.height() + 2);
        QPainterPath path;
        path.addRoundedRect(box, 3, 3);
        p.fillPath(path, QColor(0, 0, 0, 153));
        PainterCanvas canvas(p);
        canvas.save();
        canvas.translate(box.left() + 3, box.top() + 1);
        FrameText::paint(canvas, QSizeF(std::max(1.0, textW), fm.height()), *text, f, Theme::cue());
        canvas.restore();
    }
}

}  // namespace sorvane
