#pragma once
// A deck's scrolling waveform stood upright (time runs from bottom to top) for the layouts that
// put the decks' waveforms side by side in narrow columns; with the deck badge at the top left and
// the beat count at the bottom.
#include <QWidget>

#include <optional>

#include "app/deck_views/scrolling_waveform.h"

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
    // Reads the live feed: repaints when the picture changed.
    void refreshLive();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AppModel& model_;
    int deck_;
    int deckCount_;
    struct Shown {
        ScrollingWaveform::Shown wave;
        std::optional<QString> beatCount;
        bool operator==(const Shown&) const = default;
    };
    Shown shownNow() const;
    ShownValue<Shown> shown_;
};

}  // namespace sorvane
