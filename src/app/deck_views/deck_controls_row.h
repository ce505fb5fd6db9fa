#pragma once
// The transport strip of a compact deck: CUE, PLAY/PAUSE, SYNC, MASTER, then QUANTIZE, SLIP, key
// reset or master tempo and a four-beat loop, then a small tempo slider and the tempo percentage.
// It shows as much as fits: the full row, then without the slider, then the transport alone.
// Lit states follow the steady feed; a click only sends.
#include <QSlider>
#include <QWidget>

#include "app/shell/shell_controls.h"

namespace sorvane {

class AppModel;

class DeckControlsRow : public QWidget {
public:
    DeckControlsRow(AppModel& model, int deck, QWidget* parent = nullptr);
    void refresh();

    enum class Form { full, noFader, transport };
    // The first form whose width fits.
    static Form formFor(int width, int fullWidth, int noFaderWidth);
    Form form() const { return form_; }

    TintButton* cue() const { return cue_; }
    TintButton* play() const { return play_; }
    TintButton* sync() const { return sync_; }
    TintButton* master() const { return master_; }
    TintButton* quantize() const { return quantize_; }
    TintButton* slip() const { return slip_; }
    TintButton* keyButton() const { return key_; }  // KEY RESET or MASTER TEMPO
    TintButton* loop4() const { return loop4_; }
    QSlider* tempo() const { return tempo_; }
    QString percentText() const { return percent_->text(); }
    bool keyResetShown() const { return keyReset_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void fit();
    int widthOf(Form form) const;

    AppModel& model_;
    int deck_;
    TintButton *cue_, *play_, *sync_, *master_, *quantize_, *slip_, *key_, *loop4_;
    QSlider* tempo_;
    QLabel* percent_;
    bool keyReset_ = false;
    Form form_ = Form::full;
};

}  // namespace sorvane
