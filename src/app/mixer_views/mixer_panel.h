#pragma once
// The on-screen mixer between the decks: one channel strip per deck (trim, three EQ knobs, colour
// effect, headphone cue, level meter, channel fader) over the headphone knobs, the crossfader and
// its assign buttons. It keeps nothing the model has: every control calls a model setter or sends
// one engine command, and shows what the model and the feeds publish at the refresh tick.
#include <QAbstractButton>

#include <array>
#include <vector>

#include "app/mixer_views/controls.h"
#include "app/shell/theme.h"

namespace sorvane {

class AppModel;
struct DeckDisplay;

// The headphone cue button of a channel: lit in the cue colour while the engine reports it on.
class HeadphoneCueButton : public QAbstractButton {
public:
    explicit HeadphoneCueButton(QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    QSize sizeHint() const override { return {30, 18}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_ = false;
};

// A crossfader assign button: "A", "B" or THRU, filled with the deck colour while assigned.
class AssignButton : public QAbstractButton {
public:
    AssignButton(int deck, QWidget* parent = nullptr);
    void setSide(int side);
    int side() const { return side_; }
    int deck() const { return deck_; }
    static QString label(int side);
    QSize sizeHint() const override { return {26, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int deck_;
    int side_ = 0;
};

// The three EQ knobs of a channel (high, mid, low); a knob's caption switches its band off.
class ChannelEqKnobs : public QWidget {
public:
    ChannelEqKnobs(AppModel& model, int deck, QColor tint, double size, int spacing, QWidget* parent = nullptr);
    void refresh(const DeckDisplay& display);
    // High, mid, low from the top.
    const std::array<Knob*, 3>& knobs() const { return knobs_; }
    static constexpr std::array<const char*, 3> kNames{"EQHigh", "EQMid", "EQLow"};
    static constexpr std::array<int, 3> kBands{2, 1, 0};

private:
    std::array<Knob*, 3> knobs_{};
};

class MixerPanel : public PanelWidget {
public:
    MixerPanel(AppModel& model, const std::vector<int>& decks, bool compact, QWidget* parent = nullptr);
    void refresh();      // the steady feed and the model's mixer values
    void refreshLive();  // the meters, from the live feed

    struct Strip {
        int deck = 0;
        bool knobsOutside = false;  // the knob column stands right of the fader column
        QWidget* knobColumn = nullptr;
        QWidget* faderColumn = nullptr;
        Knob* trim = nullptr;
        ChannelEqKnobs* eq = nullptr;
        Knob* cfx = nullptr;
        HeadphoneCueButton* cue = nullptr;
        LiveChannelMeter* meter = nullptr;
        VerticalFader* fader = nullptr;
    };
    bool twoChannels() const { return two_; }
    const std::vector<Strip>& strips() const { return strips_; }
    Knob* headphoneMix() const { return hpMix_; }
    Knob* headphoneLevel() const { return hpLevel_; }
    HorizontalFader* crossfader() const { return crossfader_; }
    // In the bottom row's order.
    const std::vector<AssignButton*>& assignButtons() const { return assigns_; }

    // Whether a strip shows its knobs outside (right of the fader): only deck 2 onwards of the
    // two-channel panel, mirroring the first strip.
    static bool knobsOutside(bool twoChannels, int deck) { return twoChannels && deck != 1; }
    static int panelWidth(bool twoChannels) { return twoChannels ? 196 : 290; }

private:
    Strip makeStrip(int deck, bool outside);

    AppModel& model_;
    std::vector<int> decks_;
    bool compact_;
    bool two_;
    std::vector<Strip> strips_;
    Knob* hpMix_ = nullptr;
    Knob* hpLevel_ = nullptr;
    HorizontalFader* crossfader_ = nullptr;
    std::vector<AssignButton*> assigns_;
};

}  // namespace sorvane
