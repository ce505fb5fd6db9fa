#include "app/pad_views/pad_widgets.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/fx_views/fx_widgets.h"
#include "app/fx_views/pad_fx_editor.h"
#include "app/shell/glyphs.h"
#include "app/shell/swatch.h"
#include "app/shell/theme.h"
#include "audio/engine/engine_command.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

// Draws a one-line text in a box: shrinks down to `minScale` of its size when it does not fit,
// then ends in an ellipsis.
void drawFitted(QPainter& p, const QRectF& box, const QString& s, QFont font, double minScale, const QColor& colour,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    if (box.width() <= 0 || s.isEmpty()) return;
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    for (double scale = 1; scale >= minScale - 1e-9; scale -= 0.05) {
        QFont f = font;
        if (font.pointSizeF() > 0) f.setPointSizeF(size * scale);
        else f.setPixelSize(std::max(1, int(std::lround(size * scale))));
        if (QFontMetricsF(f).horizontalAdvance(s) <= box.width() || scale - 0.05 < minScale - 1e-9) {
            p.setFont(f);
            p.setPen(colour);
            p.drawText(box, int(align), QFontMetricsF(f).elidedText(s, Qt::ElideRight, box.width()));
            return;
        }
    }
}

constexpr double kPadRadius = 4;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Press and release

PadWidget::PadWidget(AppModel& model, int deck, QWidget* parent) : QWidget(parent), model_(&model), deck_(deck) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
}

PadWidget::~PadWidget() { releaseHeld(); }

void PadWidget::setShort(bool shortPads) {
    short_ = shortPads;
    setFixedHeight(shortPads ? 22 : 28);
}

void PadWidget::setCompact(bool compact) {
    if (compact_ == compact) return;
    compact_ = compact;
    update();
}

QSize PadWidget::sizeHint() const { return {10, short_ ? 22 : 28}; }
QSize PadWidget::minimumSizeHint() const { return sizeHint(); }

void PadWidget::releaseHeld() {
    if (!pressed_) return;
    pressed_ = false;
    auto release = std::move(release_);
    release_ = nullptr;
    if (release) release();
    update();
}

void PadWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    e->accept();
    if (pressed_ || clickMark(e->position())) return;
    auto release = press();
    if (!release) return;
    pressed_ = true;
    release_ = std::move(*release);
    update();
}

void PadWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    e->accept();
    if (pressed_) releaseHeld();
    else releasedWithoutPress();
}

void PadWidget::hideEvent(QHideEvent* e) {
    releaseHeld();
    hovering_ = false;
    QWidget::hideEvent(e);
}

bool PadWidget::event(QEvent* e) {
    switch (e->type()) {
    // The mouse went elsewhere while held: a popup, a modal window, another window.
    case QEvent::UngrabMouse:
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
    case QEvent::EnabledChange: releaseHeld(); break;
    default: break;
    }
    return QWidget::event(e);
}

void PadWidget::enterEvent(QEnterEvent* e) {
    hovering_ = true;
    update();
    QWidget::enterEvent(e);
}

void PadWidget::leaveEvent(QEvent* e) {
    hovering_ = false;
    update();
    QWidget::leaveEvent(e);
}

void PadWidget::paintFrame(QPainter& p, const QColor& fill, const QColor& border) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, kPadRadius, kPadRadius);
}

// ---------------------------------------------------------------------------------------------
// The general pad

void DeckPadView::setInputs(const PadCell& cell, const DeckDisplay& d) {
    cell_ = cell;
    snapshot_ = d.snapshot;
    const bool hotCueMode = cell.mode != "BeatJump" && cell.mode != "KeyShift" && cell.mode != "BeatLoop";
    comment_.reset();
    bool custom = false;
    if (hotCueMode) {
        if (auto it = d.hotCueComments.find(cell.index); it != d.hotCueComments.end()) comment_ = it->second;
        custom = d.hotCueColors.count(cell.index) > 0;
    }
    content_ = padContent(cell, snapshot_, custom, comment_);
    if (content_.hasBadge) badge_ = Theme::hotCue(cell.index, d);
    updateHelp();
    update();
}

void DeckPadView::updateHelp() {
    if (cell_.mode == "HotCue" && content_.stored)
        setToolTip(comment_ ? QString::fromStdString(*comment_) + QStringLiteral(" \u00B7 ") + ui("pads.edit.help")
                            : ui("pads.edit.help"));
    else
        setToolTip({});
}

bool DeckPadView::deleteMarkShown() const { return cell_.mode == "HotCue" && hovering() && content_.stored; }

QRectF DeckPadView::deleteMarkRect() const {
    const double pad = compact_ ? 4 : 6;
    return {width() - pad - 14, (height() - 20) / 2.0, 14, 20};
}

QRectF DeckPadView::loopMarkRect() const {
    if (compact_) return {width() - 18 + 1.0, -3, 18, 18};
    const double pad = compact_ ? 4 : 6;
    const double right = width() - pad - (deleteMarkShown() ? 14 + 6 : 0);
    return {right - 16, (height() - 20) / 2.0, 16, 20};
}

bool DeckPadView::clickMark(const QPointF& at) {
    if (!model_) return false;
    if (deleteMarkShown() && deleteMarkRect().contains(at)) {
        model_->pad(cell_.index, deck_, true, true);
        return true;
    }
    if (cell_.mode == "HotCue" && content_.hotLoop && loopMarkRect().contains(at)) {
        model_->armHotLoop(deck_, cell_.index);
        return true;
    }
    return false;
}

PadWidget::Release DeckPadView::press() {
    if (!model_) return std::nullopt;
    AppModel& m = *model_;
    const int deck = deck_;
    if (cell_.jump) {
        if (cell_.jump->fine)
            m.engine().send(EngineCommand::deckDouble(CommandKind::nudgeSeconds, deck, cell_.jump->beats * 0.005));
        else
            m.engine().send(EngineCommand::deckDouble(CommandKind::beatJump, deck, cell_.jump->beats));
        return std::function<void()>();
    }
    if (cell_.mode == "KeyShift") {
        if (!cell_.key) return std::function<void()>();
        using K = PadTables::KeyPad::Kind;
        switch (cell_.key->kind) {
        case K::shift: m.engine().send(EngineCommand::deckInt(CommandKind::keyShift, deck, cell_.key->semitones)); break;
        case K::up: m.engine().send(EngineCommand::deckInt(CommandKind::semitone, deck, 1)); break;
        case K::down: m.engine().send(EngineCommand::deckInt(CommandKind::semitone, deck, -1)); break;
        case K::sync:
            m.engine().send(EngineCommand::deckBool(CommandKind::keySync, deck, !(snapshot_ && snapshot_->keySync)));
            break;
        case K::reset: m.engine().send(EngineCommand::deckOnly(CommandKind::keyReset, deck)); break;
        }
        return std::function<void()>();
    }
    // The release goes to the pad number of this press, whatever page is shown by then.
    const int number = cell_.mode == "BeatLoop" ? std::clamp(cell_.loopFirst, 0, 8) + cell_.index - 4 : cell_.index;
    m.pad(number, deck, true, false);
    return [model = model_, number, deck] {
        if (model) model->pad(number, deck, false, false);
    };
}

void DeckPadView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor border = content_.active ? (content_.hasBadge ? badge_ : Theme::loop()) : Theme::line();
    paintFrame(p, Theme::panelHigh(), border);
    const double pad = compact_ ? 4 : 6, spacing = compact_ ? 3 : 6;
    double x = pad;
    if (content_.hasBadge) {
        const double b = compact_ ? 12 : 15;
        const QRectF box(x, (height() - b) / 2, b, b);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::withAlpha(badge_, content_.badgeOpacity));
        p.drawRoundedRect(box, 3, 3);
        p.setFont(Theme::font(compact_ ? 9 : 10, QFont::Bold));
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, content_.badge);
        x += b + spacing;
    }
    double right = width() - pad;
    const bool hotCue = cell_.mode == "HotCue";
    if (deleteMarkShown()) {
        paintGlyph(p, deleteMarkRect().adjusted(3, 6, -3, -6), Glyph::xmark, Theme::muted());
        right = deleteMarkRect().left();
    }
    if (hotCue && content_.hotLoop) {
        const QRectF r = loopMarkRect();
        const QColor c = content_.armed ? Theme::red() : Theme::loop();
        if (compact_) {
            paintGlyph(p, r.adjusted(5, 5, -5, -5), Glyph::repeat, c);
        } else {
            paintGlyph(p, r.adjusted(2, 4, -2, -4), Glyph::repeat, c);
            right = r.left();
        }
    }
    drawFitted(p, QRectF(x, 0, right - x - 2, height()), content_.label,
               Theme::font(compact_ ? 10 : 12, QFont::DemiBold), compact_ ? 0.75 : 1,
               content_.dim ? Theme::muted() : Theme::text());
}

void DeckPadView::contextMenuEvent(QContextMenuEvent* e) {
    if (cell_.mode != "HotCue" || !content_.stored || !model_) return;
    QMenu menu(this);
    QPointer<AppModel> model = model_;
    const int deck = deck_, slot = cell_.index;
    QMenu* colours = menu.addMenu(ui("pads.color"));
    const auto& picker = CueColor::hotCuePicker();
    for (size_t i = 0; i < picker.size(); ++i) {
        const CueColor c = picker[i];
        colours->addAction(QIcon(QPixmap::fromImage(Swatch::image(c))),
                           QString::fromStdString(L("pads.colorItem", {int64_t(i + 1)})), [model, deck, slot, c] {
                               if (model) model->setHotCueColor(deck, slot, c);
                           });
    }
    colours->addSeparator();
    QAction* plain = colours->addAction(ui("pads.colorDefault"), [model, deck, slot] {
        if (model) model->setHotCueColor(deck, slot, std::nullopt);
    });
    plain->setEnabled(model->decks()[size_t(std::clamp(deck, 1, kDeckCount) - 1)].hotCueColors.count(slot) > 0);
    menu.addAction(ui("pads.comment"), [model, deck, slot] {
        if (model) model->editHotCueComment(deck, slot);
    });
    menu.addSeparator();
    menu.addAction(ui("pads.deleteHotCue"), [model, deck, slot] {
        if (model) model->pad(slot, deck, true, true);
    });
    menu.exec(e->globalPos());
}

// ---------------------------------------------------------------------------------------------
// PAD FX

namespace {

QColor kindColour(const std::optional<PadFxPreset>& preset) {
    if (!preset) return Theme::faint();
    switch (preset->kind) {
    case PadFxPreset::Kind::beat: return Theme::low();
    case PadFxPreset::Kind::color: return QColor::fromRgbF(0.62f, 0.42f, 0.95f);
    case PadFxPreset::Kind::slipLoop: return QColor::fromRgbF(0.35f, 0.85f, 0.95f);
    case PadFxPreset::Kind::release: return QColor::fromRgbF(0.36f, 0.42f, 0.95f);
    }
    return Theme::faint();
}

}  // namespace

void PadFxPadView::setInputs(const PadCell& cell, const DeckDisplay&) {
    slot_ = cell.slot;
    const bool editingMode = model_ && model_->fxParity().padFxEditing();
    setToolTip(ui(editingMode ? "pads.padFx.editPad.help" : "pads.padFx.help"));
    setFixedHeight(short_ ? 22 : 30);
    update();
}

PadWidget::Release PadFxPadView::press() {
    if (!model_ || model_->fxParity().padFxEditing() || !model_->fxParity().padFxPreset(slot_)) return std::nullopt;
    const int deck = deck_, slot = slot_;
    model_->engine().send(EngineCommand::padFx(deck, slot, true));
    return [model = model_, deck, slot] {
        if (model) model->engine().send(EngineCommand::padFx(deck, slot, false));
    };
}

void PadFxPadView::releasedWithoutPress() {
    if (!model_ || !model_->fxParity().padFxEditing() || editor_) return;
    editing_ = true;
    auto* popover = new FxPopover(this, nullptr);
    QPointer<FxPopover> guard(popover);
    popover->setContent(new PadFxEditor(model_->fxParity(), slot_, [guard] {
        if (guard) guard->close();
    }));
    popover->onClosed = [self = QPointer<PadFxPadView>(this)] {
        if (self) self->editing_ = false;
    };
    editor_ = popover;
    popover->present();
}

QWidget* PadFxPadView::editor() const { return editor_ ? static_cast<FxPopover*>(editor_.data())->content() : nullptr; }

void PadFxPadView::closeEditor() {
    if (editor_) editor_->close();
    editing_ = false;
}

void PadFxPadView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto preset = model_ ? model_->fxParity().padFxPreset(slot_) : std::nullopt;
    const bool editingMode = model_ && model_->fxParity().padFxEditing();
    // A press that plays nothing (edit mode, empty slot) does not light the pad.
    const bool lit = pressed() && preset && !editingMode;
    const QColor accent = kindColour(preset);
    QColor border = Qt::transparent;
    if (lit) border = accent;
    else if (editingMode) border = Theme::withAlpha(Theme::deck()[0], 0.7);
    paintFrame(p, lit ? Theme::withAlpha(accent, 0.35) : Theme::panelHigh(), border);
    const double rowGap = short_ ? 0 : 2;
    const QFont nameFont = Theme::font(10, QFont::Bold);
    const double lineH = QFontMetricsF(nameFont).height();
    const double top = (height() - 2 * lineH - rowGap) / 2;
    double x = 5;
    if (preset && preset->kind == PadFxPreset::Kind::release) {
        const QFont tagFont = Theme::font(8, QFont::Bold);
        const double w = QFontMetricsF(tagFont).horizontalAdvance(QStringLiteral("R")) + 4;
        const QRectF tag(x, top + (lineH - 11) / 2, w, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::text());
        p.drawRoundedRect(tag, 2, 2);
        p.setFont(tagFont);
        p.setPen(Qt::black);
        p.drawText(tag, Qt::AlignCenter, QStringLiteral("R"));
        x += w + 3;
    }
    drawFitted(p, QRectF(x, top, width() - 5 - x, lineH),
               preset ? QString::fromStdString(preset->name()) : QStringLiteral("\u2014"), nameFont, 0.8, Theme::text());
    const double y2 = top + lineH + rowGap;
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(5, y2 + (lineH - 7) / 2, 7, 7), 2, 2);
    drawFitted(p, QRectF(16, y2, width() - 21, lineH), preset ? QString::fromStdString(preset->valueLabel()) : QString(),
               Theme::font(10, QFont::Bold), 1, Theme::muted());
}

// ---------------------------------------------------------------------------------------------
// Keyboard screen

void KeyboardScreenPadView::setInputs(const PadCell& cell, const DeckDisplay& d) {
    index_ = cell.index;
    snapshot_ = d.snapshot;
    cue_.reset();
    if (model_) {
        const auto chosen = model_->wave4().keyboard();
        if (auto it = chosen.find(deck_); it != chosen.end()) cue_ = it->second;
    }
    if (cue_) {
        const int page = model_->wave4().keyboardPageNow(deck_);
        const auto entry = KeyboardScreen::entry(page, index_, model_->wave4().keyboardScale());
        key_ = keyboardPadContent(entry.value_or(KeyboardScreen::Entry{}), cue_, snapshot_);
        setToolTip(ui("pads.keyboard.help"));
    } else {
        PadCell hot = cell;
        hot.mode = "HotCue";
        choose_ = padContent(hot, snapshot_, d.hotCueColors.count(index_) > 0, std::nullopt);
        setToolTip({});
    }
    update();
}

QString KeyboardScreenPadView::text() const { return cue_ ? key_.text : choose_.label; }

PadWidget::Release KeyboardScreenPadView::press() {
    if (!model_) return std::nullopt;
    const int deck = deck_, index = index_;
    if (!cue_) {
        // Choosing: the pad goes to the sampler's pad path, which takes the pressed slot.
        model_->pad(index, deck, true, false);
        return [model = model_, index, deck] {
            if (model) model->pad(index, deck, false, false);
        };
    }
    if (!model_->wave4().pads().keyboardCue(deck)) return std::nullopt;
    // The release ends the entry this press started, on the page shown at the press.
    const int page = model_->wave4().keyboardPageNow(deck);
    model_->wave4().pads().keyboardScreen(index, page, deck, true);
    return [model = model_, index, page, deck] {
        if (model) model->wave4().pads().keyboardScreen(index, page, deck, false);
    };
}

void KeyboardScreenPadView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double pad = compact_ ? 4 : 6;
    if (!cue_) {
        paintFrame(p, Theme::panelHigh(), Theme::line());
        QColor badge = Theme::color(hotCueSchemeColor(Theme::hotCueScheme(), index_));
        const double b = compact_ ? 12 : 15;
        const QRectF box(pad, (height() - b) / 2, b, b);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::withAlpha(badge, choose_.badgeOpacity));
        p.drawRoundedRect(box, 3, 3);
        p.setFont(Theme::font(compact_ ? 9 : 10, QFont::Bold));
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, choose_.badge);
        const double x = pad + b + (compact_ ? 3 : 6);
        drawFitted(p, QRectF(x, 0, width() - pad - x, height()), choose_.label,
                   Theme::font(compact_ ? 10 : 11, QFont::DemiBold), 0.7, choose_.dim ? Theme::muted() : Theme::text());
        return;
    }
    const QColor border =
        key_.active ? Theme::color(hotCueSchemeColor(Theme::hotCueScheme(), *cue_)) : Theme::line();
    paintFrame(p, Theme::panelHigh(), border);
    drawFitted(p, QRectF(pad, 0, width() - 2 * pad, height()), key_.text,
               Theme::font(compact_ ? 10 : 11, QFont::DemiBold), 0.7, key_.dim ? Theme::muted() : Theme::text());
}

// ---------------------------------------------------------------------------------------------
// Sampler-style and stem pads

void Wave4PadView::setInputs(const PadCell& cell, const DeckDisplay& d) {
    index_ = cell.index;
    loaded_ = d.snapshot && d.snapshot->loaded;
    update();
}

PadWidget::Release Wave4PadView::press() {
    if (!model_) return std::nullopt;
    const int deck = deck_, index = index_;
    model_->pad(index, deck, true, false);
    return [model = model_, index, deck] {
        if (model) model->pad(index, deck, false, false);
    };
}

void Wave4PadView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrame(p, Theme::panelHigh(), pressed() ? Theme::loop() : Theme::line());
    const double pad = compact_ ? 4 : 6;
    drawFitted(p, QRectF(pad, 0, width() - 2 * pad, height()), QString::number(index_ + 1),
               Theme::font(compact_ ? 10 : 12, QFont::DemiBold), 0.75, loaded_ ? Theme::text() : Theme::muted());
}

StemPadView::StemPadView(AppModel& model, int deck, QWidget* parent) : PadWidget(model, deck, parent) {
    markNotYet(*this, ui("pads.mode.stems"));
}

void StemPadView::setInputs(const PadCell& cell, const DeckDisplay&) {
    index_ = cell.index;
    update();
}

void StemPadView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrame(p, Theme::panelHigh(), Theme::line());
}

PadWidget* makePadWidget(PadCell::Kind kind, AppModel& model, int deck, QWidget* parent) {
    switch (kind) {
    case PadCell::Kind::pad: return new DeckPadView(model, deck, parent);
    case PadCell::Kind::padFx: return new PadFxPadView(model, deck, parent);
    case PadCell::Kind::keyboard: return new KeyboardScreenPadView(model, deck, parent);
    case PadCell::Kind::sampler: return new Wave4PadView(model, deck, parent);
    case PadCell::Kind::stems: return new StemPadView(model, deck, parent);
    }
    return new DeckPadView(model, deck, parent);
}

}  // namespace sorvane
