#include "app/deck_views/scrolling_waveform.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/deck_views/deck_readouts.h"
#include "app/shell/glyphs.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "app/deck_views/vertical_waveform.h"
#include "app/deck_views/waveform_paint.h"
#include "model/app/app_mode.h"
#include "model/app/feature_states.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

// A plain button of the zoom column: a glyph or a short text in the muted colour.
class ZoomButton : public QAbstractButton {
public:
    ZoomButton(std::optional<Glyph> glyph, const QString& text, QWidget* parent)
        : QAbstractButton(parent), glyph_(glyph) {
        setText(text);
        setFont(Theme::font(9, QFont::Bold));
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(22, glyph ? 18 : 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor c = Theme::muted();
        if (!isEnabled()) c.setAlphaF(c.alphaF() * 0.4f);
        else if (isDown()) c = Theme::text();
        if (glyph_) {
            paintGlyph(p, QRectF(rect()).adjusted(2, 1, -2, -1), *glyph_, c);
        } else {
            p.setFont(font());
            p.setPen(c);
            p.drawText(rect(), Qt::AlignCenter, text());
        }
    }

private:
    std::optional<Glyph> glyph_;
};

}  // namespace

// The beat count beside the play head: a template-sized text on a dark rounded box.
class BeatCountBadge : public QWidget {
public:
    explicit BeatCountBadge(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(4, 1, 4, 1);
        QFont f = Theme::font(11, QFont::DemiBold);
        text_ = new FrameText(BeatCountTemplate::text(), f, Theme::cue(), this);
        l->addWidget(text_);
        adjustSize();
        hide();
    }
    FrameText* text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 3, 3);
        p.fillPath(box, QColor::fromRgbF(0, 0, 0, 0.6f));
    }

private:
    FrameText* text_;
};

// ---- ScrollingWaveform ----

ScrollingWaveform::ScrollingWaveform(AppModel& model, int deck, bool fills, bool shortRow, QWidget* parent)
    : QWidget(parent), model_(model), deck_(deck), preferredHeight_(shortRow && !fills ? 30 : 70),
      beatCount_(new BeatCountBadge(this)) {
    setMinimumHeight(24);
    setMaximumHeight(fills ? QWIDGETSIZE_MAX : shortRow ? 30 : 70);
    setSizePolicy(QSizePolicy::Expanding, fills ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    ProbeRegistry::shared().contentProbe(QStringLiteral("wave") + QString::number(deck), this, [] { return QString(); });
    refreshLive();
}

QSize ScrollingWaveform::sizeHint() const { return {200, preferredHeight_}; }

std::optional<DeckPerformanceState> ScrollingWaveform::censor(AppModel& model, int deck) {
    const auto& perf = model.wave4().perf();
    if (deck < 1 || deck > int(perf.size())) return std::nullopt;
    const DeckPerformanceState& s = perf[size_t(deck - 1)];
    if (s.sections.empty() && s.censorPendingIn < 0) return std::nullopt;
    return s;
}

int ScrollingWaveform::hotShown(AppMode mode) { return mode == AppMode::exportMode ? 8 : 16; }

std::optional<QString> ScrollingWaveform::beatCountText() const {
    const DeckDisplay& d = displayOf(model_.feed().decks(), deck_);
    if (!d.snapshot || !d.snapshot->loaded) return std::nullopt;
    const auto count = d.beatCount(model_.beatCountMode());
    if (!count) return std::nullopt;
    return QString::fromStdString(count->value) + ui(count->unitIsBars ? "waveform.bars" : "waveform.beats");
}

ScrollingWaveform::Shown ScrollingWaveform::shownNow(AppModel& model, int deck, double secondsVisible, int hotShown) {
    Shown s;
    s.deck = DeckPictures::of(model.feed()).deck(deck);
    s.seconds = secondsVisible;
    s.colours = model.waveformColor();
    s.censor = censor(model, deck);
    s.hotShown = hotShown;
    s.vocal = model.displayChoices().showVocalEnlarged();
    s.cueScheme = int(Theme::hotCueScheme());
    return s;
}

void ScrollingWaveform::refreshLive() {
    const auto text = beatCountText();
    beatCount_->setVisible(text.has_value());
    if (text) beatCount_->text()->setText(*text);
    if (shown_.changed(shownNow(model_, deck_, model_.waveformSeconds(deck_), hotShown(model_.modeState().mode()))))
        update();
}

void ScrollingWaveform::placeBeatCount() {
    // Its right edge 4 pt left of the play head, 3 pt below the top.
    const QSize s = beatCount_->sizeHint();
    beatCount_->setGeometry(width() / 2 - 4 - s.width(), 3, s.width(), s.height());
}

void ScrollingWaveform::resizeEvent(QResizeEvent*) { placeBeatCount(); }

bool ScrollingWaveform::scrollTo(const DeckDisplay& d, double secondsVisible, AppModel::WaveformColor colours) {
    const Waveform* w = d.shownWaveform();
    const double p = d.snapshot ? d.snapshot->position : 0;
    if (!w || !WaveformPaint::timed(*w) || !std::isfinite(p) || !std::isfinite(secondsVisible) ||
        !(secondsVisible > 0) || width() < 1 || height() < 1)
        return false;
    WaveScroll want;
    want.wave = DeckPictures::of(model_.feed()).deck(deck_).wave;
    want.seconds = secondsVisible;
    want.colours = colours;
    want.size = size();
    const double W = width(), k = W / secondsVisible, c = W / 2;
    const int span = 3 * width();
    // The picture's column of the strip's left edge.
    const double left = scroll_.played.isNull() ? 0 : scroll_.anchorX - c + k * (p - scroll_.anchor);
    if (!scroll_.played.isNull() && scroll_.fits(want) && std::isfinite(left) && left >= 0 && left + W <= span)
        return true;
    if (scroll_.played.isNull() || !scroll_.fits(want) || !std::isfinite(left) || std::fabs(left - W) >= 2.0 * W) {
        // A new picture, with the strip's left edge on its column `width()` exactly.
        scroll_ = std::move(want);
        scroll_.anchor = p;
        scroll_.anchorX = c + W;
        for (QImage* image : {&scroll_.played, &scroll_.unplayed}) {
            *image = QImage(span, height(), QImage::Format_ARGB32_Premultiplied);
            image->fill(Qt::transparent);
        }
        drawScrollSpan(*w, 0, span);
        return true;
    }
    // Move the picture along by whole pixels, so the strip stands in its middle again, and draw
    // only the time that came into it.
    const int shift = int(std::lround(left - W));
    for (QImage* image : {&scroll_.played, &scroll_.unplayed}) {
        QImage moved(image->size(), image->format());
        moved.fill(Qt::transparent);
        QPainter mp(&moved);
        mp.setCompositionMode(QPainter::CompositionMode_Source);
        mp.drawImage(-shift, 0, *image);
        mp.end();
        *image = std::move(moved);
    }
    scroll_.anchorX -= double(shift);
    if (shift > 0) drawScrollSpan(*w, span - shift, span);
    else drawScrollSpan(*w, 0, -shift);
    return true;
}

void ScrollingWaveform::drawScrollSpan(const Waveform& w, int fromColumn, int toColumn) {
    const double k = double(width()) / scroll_.seconds;
    const size_t step = waveStep(w, scroll_.seconds, width());
    // Columns that start left of the span reach into it: up to a column's width and a pixel.
    const double reach = std::max(k * double(step) / w.pointsPerSecond, 1.2) + 2;
    const double from = scroll_.anchor + (fromColumn - reach - scroll_.anchorX) / k;
    const double to = scroll_.anchor + (toColumn + 1 - scroll_.anchorX) / k;
    for (bool played : {true, false}) {
        QPainter p(played ? &scroll_.played : &scroll_.unplayed);
        p.setRenderHint(QPainter::Antialiasing);  // as the strip's own painter
        p.setClipRect(QRect(fromColumn, 0, toColumn - fromColumn, height()));
        PainterCanvas canvas(p);
        drawWaveSpan(canvas, w, scroll_.colours, scroll_.anchor, scroll_.anchorX, k, height(), from, to, step, played);
    }
    ++spanDraws_;
}

void ScrollingWaveform::paintEvent(QPaintEvent*) {
    // Whatever asked for this paint, the picture now shows the current state.
    const double seconds = model_.waveformSeconds(deck_);
    const int hot = hotShown(model_.modeState().mode());
    shown_.changed(shownNow(model_, deck_, seconds, hot));
    const DeckDisplay& d = displayOf(model_.feed().decks(), deck_);
    const auto colours = model_.waveformColor();
    const auto cut = censor(model_, deck_);
    const bool vocal = model_.displayChoices().showVocalEnlarged();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 5, 5);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.45f));
    {
        PainterCanvas canvas(p);
        const QSizeF size(this->size());
        drawLayer(canvas, Layer::under, size, d, deck_, seconds, colours, cut, hot, vocal);
        // A playing deck's waveform comes from the scrolling picture; a deck that stands still is
        // painted only when something changed, and then directly.
        if (d.snapshot && d.snapshot->playing && scrollTo(d, seconds, colours)) {
            // The picture's played colours left of the play head and its unplayed ones right of it;
            // around the play head, where played and unplayed columns meet, the columns are drawn.
            const double W = width(), k = W / seconds, c = W / 2, pos = d.snapshot ? d.snapshot->position : 0;
            const int dx = -int(std::lround(scroll_.anchorX - c + k * (pos - scroll_.anchor)));
            const int a = int(std::floor(c)) - 2, b = int(std::floor(c)) + 3;
            p.save();
            p.setClipRect(QRect(0, 0, a, height()), Qt::IntersectClip);
            p.drawImage(dx, 0, scroll_.played);
            p.restore();
            p.save();
            p.setClipRect(QRect(b, 0, width() - b, height()), Qt::IntersectClip);
            p.drawImage(dx, 0, scroll_.unplayed);
            p.restore();
            p.save();
            p.setClipRect(QRect(a, 0, b - a, height()), Qt::IntersectClip);
            drawColumnsBetween(canvas, size, d, seconds, colours, a - 3, b + 1);
            p.restore();
        } else {
            drawLayer(canvas, Layer::wave, size, d, deck_, seconds, colours, cut, hot, vocal);
        }
        drawLayer(canvas, Layer::over, size, d, deck_, seconds, colours, cut, hot, vocal);
    }
    // The deck badge.
    const QRectF badge(4, 4, 16, 16);
    QPainterPath b;
    b.addRoundedRect(badge, 3, 3);
    p.fillPath(b, Theme::deckColor(deck_, Theme::muted()));
    p.setPen(Qt::black);
    p.setFont(Theme::font(10, QFont::Bold));
    p.drawText(badge, Qt::AlignCenter, QString::number(deck_));
}

// ---- EnlargedWaveforms ----

EnlargedWaveforms::EnlargedWaveforms(AppModel& model, const std::vector<int>& decks, bool vertical, bool compact,
                                     QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);

    auto* zoom = new QVBoxLayout;
    zoom->setSpacing(compact ? 1 : 6);
    zoom->setContentsMargins(0, 0, 0, 0);
    zoomIn_ = new ZoomButton(Glyph::zoomIn, QString(), this);
    zoomIn_->setToolTip(ui("waveform.zoomIn"));
    zoomReset_ = new ZoomButton(std::nullopt, ui("waveform.zoomReset"), this);
    zoomReset_->setToolTip(ui("waveform.zoomReset.help"));
    zoomOut_ = new ZoomButton(Glyph::zoomOut, QString(), this);
    zoomOut_->setToolTip(ui("waveform.zoomOut"));
    connect(zoomIn_, &QAbstractButton::clicked, this, [this] { model_.zoom(1); refreshLive(); });
    connect(zoomReset_, &QAbstractButton::clicked, this, [this] { model_.resetZoom(); refreshLive(); });
    connect(zoomOut_, &QAbstractButton::clicked, this, [this] { model_.zoom(-1); refreshLive(); });
    zoom->addStretch(1);
    for (QAbstractButton* b : {zoomIn_, zoomReset_, zoomOut_}) zoom->addWidget(b, 0, Qt::AlignHCenter);
    zoom->addStretch(1);
    row->addLayout(zoom);

    if (vertical) {
        auto* waves = new QHBoxLayout;
        waves->setSpacing(2);
        for (int d : decks) {
            auto* w = new VerticalWaveform(model, d, int(decks.size()), this);
            verticals_.push_back(w);
            waves->addWidget(w, 1);
        }
        row->addLayout(waves, 1);
    } else {
        auto* waves = new QVBoxLayout;
        waves->setSpacing(2);
        for (int d : decks) {
            auto* w = new ScrollingWaveform(model, d, false, compact, this);
            strips_.push_back(w);
            waves->addWidget(w);
        }
        row->addLayout(waves, 1);
    }
    setSizePolicy(QSizePolicy::Expanding, vertical ? QSizePolicy::Expanding : QSizePolicy::Maximum);

    auto& probes = ProbeRegistry::shared();
    probes.layoutProbe(QStringLiteral("waveforms"), this);
    probes.contentProbe(QStringLiteral("zoomIn"), zoomIn_, [] { return QString(); });
    probes.contentProbe(QStringLiteral("zoomReset"), zoomReset_, [] { return QString(); });
    probes.contentProbe(QStringLiteral("zoomOut"), zoomOut_, [] { return QString(); });
    refreshLive();
}

void EnlargedWaveforms::refreshLive() {
    const auto& zoom = model_.deckZoom();
    const int widest = int(DeckDisplayMath::zoomSeconds.size()) - 1;
    zoomIn_->setEnabled(!std::all_of(zoom.begin(), zoom.end(), [](int z) { return z == 0; }));
    zoomOut_->setEnabled(!std::all_of(zoom.begin(), zoom.end(), [&](int z) { return z == widest; }));
    for (ScrollingWaveform* s : strips_) s->refreshLive();
    for (VerticalWaveform* v : verticals_) v->refreshLive();
}

}  // namespace sorvane
