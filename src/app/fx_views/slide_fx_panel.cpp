#include "app/fx_views/slide_fx_panel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/fx_views/fx_widgets.h"
#include "app/mixer_views/controls.h"
#include "app/shell/probes.h"
#include "audio/engine/engine_command.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace {

// An effect's name on a rounded plate, lit while it is the unit's lit effect.
class SlideEffectButton : public QAbstractButton {
public:
    explicit SlideEffectButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(86, 20);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void set(const QString& name, bool lit) {
        if (name == text() && lit == lit_) return;
        setText(name);
        lit_ = lit;
        update();
    }
    bool lit() const { return lit_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(shape, lit_ ? Theme::loop() : Theme::panelHigh());
        // The name shrinks to 0.7 of its size before it is cut.
        QFont f = Theme::font(9, QFont::Bold);
        const double room = width() - 6;
        const double wide = QFontMetricsF(f).horizontalAdvance(text());
        if (wide > room) f = Theme::scaled(f, std::max(0.7, room / wide));
        p.setFont(f);
        p.setPen(lit_ ? QColor(Qt::black) : Theme::text());
        p.drawText(rect().adjusted(3, 0, -3, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(room)));
    }

private:
    bool lit_ = false;
};

QHBoxLayout* slideRow(QWidget* w, int spacing, Qt::Alignment align = Qt::AlignVCenter) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    l->setAlignment(align);
    return l;
}

}  // namespace

// ---- The strip ----

SlideFxTouchStrip::SlideFxTouchStrip(QWidget* parent) : QWidget(parent) {
    setFixedSize(140, 20);
    setToolTip(ui("slideFx.strip.help"));
    setCursor(Qt::PointingHandCursor);
}

float SlideFxTouchStrip::position(double x, double width) {
    const double v = x / std::max(width, 1.0);
    return std::isfinite(v) ? float(std::clamp(v, 0.0, 1.0)) : 0.0f;
}

double SlideFxTouchStrip::markerLeft(double width, float x) { return std::max(0.0, std::min(width * x - 1.5, width - 3)); }

void SlideFxTouchStrip::setState(float x, bool touching, bool lit) {
    if (x == x_ && touching == touching_ && lit == lit_) return;
    x_ = x;
    touching_ = touching;
    lit_ = lit;
    update();
}

void SlideFxTouchStrip::dragTo(double x) {
    if (send) send(touching_ ? std::nullopt : std::optional<bool>(true), position(x, width()));
}

void SlideFxTouchStrip::endDrag() {
    if (send) send(false, std::nullopt);
}

void SlideFxTouchStrip::mousePressEvent(QMouseEvent* e) { dragTo(e->position().x()); }
void SlideFxTouchStrip::mouseMoveEvent(QMouseEvent* e) { dragTo(e->position().x()); }
void SlideFxTouchStrip::mouseReleaseEvent(QMouseEvent*) { endDrag(); }

void SlideFxTouchStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath shape;
    shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.fillPath(shape, Theme::panelHigh());
    const bool hi = highlighted();
    p.setPen(QPen(hi ? Theme::loop() : Theme::line(), 1));
    p.drawPath(shape);
    p.fillRect(QRectF(markerLeft(r.width(), x_), 0, 3, r.height()), hi ? Theme::loop() : Theme::muted());
}

// ---- The panel ----

SlideFxPanel::SlideFxPanel(AppModel& model, QWidget* parent) : PanelWidget(parent), model_(model) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* top = slideRow(this, 8, Qt::AlignTop);
    top->setContentsMargins(8, 5, 8, 5);
    ProbeRegistry::shared().layoutProbe(QStringLiteral("slideFx"), this);
    for (int u = 1; u <= 2; ++u) {
        if (u == 2) top->addWidget(fxDivider(true, 52, this), 0, Qt::AlignTop);
        Unit& unit = units_[size_t(u - 1)];
        auto* box = new QWidget(this);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(3);
        auto* header = new QWidget(box);
        auto* h = slideRow(header, 4);
        h->addWidget(fxCaption(ui("slideFx.title", {int64_t(u)}), 11, Theme::muted(), header));
        auto* decks = new QWidget(header);
        auto* d = slideRow(decks, 2);
        decks->setToolTip(ui("slideFx.decks.help"));
        for (int i = 0; i < 2; ++i) {
            auto* b = new SmallButton(QString::number(u + 2 * i), true, decks);
            const bool second = i == 1;
            b->action = [this, u, second] { send(u, SlideFxControl::layer(second)); };
            d->addWidget(b);
            unit.decks[size_t(i)] = b;
        }
        h->addWidget(decks);
        ProbeRegistry::shared().contentProbe(QStringLiteral("slideDecks") + QString::number(u), decks, [this, u] {
            const SlideFxState& s = units_[size_t(u - 1)].st;
            return QString::number(s.secondDeck ? u + 2 : u);
        });
        unit.sampler = new SmallButton(ui("slideFx.sampler"), true, header);
        unit.sampler->setToolTip(ui("slideFx.sampler.help"));
        unit.sampler->action = [this, u] { model_.slideFxSampler(u, !units_[size_t(u - 1)].st.sampler); };
        h->addWidget(unit.sampler);
        ProbeRegistry::shared().contentProbe(QStringLiteral("slideSampler") + QString::number(u), unit.sampler, [this, u] {
            return units_[size_t(u - 1)].st.sampler ? QStringLiteral("on") : QStringLiteral("off");
        });
        h->addStretch(1);
        col->addWidget(header);

        auto* effects = new QWidget(box);
        auto* e = slideRow(effects, 4, Qt::AlignTop);
        for (int i = 0; i < 3; ++i) {
            auto* place = new QWidget(effects);
            auto* pc = new QVBoxLayout(place);
            pc->setContentsMargins(0, 0, 0, 0);
            pc->setSpacing(2);
            auto* name = new SlideEffectButton(place);
            name->setToolTip(ui("slideFx.effect.help"));
            QObject::connect(name, &QAbstractButton::clicked, this, [this, u, i] { send(u, SlideFxControl::button(i)); });
            auto* select = new SmallButton(ui("slideFx.select"), true, place);
            select->setToolTip(ui("slideFx.select.help"));
            select->action = [this, u, i] { send(u, SlideFxControl::select(i)); };
            pc->addWidget(name, 0, Qt::AlignHCenter);
            pc->addWidget(select, 0, Qt::AlignHCenter);
            e->addWidget(place);
            unit.effects[size_t(i)] = name;
            unit.selects[size_t(i)] = select;
            ProbeRegistry::shared().contentProbe(QStringLiteral("slideFx%1_%2").arg(u).arg(i), name,
                                                 [name] { return name->text(); });
        }
        unit.strip = new SlideFxTouchStrip(effects);
        unit.strip->send = [this, u](std::optional<bool> touch, std::optional<float> x) {
            if (x) send(u, SlideFxControl::slider(*x));
            if (touch) send(u, SlideFxControl::touch(*touch));
        };
        e->addWidget(unit.strip);
        e->addStretch(1);
        ProbeRegistry::shared().contentProbe(QStringLiteral("slideStrip") + QString::number(u), unit.strip, [this, u] {
            return units_[size_t(u - 1)].st.touching ? QStringLiteral("touched") : QString();
        });
        col->addWidget(effects);
        top->addWidget(box, 1, Qt::AlignTop);
    }
    connect(&model.fxFeed(), &FxFeed::slideChanged, this, [this] { refresh(); });
    refresh();
}

SmallButton* SlideFxPanel::deckButton(int unit, bool second) const { return units_[size_t(unit == 2 ? 1 : 0)].decks[second ? 1 : 0]; }

void SlideFxPanel::send(int unit, const SlideFxControl& c) { model_.engine().send(EngineCommand::slideFx(unit, c)); }

void SlideFxPanel::refresh() {
    for (int u = 1; u <= 2; ++u) {
        Unit& unit = units_[size_t(u - 1)];
        unit.st = model_.fxFeed().slide()[size_t(u - 1)];
        const SlideFxState& s = unit.st;
        unit.decks[0]->setActive(s.firstDeck);
        unit.decks[1]->setActive(s.secondDeck);
        unit.sampler->setActive(s.sampler);
        const SlideFxEffect effects[3] = {s.effect0, s.effect1, s.effect2};
        for (int i = 0; i < 3; ++i)
            static_cast<SlideEffectButton*>(unit.effects[size_t(i)])->set(QString::fromLatin1(SlideFx::name(effects[i])), s.lit == i);
        unit.strip->setState(s.x, s.touching, s.lit >= 0);
    }
}

}  // namespace sorvane
