#pragma once
// The colour effect row of the effect panel: per channel effect and switch in multi mode, or the
// single mode's buttons that follow the controller unit's own colour effect buttons; then the
// colour parameter knob. And the beat effect units' parameter buttons with their pop-overs.
#include <QWidget>

#include <vector>

#include "audio/fx/fx_catalogue.h"

class QLabel;

namespace sorvane {

class AppModel;
class DeckToggle;
class EffectsParityModel;
class FxMenuButton;
class FxPopover;
class Knob;
class SmallButton;

class ColorFxControls : public QWidget {
public:
    ColorFxControls(AppModel& model, std::vector<int> decks, QWidget* parent = nullptr);
    void refresh();
    SmallButton* multiButton() const { return multi_; }
    // The channel group of a deck in multi mode (null in single mode or for a deck not shown).
    DeckToggle* channelToggle(int deck) const;
    FxMenuButton* channelMenu(int deck) const;
    SmallButton* modeButton(bool user) const { return user ? user_ : default_; }
    DeckToggle* singleToggle() const { return singleOn_; }
    // The single mode's effect buttons (SmallButton in the default mode, FxMenuButton in the user mode).
    const std::vector<QWidget*>& effectButtons() const { return effectButtons_; }
    Knob* knob() const { return knob_; }
    bool hintShown() const;

private:
    void rebuildGroups();
    void rebuildButtons();

    AppModel& model_;
    EffectsParityModel& parity_;
    std::vector<int> decks_;
    SmallButton* multi_;
    QWidget* groups_;
    QWidget* single_;
    SmallButton* default_;
    SmallButton* user_;
    DeckToggle* singleOn_;
    QWidget* buttonsBox_;
    Knob* knob_;
    QLabel* hint_;
    struct Group {
        int deck;
        DeckToggle* toggle;
        FxMenuButton* menu;
    };
    std::vector<Group> channel_;
    std::vector<QWidget*> effectButtons_;
    std::vector<int> builtButtons_;
    int builtMode_ = -1;
};

// One unit's parameter row: its knobs and buttons, or a note when it has none, and SNAPSHOT.
class BeatFxParamRow : public QWidget {
public:
    BeatFxParamRow(EffectsParityModel& parity, int unit, QWidget* parent = nullptr);
    void setState(const FxState& st);
    Knob* knob(int i) const { return knobs_[size_t(i)]; }
    DeckToggle* button(int i) const { return buttons_[size_t(i)]; }
    QLabel* noneText() const { return none_; }
    SmallButton* snapshotButton() const { return snapshot_; }

private:
    EffectsParityModel& parity_;
    int unit_;
    FxState st_;
    std::optional<BeatEffect> built_;
    std::array<QWidget*, 2> knobRows_{};
    std::array<Knob*, 2> knobs_{};
    std::array<DeckToggle*, 2> buttons_{};
    QLabel* none_ = nullptr;
    SmallButton* snapshot_ = nullptr;
};

// The small button that opens a unit's parameter row in a pop-over.
class BeatFxParamButton : public QWidget {
public:
    BeatFxParamButton(EffectsParityModel& parity, int unit, QWidget* parent = nullptr);
    ~BeatFxParamButton() override;
    void setState(const FxState& st);
    SmallButton* button() const { return button_; }
    bool shown() const { return popover_ != nullptr; }
    void toggle();
    BeatFxParamRow* row() const;

private:
    EffectsParityModel& parity_;
    int unit_;
    FxState st_;
    SmallButton* button_;
    FxPopover* popover_ = nullptr;
};

// The names the colour effects are shown by, in their order.
QString colorEffectTitle(int raw);

}  // namespace sorvane
