#pragma once
// A deck's scrolling waveform stood upright (time runs from bottom to top) for the layouts that
// put the decks' waveforms side by side in narrow columns; with the deck badge at the top left and
// the beat count at the bottom.
#include <QWidget>

#include <optional>

namespace sorvane {

class AppModel;

class VerticalWaveform : public QWidget {
public:
    VerticalWaveform(AppModel& model, int deck, int deckCount, QWidget* parent = nullptr);
    // The seconds shown: a quarter of the horizontal span with two decks, half with more.
    double span() const;
    // The beat count text, none when nothing is loaded.
    std::optional<QString> beatCountText() const;
    QColor badgeColour() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AppModel& model_;
    int deck_;
    int deckCount_;
};

}  // namespace sorvane
