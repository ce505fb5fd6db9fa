#include "app/deck_views/deck_controls_row.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/format.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

// The tempo slider: a double-click centres it.
class TempoSlider : public QSlider {
public:
    explicit TempoSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override {
        setValue(500);
        emit sliderMoved(500);
    }
};
}  // namespace

DeckControlsRow::DeckControlsRow(AppModel& model, int deck, QWidget* parent)
    : QWidget(parent), model_(model), deck_(deck) {
    const QColor tint = Theme::deckColor(deck, Theme::loop());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    auto send = [this](EngineCommand c) { model_.engine().send(c); };

    cue_ = new TintButton(ui("deck.cue"), Theme::cue(), this);
    cue_->setMinimumBox(QSize(30, 20));
    connect(cue_, &QAbstractButton::pressed, this, [this, send] { send(EngineCommand::deckBool(CommandKind::cue, deck_, true)); });
    connect(cue_, &QAbstractButton::released, this, [this, send] { send(EngineCommand::deckBool(CommandKind::cue, deck_, false)); });

    play_ = new TintButton(Glyph::play, Theme::loop(), this);
    play_->setMinimumBox(QSize(26, 20));
    connect(play_, &QAbstractButton::clicked, this, [this, send] { send(EngineCommand::deckOnly(CommandKind::playPause, deck_)); });

    sync_ = new TintButton(ui("deck.sync"), tint, this);
    sync_->setToolTip(ui("deck.beatSync"));
    connect(sync_, &QAbstractButton::clicked, this, [this, send] { send(EngineCommand::deckOnly(CommandKind::toggleSync, deck_)); });
    master_ = new TintButton(ui("deck.master"), tint, this);
    connect(master_, &QAbstractButton::clicked, this, [this, send] { send(EngineCommand::deckOnly(CommandKind::setMaster, deck_)); });

    quantize_ = new TintButton(ui("jog.quantize"), tint, this);
    connect(quantize_, &QAbstractButton::clicked, this,
            [this, send] { send(EngineCommand::deckBool(CommandKind::setQuantize, deck_, !quantize_->isOn())); });
    slip_ = new TintButton(ui("jog.slip"), Theme::red(), this);
    slip_->setToolTip(ui("jog.slip.help"));
    connect(slip_, &QAbstractButton::clicked, this,
            [this, send] { send(EngineCommand::deckBool(CommandKind::slip, deck_, !slip_->isOn())); });
    key_ = new TintButton(ui("jog.masterTempo"), tint, this);
    connect(key_, &QAbstractButton::clicked, this, [this, send] {
        if (keyReset_) send(EngineCommand::deckOnly(CommandKind::keyReset, deck_));
        else send(EngineCommand::deckBool(CommandKind::keyLock, deck_, !key_->isOn()));
    });
    loop4_ = new TintButton(QStringLiteral("4"), Theme::loop(), this);
    loop4_->setToolTip(ui("deck.loop4.help"));
    connect(loop4_, &QAbstractButton::clicked, this, [this, send] {
        if (loop4_->isOn()) send(EngineCommand::deckOnly(CommandKind::exitLoop, deck_));
        else send(EngineCommand::deckDouble(CommandKind::beatLoop, deck_, 4));
    });

    tempo_ = new TempoSlider(this);
    tempo_->setRange(0, 1000);
    tempo_->setFixedSize(56, 18);
    tempo_->setToolTip(ui("deck.tempoCompact.help"));
    tempo_->setFocusPolicy(Qt::NoFocus);
    connect(tempo_, &QSlider::sliderMoved, this, [this](int v) {
        model_.setTempo(deck_, std::clamp((v / 1000.0 - 0.5) * 2, -1.0, 1.0));
    });
    percent_ = makeLabel(QString(), 10, QFont::DemiBold, Theme::muted(), this);

    for (QWidget* w : {static_cast<QWidget*>(cue_), static_cast<QWidget*>(play_), static_cast<QWidget*>(sync_),
                       static_cast<QWidget*>(master_), static_cast<QWidget*>(quantize_), static_cast<QWidget*>(slip_),
                       static_cast<QWidget*>(key_), static_cast<QWidget*>(loop4_)})
        row->addWidget(w);
    row->addStretch(1);
    row->addSpacing(2);
    row->addWidget(tempo_);
    row->addWidget(percent_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

DeckControlsRow::Form DeckControlsRow::formFor(int width, int fullWidth, int noFaderWidth) {
    if (width >= fullWidth) return Form::full;
    if (width >= noFaderWidth) return Form::noFader;
    return Form::transport;
}

int DeckControlsRow::widthOf(Form form) const {
    int w = cue_->sizeHint().width() + play_->sizeHint().width() + sync_->sizeHint().width() +
            master_->sizeHint().width() + 3 * 3;
    if (form != Form::transport)
        w += quantize_->sizeHint().width() + slip_->sizeHint().width() + key_->sizeHint().width() +
             loop4_->sizeHint().width() + 4 * 3;
    w += 2 + 3 + QFontMetrics(percent_->font()).horizontalAdvance(QStringLiteral("+100.00%"));
    if (form == Form::full) w += tempo_->width() + 3;
    return w;
}

QSize DeckControlsRow::minimumSizeHint() const { return {widthOf(Form::transport), 20}; }

void DeckControlsRow::resizeEvent(QResizeEvent*) { fit(); }

void DeckControlsRow::fit() {
    const Form f = formFor(width(), widthOf(Form::full), widthOf(Form::noFader));
    form_ = f;
    const bool extra = f != Form::transport;
    for (QWidget* w : {static_cast<QWidget*>(quantize_), static_cast<QWidget*>(slip_), static_cast<QWidget*>(key_),
                       static_cast<QWidget*>(loop4_)})
        w->setVisible(extra);
    tempo_->setVisible(f == Form::full);
}

void DeckControlsRow::refresh() {
    const auto& decks = model_.feed().steady().decks();
    const std::optional<DeckSnapshot> s =
        deck_ >= 1 && deck_ <= int(decks.size()) ? decks[size_t(deck_ - 1)].snapshot : std::nullopt;
    auto says = [&](bool DeckSnapshot::*flag) { return s && (*s).*flag; };
    cue_->setOn(says(&DeckSnapshot::loaded) && says(&DeckSnapshot::atCue) && !says(&DeckSnapshot::playing));
    const bool playing = says(&DeckSnapshot::playing);
    play_->setOn(playing);
    play_->setGlyph(playing ? Glyph::pause : Glyph::play);
    play_->setToolTip(ui(playing ? "deck.pause" : "deck.play"));
    play_->setAccessibleName(play_->toolTip());
    sync_->setOn(says(&DeckSnapshot::synced));
    master_->setOn(says(&DeckSnapshot::isMaster));
    quantize_->setOn(!s || s->quantize);
    slip_->setOn(says(&DeckSnapshot::slip));
    keyReset_ = s && s->keyShift != 0;
    key_->setText(ui(keyReset_ ? "jog.keyReset" : "jog.masterTempo"));
    key_->setToolTip(ui(keyReset_ ? "jog.keyReset.help" : "jog.masterTempo.help"));
    key_->setOn(keyReset_ || says(&DeckSnapshot::keyLock));
    loop4_->setOn(says(&DeckSnapshot::loopActive));
    const double tempo = model_.tempo(deck_);
    if (!tempo_->isSliderDown()) tempo_->setValue(int(std::lround(std::clamp(tempo * 0.5 + 0.5, 0.0, 1.0) * 1000)));
    const double range = s ? s->tempoRange : 0.1;
    // A deck that follows sync plays at the master's tempo whatever its fader says.
    const double percent = s && s->syncFollowing ? displayOf(decks, deck_).tempoPercent() : tempo * range * 100;
    const QString text = Format::tempoPercent(percent);
    if (percent_->text() != text) percent_->setText(text);
    fit();
}

}  // namespace sorvane
