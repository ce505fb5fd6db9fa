#include "app/pad_views/memory_cue_panel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/probes.h"
#include "app/shell/shell_controls.h"
#include "app/shell/swatch.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/format.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

// The cue time: a plain text button; its context menu edits the comment.
class TimeButton : public QAbstractButton {
public:
    explicit TimeButton(QWidget* parent) : QAbstractButton(parent) {
        setFont(Theme::font(11, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onComment;
    QSize sizeHint() const override {
        QFontMetrics m(font());
        return {m.horizontalAdvance(QStringLiteral("00:00.000")) + 2, 20};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Theme::text());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QAbstractButton::text());
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        QMenu menu(this);
        menu.addAction(sorvane::ui("pads.comment"), [this] {
            if (onComment) onComment();
        });
        menu.exec(e->globalPos());
    }
};

const CueColor kNoColour{230, 40, 40};

}  // namespace

// ---------------------------------------------------------------------------------------------

GlyphButton::GlyphButton(Glyph glyph, QSize box, double glyphSize, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph), box_(box), glyphSize_(glyphSize), colour_(Theme::muted()) {
    setFixedSize(box);
    setCursor(Qt::PointingHandCursor);
}

void GlyphButton::setColour(const QColor& c) {
    if (c == colour_) return;
    colour_ = c;
    update();
}

void GlyphButton::setDrawn(bool drawn) {
    if (drawn == drawn_) return;
    drawn_ = drawn;
    update();
}

void GlyphButton::paintEvent(QPaintEvent*) {
    if (!drawn_) return;
    QPainter p(this);
    const QRectF r(rect().center().x() - glyphSize_ / 2 + 0.5, rect().center().y() - glyphSize_ / 2 + 0.5, glyphSize_,
                   glyphSize_);
    paintGlyph(p, r, glyph_, colour_);
}

// ---------------------------------------------------------------------------------------------

MemoryCueRow::MemoryCueRow(AppModel& model, int deck, QWidget* parent) : QWidget(parent), model_(&model), deck_(deck) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(22);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 0, 5, 0);
    row->setSpacing(5);

    colour_ = new QToolButton(this);
    colour_->setAutoRaise(true);
    colour_->setPopupMode(QToolButton::InstantPopup);
    colour_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"
                                          "QToolButton::menu-indicator { image: none; width: 0; }"));
    colour_->setIconSize(QSize(12, 12));
    colour_->setFixedSize(16, 18);
    colour_->setToolTip(ui("memory.color.help"));
    auto* menu = new QMenu(colour_);
    const auto& palette = CueColor::palette();
    for (size_t i = 0; i < palette.size(); ++i) {
        const CueColor c = palette[i];
        menu->addAction(QIcon(QPixmap::fromImage(Swatch::image(c))),
                        QString::fromStdString(L("pads.colorItem", {int64_t(i + 1)})), [this, c] {
                            if (model_) model_->setMemoryCueColor(deck_, row_.seconds, c);
                        });
    }
    menu->addSeparator();
    menu->addAction(ui("pads.colorDefault"), [this] {
        if (model_) model_->setMemoryCueColor(deck_, row_.seconds, std::nullopt);
    });
    colour_->setMenu(menu);
    row->addWidget(colour_);

    auto* time = new TimeButton(this);
    time->setToolTip(ui("memory.go.help"));
    time->onComment = [this] {
        if (model_) model_->editMemoryCueComment(deck_, row_.seconds);
    };
    connect(time, &QAbstractButton::clicked, this, [this] {
        if (model_) model_->memoryPanel(AppModel::MemoryAction::go, deck_, row_.seconds);
    });
    time_ = time;
    row->addWidget(time_);

    comment_ = new ElidedLabel(this);
    comment_->setFont(Theme::font(10));
    setTextColour(*comment_, Theme::muted());
    row->addWidget(comment_, 1);

    loop_ = new GlyphButton(Glyph::repeat, QSize(16, 20), 11, this);
    loop_->setToolTip(ui("memory.loop.help"));
    loop_->setAccessibleName(ui("memory.loop"));
    connect(loop_, &QAbstractButton::clicked, this, [this] {
        if (model_) model_->memoryPanel(AppModel::MemoryAction::loop, deck_, row_.seconds);
    });
    row->addWidget(loop_);

    delete_ = new GlyphButton(Glyph::xmark, QSize(14, 20), 8, this);
    delete_->setToolTip(ui("memory.delete.help"));
    delete_->setAccessibleName(ui("memory.delete.help"));
    delete_->setDrawn(false);
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (model_) model_->memoryPanel(AppModel::MemoryAction::remove, deck_, row_.seconds);
    });
    row->addWidget(delete_);
}

QString MemoryCueRow::timeText() const { return Format::clockMs(row_.seconds); }

void MemoryCueRow::set(const MemoryRow& r) {
    row_ = r;
    colour_->setIcon(QIcon(QPixmap::fromImage(Swatch::image(r.color.value_or(kNoColour)))));
    time_->setText(timeText());
    comment_->setText(r.comment ? QString::fromStdString(*r.comment) : QString());
    loop_->setVisible(r.loopEnd.has_value());
    loop_->setColour(r.armed ? Theme::red() : Theme::loop());
}

void MemoryCueRow::registerProbes() {
    auto& probes = ProbeRegistry::shared();
    const QString suffix = QString::number(deck_) + QStringLiteral("_") + QString::number(row_.index);
    probes.contentProbe(QStringLiteral("memTime") + suffix, time_, [this] { return timeText(); });
    probes.contentProbe(QStringLiteral("memLoop") + suffix, loop_,
                        [this] { return row_.armed ? QStringLiteral("on") : QString(); });
    probes.contentProbe(QStringLiteral("memDelete") + suffix, delete_, [] { return QString(); });
}

void MemoryCueRow::setHovering(bool on) {
    hovering_ = on;
    delete_->setDrawn(on);
}

void MemoryCueRow::enterEvent(QEnterEvent* e) {
    setHovering(true);
    QWidget::enterEvent(e);
}

void MemoryCueRow::leaveEvent(QEvent* e) {
    setHovering(false);
    QWidget::leaveEvent(e);
}

void MemoryCueRow::hideEvent(QHideEvent* e) {
    setHovering(false);
    QWidget::hideEvent(e);
}

void MemoryCueRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::panelHigh());
    p.drawRoundedRect(QRectF(rect()), 4, 4);
}

// ---------------------------------------------------------------------------------------------

MemoryCuePanel::MemoryCuePanel(AppModel& model, int deck, QWidget* parent) : QWidget(parent), model_(model), deck_(deck) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    empty_ = new QLabel(ui("memory.empty"), this);
    empty_->setFont(Theme::font(11));
    setTextColour(*empty_, Theme::muted());
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    col->addWidget(empty_, 1);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(3);
    listLayout_->addStretch(1);
    scroll_->setWidget(list_);
    col->addWidget(scroll_, 1);
    scroll_->hide();
    ProbeRegistry::shared().contentProbe(QStringLiteral("memPanel") + QString::number(deck), this,
                                         [this] { return QString::number(count()); });
}

void MemoryCuePanel::registerProbes() {
    ProbeRegistry::shared().contentProbe(QStringLiteral("memPanel") + QString::number(deck_), this,
                                         [this] { return QString::number(count()); });
    for (MemoryCueRow* r : rows_) r->registerProbes();
}

void MemoryCuePanel::refresh(const DeckDisplay& display) {
    const auto rows = memoryRows(display);
    // Rows keep their place (and the pointer over them) while the list keeps its length.
    const bool rebuilt = rows.size() != rows_.size();
    while (rows_.size() > rows.size()) {
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < rows.size()) {
        auto* r = new MemoryCueRow(model_, deck_, list_);
        listLayout_->insertWidget(listLayout_->count() - 1, r);
        rows_.push_back(r);
    }
    for (size_t i = 0; i < rows.size(); ++i) rows_[i]->set(rows[i]);
    empty_->setVisible(rows.empty());
    scroll_->setVisible(!rows.empty());
    if (rebuilt && isVisible()) registerProbes();
}

}  // namespace sorvane
