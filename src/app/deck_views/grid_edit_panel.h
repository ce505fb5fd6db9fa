#pragma once
// The grid edit panel of one deck, in place of its pads: undo and redo, the analysis lock, the bar
// start, millisecond moves and beat lengths, the tempo typed or tapped, doubling and halving, the
// edit range, the metronome level and the automatic gain, with the deck's phrase editor at its
// foot. It holds no editing rules: every button calls the model.
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace sorvane {

class AppModel;
class PhraseEditor;
class TintButton;

class GridEditPanel : public QWidget {
public:
    static constexpr int panelWidth = 196;
    GridEditPanel(AppModel& model, int deck, QWidget* parent = nullptr);

    // Reads the grid-edit state and the deck's steady display again.
    void refresh();
    // The typed tempo is submitted; a text that is not a number applies nothing.
    void submitBpm();
    // The keyboard asks for the BPM field: focus it, or drop what was typed.
    void keyboardBpmField();
    // Moves the playhead to the start of the bar it is in.
    void toBarStart();
    double step() const;

    // The controls by name, for tests and the self-check ("undo", "redo", "lock", "pads",
    // "setBar", "toBar", "shiftLeft", "shiftRight", "step", "play", "tap", "double", "halve",
    // "narrow", "all", "here", "widen", "metronome", "gainDown", "gainUp").
    TintButton* button(const QString& name) const;
    QLineEdit* bpmField() const { return bpm_; }
    QLabel* gainLabel() const { return gain_; }
    PhraseEditor* phraseEditor() const { return phrases_; }

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TintButton* add(class QHBoxLayout* row, const QString& name, const QString& title, const char* help);
    void gridBpmChanged();
    AppModel& model_;
    int deck_;
    QLineEdit* bpm_;
    QLabel* gain_;
    PhraseEditor* phrases_;
    std::optional<double> shownBpm_;
    bool bpmSeen_ = false;
};

}  // namespace sorvane
