#pragma once
// The effect panel of the tools area: the two beat effect units, the SOUND COLOR FX strip and the
// MERGE FX rows. It holds no effect state: it draws what the refresh tick published and every
// control sends its engine command at once.
#include <QWidget>

#include <array>

#include "app/shell/theme.h"
#include "audio/fx/fx_catalogue.h"

class QGraphicsOpacityEffect;
class QLabel;

namespace sorvane {

class AppModel;
class BeatFxParamButton;
class ColorFxControls;
class DeckToggle;
class FxMenuButton;
class HoldButton;
class Knob;
class MergeFxRows;
class SmallButton;
struct FxControl;

// One beat effect slot of a unit in multi mode (slot 2 or 3).
class BeatFxSlotView : public QWidget {
public:
    BeatFxSlotView(AppModel& model, int unit, int slot, QWidget* parent = nullptr);
    void setState(const FxSlotState& s);
    DeckToggle* toggle() const { return on_; }
    FxMenuButton* effectMenu() const { return effect_; }

private:
    void send(const FxControl& c);
    AppModel& model_;
    int unit_, slot_;
    FxSlotState st_;
    DeckToggle* on_;
    FxMenuButton* effect_;
    SmallButton *down_, *up_;
    QLabel* beat_;
    Knob* knob_;
};

class BeatFxUnitView : public QWidget {
public:
    BeatFxUnitView(AppModel& model, int unit, QWidget* parent = nullptr);
    void setState(const FxState& st, int shownDecks);
    const FxState& state() const { return st_; }
    SmallButton* multiButton() const { return multi_; }
    FxMenuButton* effectMenu() const { return effect_; }
    SmallButton* beatDown() const { return down_; }
    SmallButton* beatUp() const { return up_; }
    QLabel* beatText() const { return beat_; }
    Knob* levelKnob() const { return knob_; }
    DeckToggle* onToggle() const { return on_; }
    SmallButton* autoButton() const { return auto_; }
    QLabel* bpmText() const { return bpm_; }
    FxMenuButton* releaseMenu() const { return release_; }
    HoldButton* releaseButton() const { return hold_; }
    QWidget* targetButtons() const { return targetButtons_; }
    FxMenuButton* targetMenu() const { return targetMenu_; }
    SmallButton* targetButton(int target) const;
    QWidget* slotRow() const { return slots_; }
    BeatFxSlotView* slotView(int slot) const { return slot == 3 ? slot3_ : slot2_; }

private:
    void send(const FxControl& c);
    AppModel& model_;
    int unit_;
    FxState st_;
    QWidget* targetButtons_;
    std::array<SmallButton*, 4> targets_{};  // 1, 2, master, sampler
    FxMenuButton* targetMenu_;
    SmallButton* multi_;
    FxMenuButton* effect_;
    SmallButton *down_, *up_;
    QLabel* beat_;
    Knob* knob_;
    DeckToggle* on_;
    SmallButton* auto_;
    QLabel* bpm_;
    FxMenuButton* release_;
    HoldButton* hold_;
    QWidget* slots_;
    BeatFxSlotView *slot2_, *slot3_;
};

// The SOUND COLOR FX strip: SMART CFX, the colour effect controls and the units' parameter buttons.
class ColorStrip : public QWidget {
public:
    ColorStrip(AppModel& model, QWidget* parent = nullptr);
    void refresh();
    SmallButton* smartButton() const { return smart_; }
    FxMenuButton* presetMenu() const { return preset_; }
    ColorFxControls* controls() const { return controls_; }
    double controlsOpacity() const;
    BeatFxParamButton* paramButton(int unit) const { return params_[size_t(unit == 2 ? 1 : 0)]; }

private:
    AppModel& model_;
    SmallButton* smart_;
    FxMenuButton* preset_;
    ColorFxControls* controls_;
    QGraphicsOpacityEffect* dim_;
    std::array<BeatFxParamButton*, 2> params_{};
};

class EffectPanel : public PanelWidget {
public:
    explicit EffectPanel(AppModel& model, QWidget* parent = nullptr);
    void refresh();
    BeatFxUnitView* unit(int n) const { return units_[size_t(n == 2 ? 1 : 0)]; }
    ColorStrip* colorStrip() const { return strip_; }
    MergeFxRows* mergeRows() const { return merge_; }
    // What decides the panel's height: its layout, the units' multi modes, MERGE FX on. The tools
    // area builds the panel again when it changes.
    static int shape(AppModel& model);

private:
    AppModel& model_;
    std::array<BeatFxUnitView*, 2> units_{};
    ColorStrip* strip_ = nullptr;
    MergeFxRows* merge_ = nullptr;
};

}  // namespace sorvane
