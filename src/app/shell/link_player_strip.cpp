#include "app/shell/link_player_strip.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "app/shell/glyphs.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/features/player_link_model.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace {

const QColor kPlaying(0, 255, 0);
const QColor kPaused(235, 135, 15);

QColor faded(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

QFont stripFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont f = QApplication::font();
    f.setPointSizeF(size);
    f.setWeight(weight);
    return f;
}

void outline(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace

LinkPlayerStrip::LinkPlayerStrip(PlayerLinkModel& link, LinkStripOrder& order, QWidget* parent)
    : QWidget(parent), link_(link), order_(order) {
    setObjectName(QStringLiteral("linkStrip"));
    setFixedHeight(LinkStrip::boxHeight);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ProbeRegistry::shared().layoutProbe(QStringLiteral("linkStrip"), this);
    refresh();
}

void LinkPlayerStrip::refresh() {
    const auto& status = link_.status();
    const bool joined = status && status->joined;
    if (!joined) {
        shown_.reset();
        boxes_.clear();
        if (isVisible()) hide();
        return;
    }
    if (shown_ != status || boxes_.empty()) {
        shown_ = status;
        layoutBoxes();
        update();
    }
    if (!isVisible()) show();
}

void LinkPlayerStrip::layoutBoxes() {
    boxes_.clear();
    if (!shown_) return;
    const auto items = LinkStrip::line(*shown_, order_.widgets());
    const int gap = LinkStrip::gap(width());
    int total = 0;
    for (const auto& item : items) total += LinkStrip::width(item, *shown_);
    if (!items.empty()) total += gap * int(items.size() - 1);
    // The row is centred; a row wider than the band runs past its edges.
    int x = (width() - total) / 2;
    for (const auto& item : items) {
        const int w = LinkStrip::width(item, *shown_);
        boxes_.push_back({item, QRect(x, 0, w, LinkStrip::boxHeight)});
        x += w + gap;
    }
}

void LinkPlayerStrip::resizeEvent(QResizeEvent*) { layoutBoxes(); }

std::optional<size_t> LinkPlayerStrip::boxAt(QPoint at) const {
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i].second.contains(at)) return i;
    return std::nullopt;
}

bool LinkPlayerStrip::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const auto box = boxAt(help->pos());
    if (box && !boxes_[*box].first.mixer)
        QToolTip::showText(help->globalPos(), ui("link.strip.player", {int64_t(boxes_[*box].first.player)}), this);
    else
        QToolTip::hideText();
    return true;
}

void LinkPlayerStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const auto& [item, r] : boxes_) {
        if (item.mixer) paintMixer(p, r);
        else paintPlayer(p, r, item.player);
        // The drop mark of the box a drag hovers over.
        if (dropTarget_ == item.widget()) outline(p, r, Theme::text());
    }
}

void LinkPlayerStrip::paintPlayer(QPainter& p, const QRect& r, uint8_t id) {
    std::optional<LinkPlayerStatus> status;
    if (auto it = shown_->status.find(id); it != shown_->status.end()) status = it->second;
    const LinkStrip::PlayerLook look = LinkStrip::playerLook(status, shown_->ownID);
    using St = LinkStrip::PlayerLook::State;
    using Sl = LinkStrip::PlayerLook::Slot;
    const QColor signal = look.state == St::playing ? kPlaying : kPaused;
    const bool lit = look.state != St::neutral;
    const int W = r.width();
    auto at = [&](int x, int y, int w, int h) { return QRect(r.x() + x, r.y() + y, std::max(0, w), h); };

    p.fillRect(r, Theme::panel());
    p.fillRect(at(42, 27, W - 49, 35), faded(Theme::background(), 0.6));
    if (look.otherTrack) {
        p.setFont(stripFont(13));
        p.setPen(Theme::text());
        p.drawText(at(48, 34, W - 54, 21), Qt::AlignLeft | Qt::AlignVCenter, ui("link.strip.otherTrack"));
    }
    const QRect number = at(1, 1, 22, 22);
    p.fillRect(number, lit ? signal : Theme::background());
    outline(p, number, faded(Theme::text(), 0.4));
    p.setFont(stripFont(18, QFont::DemiBold));
    p.setPen(lit ? QColor(Qt::black) : Theme::text());
    p.drawText(number, Qt::AlignCenter, QString::number(id));

    const QRect slot = at(26, 1, 36, 22);
    switch (look.slot) {
    case Sl::play: paintGlyph(p, slot.adjusted(10, 5, -10, -5), Glyph::play, Theme::text()); break;
    case Sl::pause: paintGlyph(p, slot.adjusted(10, 5, -10, -5), Glyph::pause, Theme::text()); break;
    case Sl::cue:
    case Sl::end:
        p.setFont(stripFont(13));
        p.setPen(kPaused);
        p.drawText(slot, Qt::AlignCenter, look.slot == Sl::cue ? QStringLiteral("CUE") : QStringLiteral("END"));
        break;
    case Sl::midiHid:
        p.setFont(stripFont(9));
        p.setPen(Theme::text());
        p.drawText(slot, Qt::AlignCenter, ui("link.strip.midiHid"));
        break;
    case Sl::none: break;
    }
    p.setFont(stripFont(13));
    p.setPen(look.master ? kPaused : faded(Theme::text(), 0.35));
    p.drawText(at(63, 1, 54, 22), Qt::AlignCenter, QStringLiteral("MASTER"));
    p.setPen(look.sync ? Theme::text() : faded(Theme::text(), 0.35));
    p.drawText(at(122, 1, 36, 22), Qt::AlignCenter, ui("link.strip.sync"));

    const QRect art = at(7, 27, 35, 35);
    p.fillRect(art, QColor(26, 26, 26));
    paintGlyph(p, art.adjusted(9, 9, -9, -9), Glyph::musicNote, faded(Theme::text(), 0.35));
    outline(p, r, lit ? signal : faded(Theme::text(), 0.25));
}

void LinkPlayerStrip::paintMixer(QPainter& p, const QRect& r) {
    p.fillRect(r, Theme::panel());
    const QRect name(r.x() + 1, r.y() + 1, 64, 22);
    p.fillRect(name, Theme::background());
    outline(p, name, faded(Theme::text(), 0.4));
    p.setFont(stripFont(15, QFont::DemiBold));
    p.setPen(Theme::text());
    p.drawText(name, Qt::AlignCenter, ui("link.strip.mixer"));
    p.setFont(stripFont(13));
    p.setPen(LinkStrip::mixerMaster(*shown_) ? kPaused : faded(Theme::text(), 0.35));
    p.drawText(QRect(r.x() + 10, r.y() + 22, 54, 46), Qt::AlignCenter, ui("link.strip.master"));
    outline(p, r, faded(Theme::text(), 0.25));
}

void LinkPlayerStrip::mousePressEvent(QMouseEvent* e) {
    pressAt_ = e->position().toPoint();
    pressed_ = boxAt(pressAt_);
}

void LinkPlayerStrip::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_ || !(e->buttons() & Qt::LeftButton)) return;
    if ((e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(LinkStrip::payload(boxes_[*pressed_].first.widget())));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    pressed_.reset();
    drag->exec(Qt::MoveAction);
}

void LinkPlayerStrip::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasText()) e->acceptProposedAction();
}

void LinkPlayerStrip::dragMoveEvent(QDragMoveEvent* e) {
    const auto box = boxAt(e->position().toPoint());
    const std::optional<int64_t> target = box ? std::optional(boxes_[*box].first.widget()) : std::nullopt;
    if (target != dropTarget_) {
        dropTarget_ = target;
        update();
    }
    if (box) e->acceptProposedAction();
    else e->ignore();
}

void LinkPlayerStrip::dragLeaveEvent(QDragLeaveEvent*) {
    dropTarget_.reset();
    update();
}

void LinkPlayerStrip::dropEvent(QDropEvent* e) {
    dropTarget_.reset();
    update();
    if (dropText(e->mimeData()->text(), e->position().toPoint())) e->acceptProposedAction();
    else e->ignore();
}

bool LinkPlayerStrip::dropText(const QString& text, QPoint at) {
    const auto box = boxAt(at);
    if (!box || text.isEmpty()) return false;
    const int64_t target = boxes_[*box].first.widget();
    const auto moved = LinkStrip::widgetOf(text.toStdString());
    if (!moved || *moved == target) return false;
    std::vector<int64_t> line;
    for (const auto& b : boxes_) line.push_back(b.first.widget());
    order_.drop(*moved, target, line);
    layoutBoxes();
    update();
    return true;
}

}  // namespace sorvane
