#pragma once
// The PAD FX editor of one pad slot (opened from a PAD FX pad while the edit mode is on) and the
// EDIT button that switches that mode. A change is in effect at once: there is no separate save.
#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "audio/fx/pad_fx.h"

class QGridLayout;
class QLabel;
class QLineEdit;

namespace sorvane {

class EffectsParityModel;
class SmallButton;

class PadFxEditor : public QWidget {
public:
    PadFxEditor(EffectsParityModel& parity, int slot, std::function<void()> close, QWidget* parent = nullptr);
    void refresh();
    // The preset shown: the model's for the slot, else the editor's fallback.
    PadFxPreset shown() const;
    static QString beatsLabel(double beats);

    QLabel* title() const { return title_; }
    PadFxGroup group() const { return group_; }
    void setGroup(PadFxGroup g);
    const std::array<SmallButton*, 4>& groupButtons() const { return groups_; }
    const std::vector<SmallButton*>& effectButtons() const { return effects_; }
    SmallButton* beatsDown() const { return down_; }
    SmallButton* beatsUp() const { return up_; }
    QLabel* beatsText() const { return beats_; }
    QLabel* valueLabel() const { return valueLabel_; }
    QLineEdit* valueField() const { return value_; }
    QLabel* valueRange() const { return valueRange_; }
    QWidget* levelRow() const { return levelRow_; }
    QLineEdit* levelField() const { return level_; }
    QLabel* levelRange() const { return levelRange_; }
    QWidget* holdRow() const { return holdRow_; }
    SmallButton* holdOn() const { return holdOn_; }
    SmallButton* holdOff() const { return holdOff_; }
    QAbstractButton* closeButton() const { return close_; }
    void submitValue();
    void submitLevel();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void rebuildEffects();
    void choose(const PadFxChoice& c);
    PadFxPreset current() const;

    EffectsParityModel& parity_;
    int slot_;
    std::function<void()> closeEditor_;
    PadFxGroup group_ = PadFxGroup::beatFx;
    QLabel* title_;
    std::array<SmallButton*, 4> groups_{};
    QWidget* effectsBox_;
    QGridLayout* grid_;
    std::vector<SmallButton*> effects_;
    std::vector<PadFxChoice> choices_;
    SmallButton *down_, *up_;
    QLabel* beats_;
    QWidget* valueRow_;
    QLabel* valueLabel_;
    QLineEdit* value_;
    QLabel* valueRange_;
    QWidget* levelRow_;
    QLineEdit* level_;
    QLabel* levelRange_;
    QWidget* holdRow_;
    SmallButton *holdOn_, *holdOff_;
    QAbstractButton* close_;
    bool levelFilled_ = false;
};

// The pad panel's EDIT button for the PAD FX modes: switches the edit mode.
class PadFxEditButton : public QAbstractButton {
public:
    explicit PadFxEditButton(EffectsParityModel& parity, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    EffectsParityModel& parity_;
};

}  // namespace sorvane
