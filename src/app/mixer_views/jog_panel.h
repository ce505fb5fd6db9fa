#pragma once
// The performance strip of one deck in the two-deck and vertical layouts: the loop box (auto beat
// loop size, or manual IN / OUT / RELOOP), CUE and PLAY, the platter (when the layout shows it),
// SLIP, QUANTIZE and MASTER TEMPO (KEY RESET while the key is shifted), and the tempo fader. Its
// only state of its own is whether the loop box is in manual mode; everything else follows the
// steady feed, and every control sends an engine command or goes through the model.
#include <QAbstractButton>

#include "app/mixer_views/controls.h"
#include "app/shell/shell_controls.h"
#include "app/shell/theme.h"

namespace sorvane {

class AppModel;
class AutoBeatLoopStore;
class JogWheel;
struct EngineCommand;

// The auto beat loop's size button: the size in beats, lit while a loop plays.
class LoopSizeButton : public QAbstractButton {
public:
    explicit LoopSizeButton(QWidget* parent = nullptr);
    void setLit(bool lit);
    bool lit() const { return lit_; }
    QSize sizeHint() const override { return {84, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool lit_ = false;
};

class JogPanel : public PanelWidget {
public:
    JogPanel(AppModel& model, int deck, bool platter, AutoBeatLoopStore& autoLoop, QWidget* parent = nullptr);
    void refresh();      // the steady feed, the model's tempo and the loop store
    void refreshLive();  // the platter

    bool manual() const { return manual_; }
    void setManual(bool manual);

    HoldButton* cue() const { return cue_; }
    RoundButton* play() const { return play_; }
    JogWheel* wheel() const { return wheel_; }
    TintButton* slip() const { return slip_; }
    TintButton* quantize() const { return quantize_; }
    TintButton* keyButton() const { return key_; }  // MASTER TEMPO, or KEY RESET while shifted
    bool keyResetShown() const { return keyReset_; }
    VerticalFader* tempo() const { return tempo_; }
    LoopSizeButton* loopSize() const { return loopSize_; }
    SmallButton* halve() const { return halve_; }
    SmallButton* twice() const { return double_; }
    SmallButton* loopIn() const { return in_; }
    SmallButton* loopOut() const { return out_; }
    SmallButton* reloop() const { return reloop_; }
    SmallButton* autoButton() const { return auto_; }
    SmallButton* manualButton() const { return manualButton_; }

    // The fader value of a tempo position (top is -1) and back.
    static float faderValue(double tempo) { return float(0.5 - tempo / 2); }
    static double tempoOf(float faderValue) { return (0.5 - double(faderValue)) * 2; }

private:
    void stepSize(bool up);
    void send(const EngineCommand& command);

    AppModel& model_;
    int deck_;
    AutoBeatLoopStore& autoLoop_;
    bool manual_ = false;
    bool keyReset_ = false;
    QWidget *autoBox_, *manualBox_;
    LoopSizeButton* loopSize_;
    SmallButton *halve_, *double_, *in_, *out_, *reloop_, *auto_, *manualButton_;
    HoldButton* cue_;
    RoundButton* play_;
    JogWheel* wheel_ = nullptr;
    TintButton *slip_, *quantize_, *key_;
    VerticalFader* tempo_;
};

}  // namespace sorvane
