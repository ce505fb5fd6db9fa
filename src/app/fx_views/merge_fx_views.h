#pragma once
// MERGE FX on screen: the row at the foot of the effect panel (two units with their decks,
// preset, switch and knob; the sample volume; the settings), the preset editor it opens, and the
// preferences section that switches the feature on.
#include <QWidget>

#include <array>
#include <optional>

#include "audio/fx/merge_fx_types.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace sorvane {

class DeckToggle;
class EffectsParityModel;
class FxMenuButton;
class FxPopover;
class Knob;
class SmallButton;

// The type name a preset shows (the first type for a byte outside the types).
QString mergeTypeName(const MergeFxPreset& p);

class MergeFxSettingsView : public QWidget {
public:
    explicit MergeFxSettingsView(EffectsParityModel& parity, QWidget* parent = nullptr);
    void refresh();
    struct SlotControls {
        QLabel* title = nullptr;
        QComboBox* type = nullptr;
        QPushButton* reset = nullptr;
        QCheckBox* lock = nullptr;
        QComboBox* build = nullptr;
        QComboBox* sample = nullptr;
        QComboBox* buildSlot = nullptr;
        QComboBox* release = nullptr;
        QComboBox* drop = nullptr;
        QComboBox* dropSlot = nullptr;
    };
    const SlotControls& slot(int n) const { return slots_[size_t(n)]; }

private:
    void apply(int slot, MergeFxPreset p);
    EffectsParityModel& parity_;
    std::array<SlotControls, 4> slots_;
};

class MergeFxRows : public QWidget {
public:
    explicit MergeFxRows(EffectsParityModel& parity, QWidget* parent = nullptr);
    ~MergeFxRows() override;
    void refresh();
    SmallButton* deckButton(int unit, int deck) const;
    FxMenuButton* slotMenu(int unit) const { return units_[size_t(unit == 2 ? 1 : 0)].menu; }
    DeckToggle* onToggle(int unit) const { return units_[size_t(unit == 2 ? 1 : 0)].on; }
    Knob* unitKnob(int unit) const { return units_[size_t(unit == 2 ? 1 : 0)].knob; }
    Knob* volumeKnob() const { return volume_; }
    SmallButton* settingsButton() const { return settings_; }
    bool settingsShown() const { return popover_ != nullptr; }
    MergeFxSettingsView* settingsView() const;
    void toggleSettings();

private:
    struct Unit {
        std::array<SmallButton*, 2> decks{};
        FxMenuButton* menu = nullptr;
        DeckToggle* on = nullptr;
        Knob* knob = nullptr;
    };
    EffectsParityModel& parity_;
    std::array<Unit, 2> units_;
    Knob* volume_;
    SmallButton* settings_;
    FxPopover* popover_ = nullptr;
};

class MergeFxPreferencesSection : public QWidget {
public:
    explicit MergeFxPreferencesSection(EffectsParityModel& parity, QWidget* parent = nullptr);
    void refresh();
    QCheckBox* enable() const { return enable_; }
    QCheckBox* stopAfter() const { return stopAfter_; }

private:
    EffectsParityModel& parity_;
    QCheckBox* enable_;
    QCheckBox* stopAfter_;
};

}  // namespace sorvane
