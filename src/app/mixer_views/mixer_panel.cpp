#include "app/mixer_views/mixer_panel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/probes.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

float mixerValue(const DeckDisplay& d, const char* name, float fallback) {
    const auto it = d.mixer.find(name);
    return it == d.mixer.end() ? fallback : it->second;
}

}  // namespace

// ---- HeadphoneCueButton ----

HeadphoneCueButton::HeadphoneCueButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(30, 18);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(ui("mixer.headphoneCue"));
}

void HeadphoneCueButton::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

void HeadphoneCueButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? Theme::cue() : Theme::panelHigh());
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    paintGlyph(p, QRectF(9.5, 3.5, 11, 11), Glyph::headphones, on_ ? QColor(Qt::black) : Theme::text());
}

// ---- AssignButton ----

AssignButton::AssignButton(int deck, QWidget* parent) : QAbstractButton(parent), deck_(deck) {
    setFixedSize(26, 16);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QString::fromStdString(L("mixer.assign.help", {int64_t(deck)})));
    setText(label(0));
}

QString AssignButton::label(int side) {
    if (side < 0) return QStringLiteral("A");
    if (side > 0) return QStringLiteral("B");
    return ui("mixer.assignThru");
}

void AssignButton::setSide(int side) {
    if (side == side_) return;
    side_ = side;
    setText(label(side));
    update();
}

void AssignButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = Theme::panelHigh();
    if (side_ != 0) {
        fill = Theme::deckColor(deck_, Theme::muted());
        fill.setAlphaF(0.8f);
    }
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    p.setFont(Theme::font(8, QFont::Bold));
    p.setPen(side_ != 0 ? QColor(Qt::black) : Theme::text());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---- ChannelEqKnobs ----

ChannelEqKnobs::ChannelEqKnobs(AppModel& model, int deck, QColor tint, double size, int spacing, QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    static constexpr std::array<const char*, 3> labels{"mixer.hi", "mixer.mid", "mixer.low"};
    for (size_t i = 0; i < 3; ++i) {
        Knob::Options o;
        o.label = ui(labels[i]);
        o.tint = tint;
        o.size = size;
        o.resetValue = 0.5f;
        const int band = kBands[i];
        o.labelAction = [&model, deck, band] { model.toggleBand(band, deck); };
        o.help = ui("mixer.bandOff.help");
        auto* k = new Knob(std::move(o), this);
        const std::string name = kNames[i];
        k->onChange = [&model, deck, name](float v) { model.setMixer(name, deck, v); };
        knobs_[i] = k;
        col->addWidget(k, 0, Qt::AlignHCenter);
    }
}

void ChannelEqKnobs::refresh(const DeckDisplay& d) {
    const int64_t off = d.snapshot ? d.snapshot->bandOffMask : 0;
    for (size_t i = 0; i < 3; ++i) {
        knobs_[i]->setValue(mixerValue(d, kNames[i], 0.5f));
        knobs_[i]->setLabelLit((off >> kBands[i]) & 1);
    }
}

// ---- MixerPanel ----

MixerPanel::MixerPanel(AppModel& model, const std::vector<int>& decks, bool compact, QWidget* parent)
    : PanelWidget(parent), model_(model), decks_(decks), compact_(compact), two_(decks.size() < 3) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(two_ ? 10 : 6);
    row->addStretch(1);
    for (int d : decks_) {
        strips_.push_back(makeStrip(d, knobsOutside(two_, d)));
        const Strip& s = strips_.back();
        auto* strip = new QHBoxLayout;
        strip->setSpacing(4);
        if (s.knobsOutside) {
            strip->addWidget(s.faderColumn, 0, Qt::AlignTop);
            strip->addWidget(s.knobColumn, 0, Qt::AlignTop);
        } else {
            strip->addWidget(s.knobColumn, 0, Qt::AlignTop);
            strip->addWidget(s.faderColumn, 0, Qt::AlignTop);
        }
        row->addLayout(strip);
    }
    row->addStretch(1);
    stack->addLayout(row);

    // The bottom row: headphone knobs, assign buttons around the crossfader.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(two_ ? 4 : 3);
    auto headphoneKnob = [&](const char* label, const char* help, float reset) {
        Knob::Options o;
        o.label = ui(label);
        o.tint = Theme::cue();
        o.size = 18;
        o.resetValue = reset;
        auto* k = new Knob(std::move(o), this);
        k->setToolTip(ui(help));
        return k;
    };
    hpMix_ = headphoneKnob("mixer.hpMix", "mixer.hpMix.help", 0.0f);
    hpMix_->onChange = [this](float v) { model_.setHeadphones(v, model_.headphoneLevel()); };
    hpLevel_ = headphoneKnob("mixer.hpLevel", "mixer.hpLevel.help", 1.0f);
    hpLevel_->onChange = [this](float v) { model_.setHeadphones(model_.headphoneMix(), v); };
    bottom->addWidget(hpMix_, 0, Qt::AlignVCenter);
    bottom->addWidget(hpLevel_, 0, Qt::AlignVCenter);

    crossfader_ = new HorizontalFader(this);
    crossfader_->setFixedHeight(18);
    crossfader_->setMinimumWidth(two_ ? 20 : 40);
    crossfader_->setToolTip(ui("mixer.crossfader"));
    // The model's setter stores the position and sends the engine its one command.
    crossfader_->onChange = [this](double v) { model_.setCrossfader(v); };

    auto assign = [&](int deck) {
        auto* b = new AssignButton(deck, this);
        QObject::connect(b, &QAbstractButton::clicked, b, [this, deck] {
            model_.cycleAssign(deck);
            refresh();
        });
        assigns_.push_back(b);
        bottom->addWidget(b, 0, Qt::AlignVCenter);
    };
    // Two channels: decks 1 and 2; four: the first two and the last two channels given.
    const size_t half = std::min<size_t>(2, decks_.size());
    const std::vector<int> left = two_ ? std::vector<int>{1} : std::vector<int>(decks_.begin(), decks_.begin() + long(half));
    const std::vector<int> right = two_ ? std::vector<int>{2} : std::vector<int>(decks_.end() - long(half), decks_.end());
    for (int d : left) assign(d);
    bottom->addWidget(crossfader_, 1, Qt::AlignVCenter);
    for (int d : right) assign(d);
    stack->addLayout(bottom);
    stack->addStretch(1);

    setFixedWidth(panelWidth(two_));
    setMinimumHeight(stack->sizeHint().height());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    ProbeRegistry::shared().layoutProbe(QStringLiteral("mixer"), this);
    refresh();
    refreshLive();
}

MixerPanel::Strip MixerPanel::makeStrip(int deck, bool outside) {
    Strip s;
    s.deck = deck;
    s.knobsOutside = outside;
    const QColor colour = Theme::deckColor(deck, Theme::muted());
    const double size = compact_ ? 17 : 24;
    const int spacing = compact_ ? 0 : 2;

    s.knobColumn = new QWidget(this);
    auto* knobs = new QVBoxLayout(s.knobColumn);
    knobs->setContentsMargins(0, 0, 0, 0);
    knobs->setSpacing(spacing);
    auto knob = [&](const char* label, const char* name) {
        Knob::Options o;
        o.label = ui(label);
        o.tint = colour;
        o.size = size;
        o.resetValue = 0.5f;
        auto* k = new Knob(std::move(o), s.knobColumn);
        const std::string key = name;
        k->onChange = [this, deck, key](float v) { model_.setMixer(key, deck, v); };
        return k;
    };
    s.trim = knob("mixer.trim", "Gain");
    s.eq = new ChannelEqKnobs(model_, deck, colour, size, spacing, s.knobColumn);
    s.cfx = knob("mixer.cfx", "CFXParameterCH");
    knobs->addWidget(s.trim, 0, Qt::AlignHCenter);
    knobs->addWidget(s.eq, 0, Qt::AlignHCenter);
    knobs->addWidget(s.cfx, 0, Qt::AlignHCenter);

    s.faderColumn = new QWidget(this);
    auto* faders = new QVBoxLayout(s.faderColumn);
    faders->setContentsMargins(0, 0, 0, 0);
    faders->setSpacing(6);
    s.cue = new HeadphoneCueButton(s.faderColumn);
    HeadphoneCueButton* cue = s.cue;
    // Sends the opposite of what it shows; it lights when the engine publishes the flag.
    QObject::connect(cue, &QAbstractButton::clicked, cue, [this, deck, cue] {
        model_.engine().send(EngineCommand::deckBool(CommandKind::headphoneCue, deck, !cue->isOn()));
    });
    faders->addWidget(s.cue, 0, Qt::AlignHCenter);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(3);
    s.meter = new LiveChannelMeter(model_, deck, s.faderColumn);
    s.fader = new VerticalFader(120, s.faderColumn);
    s.fader->onChange = [this, deck](float v) { model_.setMixer("ChannelFader", deck, v); };
    pair->addWidget(s.meter, 0, Qt::AlignBottom);
    pair->addWidget(s.fader, 0, Qt::AlignBottom);
    faders->addLayout(pair);
    return s;
}

void MixerPanel::refresh() {
    const DeckDisplays& decks = model_.feed().steady().decks();
    for (Strip& s : strips_) {
        const DeckDisplay& d = displayOf(decks, s.deck);
        s.trim->setValue(mixerValue(d, "Gain", 0.5f));
        s.cfx->setValue(mixerValue(d, "CFXParameterCH", 0.5f));
        s.fader->setValue(mixerValue(d, "ChannelFader", 1.0f));
        s.eq->refresh(d);
        s.cue->setOn(d.snapshot && d.snapshot->headphoneCue);
    }
    hpMix_->setValue(model_.headphoneMix());
    hpLevel_->setValue(model_.headphoneLevel());
    crossfader_->setValue(model_.crossfader());
    const auto& sides = model_.crossfaderAssign();
    for (AssignButton* b : assigns_) {
        const int d = b->deck();
        b->setSide(d >= 1 && d <= int(sides.size()) ? sides[size_t(d - 1)] : 0);
    }
}

void MixerPanel::refreshLive() {
    for (Strip& s : strips_) s.meter->refreshLive();
}

}  // namespace sorvane
