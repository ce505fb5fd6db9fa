#include "app/mixer_views/jog_panel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/mixer_views/jog_wheel.h"
#include "app/shell/probes.h"
#include "model/app/app_model.h"
#include "model/decks/auto_beat_loop_store.h"
#include "model/app/format.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

QHBoxLayout* pairRow() {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(4);
    return r;
}

}  // namespace

// ---- LoopSizeButton ----

LoopSizeButton::LoopSizeButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(84, 30);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void LoopSizeButton::setLit(bool lit) {
    if (lit == lit_) return;
    lit_ = lit;
    update();
}

void LoopSizeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::loop();
    fill.setAlphaF(0.85f);
    p.setPen(Qt::NoPen);
    p.setBrush(lit_ ? fill : Theme::panelHigh());
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setFont(Theme::font(18, QFont::Bold));
    p.setPen(lit_ ? QColor(Qt::black) : Theme::text());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---- JogPanel ----

JogPanel::JogPanel(AppModel& model, int deck, bool platter, AutoBeatLoopStore& autoLoop, QWidget* parent)
    : PanelWidget(parent), model_(model), deck_(deck), autoLoop_(autoLoop) {
    const QColor tint = Theme::deckColor(deck, Theme::loop());
    const QString n = QString::number(deck);
    auto& probes = ProbeRegistry::shared();
    auto probe = [&](const char* name, QWidget* w, std::function<QString()> text) {
        probes.contentProbe(QString::fromLatin1(name) + n, w, std::move(text));
    };
    auto lit = [](SmallButton* b) { return [b] { return b->active() ? QStringLiteral("on") : QString(); }; };
    auto label = [](QAbstractButton* b) { return [b] { return b->text(); }; };
    auto empty = [] { return QString(); };

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addStretch(1);

    // The loop box.
    auto* box = new QWidget(this);
    box->setFixedWidth(88);
    auto* boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(0, 0, 0, 0);
    boxCol->setSpacing(5);

    autoBox_ = new QWidget(box);
    auto* autoCol = new QVBoxLayout(autoBox_);
    autoCol->setContentsMargins(0, 0, 0, 0);
    autoCol->setSpacing(5);
    loopSize_ = new LoopSizeButton(autoBox_);
    connect(loopSize_, &QAbstractButton::clicked, this, [this] {
        // The engine ends the loop instead when one of this length already plays.
        send(EngineCommand::deckDouble(CommandKind::beatLoop, deck_, autoLoop_.size(deck_)));
    });
    autoCol->addWidget(loopSize_, 0, Qt::AlignHCenter);
    auto* steps = pairRow();
    halve_ = new SmallButton(QStringLiteral("<"), false, autoBox_);
    halve_->action = [this] { stepSize(false); };
    double_ = new SmallButton(QStringLiteral(">"), false, autoBox_);
    double_->action = [this] { stepSize(true); };
    steps->addStretch(1);
    steps->addWidget(halve_);
    steps->addWidget(double_);
    steps->addStretch(1);
    autoCol->addLayout(steps);
    boxCol->addWidget(autoBox_);

    manualBox_ = new QWidget(box);
    auto* manualCol = new QVBoxLayout(manualBox_);
    manualCol->setContentsMargins(0, 0, 0, 0);
    manualCol->setSpacing(5);
    auto* inOut = pairRow();
    in_ = new SmallButton(ui("loop.in"), false, manualBox_);
    out_ = new SmallButton(ui("loop.out"), false, manualBox_);
    for (SmallButton* b : {in_, out_}) b->setToolTip(ui("loop.adjust.help"));
    in_->action = [this] { send(EngineCommand::deckOnly(CommandKind::loopIn, deck_)); };
    out_->action = [this] { send(EngineCommand::deckOnly(CommandKind::loopOut, deck_)); };
    inOut->addStretch(1);
    inOut->addWidget(in_);
    inOut->addWidget(out_);
    inOut->addStretch(1);
    manualCol->addLayout(inOut);
    reloop_ = new SmallButton(ui("loop.reloop"), false, manualBox_);
    reloop_->action = [this] { send(EngineCommand::deckOnly(CommandKind::reloopExit, deck_)); };
    manualCol->addWidget(reloop_, 0, Qt::AlignHCenter);
    boxCol->addWidget(manualBox_);

    auto* modes = pairRow();
    auto_ = new SmallButton(ui("loop.auto"), false, box);
    auto_->action = [this] { setManual(false); };
    manualButton_ = new SmallButton(ui("loop.manual"), false, box);
    manualButton_->action = [this] { setManual(true); };
    modes->addStretch(1);
    modes->addWidget(auto_);
    modes->addWidget(manualButton_);
    modes->addStretch(1);
    boxCol->addLayout(modes);
    row->addWidget(box, 0, Qt::AlignVCenter);

    // Transport.
    auto* transport = new QVBoxLayout;
    transport->setSpacing(8);
    cue_ = new HoldButton(ui("deck.cue"), Theme::cue(), false, this);
    cue_->onChange = [this](bool down) { send(EngineCommand::deckBool(CommandKind::cue, deck_, down)); };
    play_ = new RoundButton(Glyph::play, Theme::loop(), ui("deck.play"), this);
    play_->action = [this] { send(EngineCommand::deckOnly(CommandKind::playPause, deck_)); };
    transport->addWidget(cue_, 0, Qt::AlignHCenter);
    transport->addWidget(play_, 0, Qt::AlignHCenter);
    row->addLayout(transport);
    row->setAlignment(transport, Qt::AlignVCenter);

    if (platter) {
        wheel_ = new JogWheel(model, deck, this);
        row->addWidget(wheel_, 0, Qt::AlignVCenter);
    }

    // Toggles: each sends the opposite of what it shows.
    auto* toggles = new QVBoxLayout;
    toggles->setSpacing(6);
    slip_ = new TintButton(ui("jog.slip"), Theme::red(), this);
    slip_->setToolTip(ui("jog.slip.help"));
    connect(slip_, &QAbstractButton::clicked, this,
            [this] { send(EngineCommand::deckBool(CommandKind::slip, deck_, !slip_->isOn())); });
    quantize_ = new TintButton(ui("jog.quantize"), tint, this);
    connect(quantize_, &QAbstractButton::clicked, this,
            [this] { send(EngineCommand::deckBool(CommandKind::setQuantize, deck_, !quantize_->isOn())); });
    key_ = new TintButton(ui("jog.masterTempo"), tint, this);
    connect(key_, &QAbstractButton::clicked, this, [this] {
        if (keyReset_) send(EngineCommand::deckOnly(CommandKind::keyReset, deck_));
        else send(EngineCommand::deckBool(CommandKind::keyLock, deck_, !key_->isOn()));
    });
    for (TintButton* b : {slip_, quantize_, key_}) {
        b->setMinimumBox(QSize(44, 20));
        toggles->addWidget(b, 0, Qt::AlignHCenter);
    }
    row->addLayout(toggles);
    row->setAlignment(toggles, Qt::AlignVCenter);

    tempo_ = new VerticalFader(110, this);
    tempo_->setToolTip(ui("jog.tempo"));
    tempo_->onChange = [this](float v) { model_.setTempo(deck_, tempoOf(v)); };
    tempo_->onDoubleClick = [this] { model_.setTempo(deck_, 0); };
    row->addWidget(tempo_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    probes.layoutProbe(QStringLiteral("jog") + n, this);
    probe("jogCue", cue_, empty);
    probe("jogPlay", play_, [this] { return play_->glyph() == Glyph::pause ? QStringLiteral("pause") : QStringLiteral("play"); });
    probe("jogSlip", slip_, label(slip_));
    probe("jogQuantize", quantize_, label(quantize_));
    probe("jogMT", key_, label(key_));
    probe("jogTempo", tempo_, empty);
    probe("jogLoop", loopSize_, label(loopSize_));
    probe("jogLoopHalf", halve_, empty);
    probe("jogLoopDouble", double_, empty);
    probe("jogLoopIn", in_, label(in_));
    probe("jogLoopOut", out_, label(out_));
    probe("jogReloop", reloop_, label(reloop_));
    probe("jogAuto", auto_, lit(auto_));
    probe("jogManual", manualButton_, lit(manualButton_));

    connect(&autoLoop_, &AutoBeatLoopStore::beatsChanged, this, [this] { refresh(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setManual(false);
}

void JogPanel::send(const EngineCommand& command) { model_.engine().send(command); }

void JogPanel::setManual(bool manual) {
    manual_ = manual;
    // Both boxes keep their place, so switching never moves the controls around them.
    autoBox_->setVisible(!manual);
    manualBox_->setVisible(manual);
    refresh();
}

void JogPanel::stepSize(bool up) {
    const DeckDisplay& d = displayOf(model_.feed().steady().decks(), deck_);
    const bool looping = d.snapshot && d.snapshot->loopActive;
    if (autoLoop_.step(deck_, up, looping) && looping)
        send(EngineCommand::deckDouble(CommandKind::loopResize, deck_, up ? 2.0 : 0.5));
    refresh();
}

void JogPanel::refresh() {
    const DeckDisplay& d = displayOf(model_.feed().steady().decks(), deck_);
    const auto& s = d.snapshot;
    cue_->setActive(s && s->loaded && s->atCue && !s->playing);
    const bool playing = s && s->playing;
    play_->setGlyph(playing ? Glyph::pause : Glyph::play);
    play_->setActive(playing);
    play_->setToolTip(ui(playing ? "deck.pause" : "deck.play"));
    slip_->setOn(s && s->slip);
    quantize_->setOn(s ? s->quantize : true);
    keyReset_ = s && s->keyShift != 0;
    const QString keyText = ui(keyReset_ ? "jog.keyReset" : "jog.masterTempo");
    key_->setToolTip(ui(keyReset_ ? "jog.keyReset.help" : "jog.masterTempo.help"));
    key_->setOn(keyReset_ || (s && s->keyLock));
    // A new caption may need another width; the same one asks the layout for nothing.
    if (key_->text() != keyText) {
        key_->setText(keyText);
        key_->updateGeometry();
    }
    tempo_->setValue(faderValue(model_.tempo(deck_)));

    const bool loopActive = s && s->loopActive;
    loopSize_->setText(Format::beats(autoLoop_.size(deck_)));
    loopSize_->setLit(loopActive);
    in_->setActive(s && s->loopAdjust == 1);
    out_->setActive(s && (s->loopAdjust == 2 || (s->loopAdjust == 0 && s->loopActive)));
    reloop_->setActive(loopActive);
    auto_->setActive(!manual_);
    manualButton_->setActive(manual_);
    if (wheel_) wheel_->refresh();
}

void JogPanel::refreshLive() {
    if (wheel_) wheel_->refreshLive();
}

}  // namespace sorvane
