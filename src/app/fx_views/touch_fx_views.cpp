#include "app/fx_views/touch_fx_views.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/deck_views/deck_readouts.h"
#include "app/fx_views/fx_widgets.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "audio/engine/mix_engine.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/features/video_lighting_hub.h"

namespace sorvane {

namespace {

using Owner = VideoLightingHub::TouchFxOwner;

// The SMART CFX flag as the engine has it now; off without an engine.
bool smartCfxOn(AppModel& m) {
    const auto mix = m.engine().mixEngine();
    return mix && mix->smartCFXState().on;
}

QString targetKey(TouchFxTarget t) {
    return QString::number(int(t) + 1);
}

QLabel* touchCaption(const QString& text, bool bold, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(10, bold ? QFont::Bold : QFont::Normal));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// A menu of named entries tagged 0...n-1, the shown entry checked; choosing one calls `choose`.
void fillChoices(QMenu& menu, const std::vector<std::string>& names, int shown, const std::function<void(int)>& choose) {
    for (size_t i = 0; i < names.size(); ++i) {
        QAction* a = menu.addAction(QString::fromStdString(names[i]));
        a->setCheckable(true);
        a->setChecked(int(i) == shown);
        QObject::connect(a, &QAction::triggered, &menu, [choose, i] { choose(int(i)); });
    }
}

std::vector<std::string> xNames() {
    std::vector<std::string> out;
    for (int i = 0; i < kTouchFxXCount; ++i) out.push_back(touchFxName(TouchFxX(i)));
    return out;
}
std::vector<std::string> yNames() {
    std::vector<std::string> out;
    for (int i = 0; i < kTouchFxYCount; ++i) out.push_back(touchFxName(TouchFxY(i)));
    return out;
}

}  // namespace

// ---- TouchFxControlView ----

TouchFxControlView::TouchFxControlView(AppModel& model, TouchFxTarget target, QWidget* parent)
    : QWidget(parent), model_(model), target_(target) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* row1 = new QHBoxLayout();
    row1->setSpacing(6);
    row1->addWidget(touchCaption(ui("r21u.touchFx"), true, Theme::text(), this));
    on_ = new DeckToggle(ui("r21u.touchFx.on"), Theme::loop(), [this] { pressOn(); }, this);
    hold_ = new DeckToggle(ui("r21u.touchFx.hold"), Theme::loop(), [this] { pressHold(); }, this);
    row1->addWidget(on_);
    row1->addWidget(hold_);
    row1->addStretch(1);
    v->addLayout(row1);
    auto* row2 = new QHBoxLayout();
    row2->setSpacing(6);
    auto picker = [this, row2](const char* key) {
        row2->addWidget(touchCaption(ui(key), false, Theme::muted(), this));
        auto* b = new FxMenuButton(this, 10);
        b->setFrameWidth(92);
        row2->addWidget(b);
        return b;
    };
    x_ = picker("r21u.touchFx.x");
    y_ = picker("r21u.touchFx.y");
    row2->addStretch(1);
    v->addLayout(row2);
    x_->fill = [this](QMenu& menu) {
        const int shown = int(model_.lighting().touchFxSettings().xEffect(target_));
        fillChoices(menu, xNames(), shown, [this](int e) {
            model_.lighting().editTouchFx(Owner::control, [this, e](TouchFxSettings& s) { s.x[size_t(target_)] = e; });
            refresh();
        });
    };
    y_->fill = [this](QMenu& menu) {
        const int shown = int(model_.lighting().touchFxSettings().yEffect(target_));
        fillChoices(menu, yNames(), shown, [this](int e) {
            model_.lighting().editTouchFx(Owner::control, [this, e](TouchFxSettings& s) { s.y[size_t(target_)] = e; });
            refresh();
        });
    };
    const QString n = targetKey(target);
    auto& probes = ProbeRegistry::shared();
    probes.contentProbe(QStringLiteral("touchFxOn") + n, on_, [this] { return on_->on() ? QStringLiteral("on") : QStringLiteral("off"); });
    probes.contentProbe(QStringLiteral("touchFxHold") + n, hold_,
                        [this] { return hold_->on() ? QStringLiteral("on") : QStringLiteral("off"); });
    probes.contentProbe(QStringLiteral("touchFxX") + n, x_, [this] { return x_->text(); });
    probes.contentProbe(QStringLiteral("touchFxY") + n, y_, [this] { return y_->text(); });
    refresh();
}

void TouchFxControlView::refresh() {
    const VideoLightingHub& hub = model_.lighting();
    const TouchFxControl& c = hub.touchFxState().control(target_);
    on_->setOn(c.on);
    hold_->setOn(c.hold);
    const TouchFxSettings s = hub.touchFxSettings();
    x_->setLabel(QString::fromStdString(touchFxName(s.xEffect(target_))));
    y_->setLabel(QString::fromStdString(touchFxName(s.yEffect(target_))));
}

void TouchFxControlView::pressOn() {
    const bool smart = smartCfxOn(model_);
    if (model_.lighting().touchFxOn(target_, !on_->on(), smart)) model_.setNotice(ui("r21u.touchFx.smartCfx"));
    refresh();
}

void TouchFxControlView::pressHold() {
    model_.lighting().touchFxHold(target_, !hold_->on(), smartCfxOn(model_));
    refresh();
}

// ---- TouchFxPad ----

TouchFxPad::TouchFxPad(AppModel& model, TouchFxTarget target, QWidget* parent)
    : QWidget(parent), model_(model), target_(target) {
    setToolTip(ui("r21u.touchFx.pad"));
    setMinimumSize(120, 90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::CrossCursor);
    ProbeRegistry::shared().contentProbe(QStringLiteral("touchFxPad") + targetKey(target), this, [this] {
        const auto m = marker();
        return m ? QStringLiteral("%1,%2").arg(m->x(), 0, 'f', 1).arg(m->y(), 0, 'f', 1) : QString();
    });
}

std::optional<QPointF> TouchFxPad::marker() const {
    const TouchFxControl& c = model_.lighting().touchFxState().control(target_);
    if (!c.touching) return std::nullopt;
    return QPointF(c.x * width(), c.y * height());
}

void TouchFxPad::dragTo(QPointF at) {
    // Not clamped here: the engine's pads keep the point on the pad.
    const double x = at.x() / std::max(width(), 1);
    const double y = at.y() / std::max(height(), 1);
    VideoLightingHub& hub = model_.lighting();
    if (!pressed_) {
        pressed_ = true;
        hub.touchFxDown(target_, x, y);
    } else {
        hub.touchFxMoved(target_, x, y);
    }
    update();
    if (changed) changed();
}

void TouchFxPad::dragEnded() {
    pressed_ = false;
    model_.lighting().touchFxUp(target_);
    update();
    if (changed) changed();
}

void TouchFxPad::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The surface: the panel's raised colour with a faint cross at the centre.
    p.fillRect(rect(), Theme::panelHigh());
    p.setPen(QPen(Theme::line(), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(Theme::faint(), 1, Qt::DotLine));
    p.drawLine(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, height()));
    p.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
    if (const auto m = marker()) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(*m, 9, 9);
    }
}

void TouchFxPad::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragTo(e->position());
}
void TouchFxPad::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) dragTo(e->position());
}
void TouchFxPad::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pressed_) dragEnded();
}

// ---- TouchFxSettingsView ----

TouchFxSettingsView::TouchFxSettingsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* header = new QToolButton(this);
    header->setText(ui("r21u.touchFx.settings"));
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setAutoRaise(true);
    header->setFont(Theme::font(10, QFont::Bold));
    header_ = header;
    v->addWidget(header_);
    body_ = new QWidget(this);
    auto* b = new QVBoxLayout(body_);
    b->setContentsMargins(14, 0, 0, 0);
    b->setSpacing(6);
    avSync_ = new QCheckBox(ui("r21u.touchFx.avSync"), body_);
    b->addWidget(avSync_);
    b->addWidget(touchCaption(ui("r21u.touchFx.avSync.open"), false, Theme::muted(), body_));
    right_ = new QCheckBox(ui("r21u.touchFx.increaseToRight"), body_);
    b->addWidget(right_);
    // The links in a grid of four columns, so the 24 X effects take six rows.
    auto grid = [this, b](const char* headingKey, int count, auto nameOf, auto& pickers, auto indexOf,
                          const std::vector<std::string>& names, auto store) {
        b->addWidget(touchCaption(ui(headingKey), true, Theme::text(), body_));
        auto* g = new QGridLayout();
        g->setHorizontalSpacing(8);
        g->setVerticalSpacing(2);
        for (int i = 0; i < count; ++i) {
            const int row = i / 4, col = (i % 4) * 2;
            g->addWidget(touchCaption(QString::fromStdString(nameOf(i)), false, Theme::muted(), body_), row, col);
            auto* m = new FxMenuButton(body_, 10);
            m->setFrameWidth(96);
            m->fill = [this, i, names, indexOf, store](QMenu& menu) {
                fillChoices(menu, names, indexOf(model_.lighting().touchFxSettings(), i), [this, i, store](int t) {
                    model_.lighting().editTouchFx(Owner::settings, [&](TouchFxSettings& s) { store(s, i, t + 1); });
                    refresh();
                });
            };
            pickers[size_t(i)] = m;
            g->addWidget(m, row, col + 1);
        }
        g->setColumnStretch(8, 1);
        b->addLayout(g);
    };
    grid("r21u.touchFx.xAxis", kTouchFxXCount, [](int i) { return touchFxName(TouchFxX(i)); }, beat_,
         [](const TouchFxSettings& s, int i) { return s.beatIndex(i); }, TouchFxAudio::beatNames(),
         [](TouchFxSettings& s, int i, int link) { s.beat[size_t(i)] = link; });
    grid("r21u.touchFx.yAxis", kTouchFxYCount, [](int i) { return touchFxName(TouchFxY(i)); }, colour_,
         [](const TouchFxSettings& s, int i) { return s.colourIndex(i); }, TouchFxAudio::colourNames(),
         [](TouchFxSettings& s, int i, int link) { s.colour[size_t(i)] = link; });
    v->addWidget(body_);

    connect(avSync_, &QCheckBox::clicked, this, [this](bool on) {
        model_.lighting().editTouchFx(Owner::settings, [on](TouchFxSettings& s) { s.avSync = on; });
        refresh();
    });
    connect(right_, &QCheckBox::clicked, this, [this](bool on) {
        model_.lighting().editTouchFx(Owner::settings, [on](TouchFxSettings& s) { s.increaseToRight = on; });
        refresh();
    });
    connect(header, &QToolButton::clicked, this, [this](bool opened) {
        model_.lighting().setTouchFxSettingsOpen(opened);
        refresh();
        if (resized) resized();
    });
    ProbeRegistry::shared().contentProbe(QStringLiteral("touchFxSettings"), header_,
                                         [this] { return open() ? QStringLiteral("open") : QStringLiteral("closed"); });
    refresh();
}

bool TouchFxSettingsView::open() const { return model_.lighting().touchFxSettingsOpen(); }

void TouchFxSettingsView::refresh() {
    const bool isOpen = open();
    header_->setChecked(isOpen);
    static_cast<QToolButton*>(header_)->setArrowType(isOpen ? Qt::DownArrow : Qt::RightArrow);
    body_->setVisible(isOpen);
    const TouchFxSettings s = model_.lighting().touchFxSettings();
    avSync_->setChecked(s.avSync);
    right_->setChecked(s.increaseToRight);
    for (int i = 0; i < kTouchFxXCount; ++i)
        beat_[size_t(i)]->setLabel(QString::fromStdString(TouchFxAudio::beatNames()[size_t(s.beatIndex(i))]));
    for (int i = 0; i < kTouchFxYCount; ++i)
        colour_[size_t(i)]->setLabel(QString::fromStdString(TouchFxAudio::colourNames()[size_t(s.colourIndex(i))]));
}

}  // namespace sorvane
