#include "app/mixer_views/jog_wheel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "analysis/deck_display_math.h"
#include "app/shell/probes.h"
#include "app/shell/shell_controls.h"
#include "app/shell/theme.h"
#include "control/router/app_functions.h"
#include "model/app/app_model.h"
#include "model/app/format.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

const QColor kSystemYellow(255, 214, 10);

// A capsule `w` x `h` whose centre lies 45.5 points above the centre, turned clockwise by `degrees`.
void marker(QPainter& p, QPointF centre, double degrees, double w, double h, const QColor& colour) {
    p.save();
    p.translate(centre);
    p.rotate(std::isfinite(degrees) ? degrees : 0);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(-w / 2, -45.5 - h / 2, w, h), w / 2, w / 2);
    p.restore();
}

// An arc of `fraction` of a turn starting at the top and running clockwise, turned by `degrees`.
void arc(QPainter& p, const QRectF& box, double fraction, double degrees, const QPen& pen) {
    if (!(fraction > 0)) return;
    p.save();
    p.translate(box.center());
    p.rotate(degrees);
    p.translate(-box.center());
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt: anticlockwise from three o'clock, in sixteenths of a degree.
    p.drawArc(box, 90 * 16, -int(std::lround(std::min(fraction, 1.0) * 360 * 16)));
    p.restore();
}

}  // namespace

// ---- JogPlatter ----

JogPlatter::JogPlatter(AppModel& model, int deck, QWidget* parent) : QWidget(parent), model_(model), deck_(deck) {
    setFixedSize(104, 104);
    setCursor(Qt::SizeHorCursor);
    centre_ = new QWidget(this);
    auto* col = new QVBoxLayout(centre_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bpm_ = makeLabel(QStringLiteral("\u2014"), 18, QFont::Bold, Theme::text(), centre_);
    tempo_ = makeLabel(QStringLiteral("+0.00%"), 10, QFont::DemiBold, Theme::muted(), centre_);
    tempo_->setToolTip(ui("jog.tempoReset.help"));
    for (QLabel* l : {bpm_, tempo_}) {
        l->setAlignment(Qt::AlignCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents, l == bpm_);
        col->addWidget(l, 0, Qt::AlignHCenter);
    }
    tempo_->installEventFilter(this);
    const QString n = QString::number(deck);
    auto& probes = ProbeRegistry::shared();
    probes.contentProbe(QStringLiteral("platter") + n, this, [] { return QString(); });
    probes.contentProbe(QStringLiteral("platterText") + n, centre_, [this] { return bpm_->text(); });
    probes.contentProbe(QStringLiteral("platterTempo") + n, tempo_, [this] { return tempo_->text(); });
    refreshLive();
}

const DeckDisplay& JogPlatter::display() const { return displayOf(model_.feed().decks(), deck_); }

QString JogPlatter::bpmText(const DeckDisplay& d) {
    if (d.snapshot && d.snapshot->bpm > 0 && std::isfinite(d.snapshot->bpm)) return QString::asprintf("%.2f", d.snapshot->bpm);
    return QStringLiteral("\u2014");
}

QString JogPlatter::tempoText(const DeckDisplay& d) {
    return Format::tempoPercent(d.tempoPercent(), d.snapshot && d.snapshot->tempoRange >= 1);
}

double JogPlatter::progress(const DeckDisplay& d) {
    if (!d.snapshot || !(d.snapshot->duration > 0)) return 0;
    const double p = d.snapshot->position / d.snapshot->duration;
    return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0;
}

double JogPlatter::angle(const DeckDisplay& d) {
    if (!d.snapshot) return 0;
    const double a = d.snapshot->position / kSecondsPerLap * 360;
    // Large angles lose nothing visible when taken modulo a turn; non-finite ones stand still.
    return std::isfinite(a) ? std::fmod(a, 360.0) : 0;
}

JogPlatter::Shown JogPlatter::shownNow() const {
    return {DeckPictures::of(model_.feed()).deck(deck_), model_.jogDisplay(), int(Theme::hotCueScheme())};
}

void JogPlatter::refreshLive() {
    const DeckDisplay& d = display();
    const QString b = bpmText(d), t = tempoText(d);
    const bool texts = bpm_->text() != b || tempo_->text() != t;
    if (bpm_->text() != b) bpm_->setText(b);
    if (tempo_->text() != t) tempo_->setText(t);
    if (texts || !shown_.shown()) {
        centre_->adjustSize();
        centre_->move((width() - centre_->width()) / 2, (height() - centre_->height()) / 2);
    }
    if (shown_.changed(shownNow())) update();
}

void JogPlatter::paintEvent(QPaintEvent*) {
    shown_.changed(shownNow());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, 104, 104);
    const QPointF c = square.center();
    const DeckDisplay& d = display();
    const auto& snap = d.snapshot;

    p.setPen(Qt::NoPen);
    p.setBrush(Theme::panelHigh());
    p.drawEllipse(square);
    // Rings 5 wide, inset 3: the stroke's centre line runs 5.5 in from the edge.
    const QRectF ring = square.adjusted(5.5, 5.5, -5.5, -5.5);
    p.setPen(QPen(Theme::faint(), 5, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    const QColor deckColour = Theme::deckColor(deck_, Theme::muted());
    arc(p, ring, progress(d), 0,
        QPen(snap && snap->slip ? Theme::red() : deckColour, 5, Qt::SolidLine, Qt::RoundCap));
    marker(p, c, angle(d), 3, 9, Qt::white);

    if (!snap || !snap->loaded) return;
    if (model_.jogDisplay() == AppModel::JogDisplay::cueSlip) {
        marker(p, c, DeckDisplayMath::platterAngle(snap->cuePoint, kSecondsPerLap), 4, 9,
               snap->slip ? kSystemYellow : Theme::red());
        return;
    }
    const std::vector<double> hotCues(snap->hotCues.begin(), snap->hotCues.end());
    const auto next = DeckDisplayMath::hotCueCountdown(snap->position, hotCues, kSecondsPerLap, 5);
    if (!next || next->slot < 0 || next->slot >= int64_t(hotCues.size())) return;
    const int slot = int(next->slot);
    const QColor colour = Theme::hotCue(slot, d);
    // Countdown arc 3 wide, inset 12: centre line 13.5 in.
    const QRectF inner = square.adjusted(13.5, 13.5, -13.5, -13.5);
    const double laps = std::clamp(next->laps, 0.0, 5.0);
    arc(p, inner, laps - std::floor(laps), DeckDisplayMath::platterAngle(snap->position, kSecondsPerLap),
        QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    marker(p, c, DeckDisplayMath::platterAngle(hotCues[size_t(slot)], kSecondsPerLap), 4, 9, colour);
    const int dots = int(std::floor(laps));
    if (dots > 0) {
        const double w = dots * 4 + (dots - 1) * 3;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (int i = 0; i < dots; ++i) p.drawEllipse(QRectF(c.x() - w / 2 + i * 7, c.y() + 30 - 2, 4, 4));
    }
}

void JogPlatter::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    press_ = e->position();
    dragging_ = false;
    dragged_ = 0;
}

void JogPlatter::mouseMoveEvent(QMouseEvent* e) {
    if (!press_) return;
    const QPointF t = e->position() - *press_;
    // The drag begins once the pointer has moved 2 points.
    if (!dragging_ && std::hypot(t.x(), t.y()) < 2) return;
    dragging_ = true;
    const double ticks = std::trunc(t.x() - dragged_);
    if (ticks == 0 || !std::isfinite(ticks)) return;
    const int n = int(std::clamp(ticks, -1.0e6, 1.0e6));
    model_.engine().send(EngineCommand::deckInt(CommandKind::jogBend, deck_, n));
    dragged_ += n;
}

void JogPlatter::mouseReleaseEvent(QMouseEvent*) {
    press_.reset();
    dragging_ = false;
    dragged_ = 0;
}

bool JogPlatter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tempo_ && event->type() == QEvent::MouseButtonDblClick) {
        model_.setTempo(deck_, 0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- JogWheel ----

JogWheel::JogWheel(AppModel& model, int deck, QWidget* parent) : QWidget(parent), model_(model), deck_(deck) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    platter_ = new JogPlatter(model, deck, this);
    col->addWidget(platter_, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    down_ = new RepeatButton(QStringLiteral("\u2212"), ui("jog.tempoDown"), this);
    down_->action = [this] { stepTempo(model_, deck_, -1); };
    range_ = new SmallButton(rangeLabel(0.1), false, this);
    range_->setToolTip(ui("jog.tempoRange.help"));
    range_->action = [this] { model_.engine().send(EngineCommand::deckOnly(CommandKind::cycleTempoRange, deck_)); };
    up_ = new RepeatButton(QStringLiteral("+"), ui("jog.tempoUp"), this);
    up_->action = [this] { stepTempo(model_, deck_, 1); };
    row->addStretch(1);
    row->addWidget(down_);
    row->addWidget(range_);
    row->addWidget(up_);
    row->addStretch(1);
    col->addLayout(row);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    const QString n = QString::number(deck);
    auto& probes = ProbeRegistry::shared();
    probes.contentProbe(QStringLiteral("jogTempoDown") + n, down_, [] { return QString(); });
    probes.contentProbe(QStringLiteral("jogRange") + n, range_, [this] { return range_->text(); });
    probes.contentProbe(QStringLiteral("jogTempoUp") + n, up_, [] { return QString(); });
    refresh();
}

QString JogWheel::rangeLabel(double range) {
    if (!std::isfinite(range)) return QStringLiteral("\u00B1\u2014");
    if (range >= 1) return ui("jog.rangeWide");
    // Halves away from zero; a negative range is no range.
    return QStringLiteral("\u00B1%1").arg(std::lround(std::max(range, 0.0) * 100));
}

void JogWheel::stepTempo(AppModel& model, int deck, int steps) {
    // The engine's range now, not the one last published to the views.
    const double range = model.engine().snapshot(deck).tempoRange;
    model.setTempo(deck, AppFunctions::steppedTempo(model.tempo(deck), range, steps));
}

void JogWheel::refresh() {
    const DeckDisplay& d = displayOf(model_.feed().steady().decks(), deck_);
    range_->setLabel(rangeLabel(d.snapshot ? d.snapshot->tempoRange : 0.1));
}

void JogWheel::refreshLive() { platter_->refreshLive(); }

}  // namespace sorvane
