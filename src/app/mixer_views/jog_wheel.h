#pragma once
// The on-screen platter of one deck: the playhead turning at 1.8 s of track per turn, the played
// part as a ring, the cue marker or the countdown to the next hot cue, the BPM and tempo change in
// the middle. A horizontal drag bends the pitch one jog tick per point (or moves the loop point
// being adjusted). Below it the tempo - and + buttons and the tempo range button.
#include <QLabel>
#include <QWidget>

#include <optional>

#include "app/deck_views/deck_picture.h"
#include "app/mixer_views/controls.h"
#include "model/app/app_model.h"

namespace sorvane {

class AppModel;
struct DeckDisplay;

class JogPlatter : public QWidget {
public:
    static constexpr double kSecondsPerLap = 1.8;
    JogPlatter(AppModel& model, int deck, QWidget* parent = nullptr);
    void refreshLive();
    QLabel* bpmLabel() const { return bpm_; }
    QLabel* tempoLabel() const { return tempo_; }
    QWidget* centre() const { return centre_; }
    double dragged() const { return dragged_; }

    // The centre texts for a deck's display.
    static QString bpmText(const DeckDisplay& display);
    static QString tempoText(const DeckDisplay& display);
    // The played fraction (0...1) and the playhead's angle in degrees (0 without a snapshot).
    static double progress(const DeckDisplay& display);
    static double angle(const DeckDisplay& display);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const DeckDisplay& display() const;
    // What the platter's picture is drawn from.
    struct Shown {
        DeckPicture deck;
        AppModel::JogDisplay jog{};
        int cueScheme = 0;
        bool operator==(const Shown&) const = default;
    };
    Shown shownNow() const;

    AppModel& model_;
    ShownValue<Shown> shown_;
    int deck_;
    QWidget* centre_;
    QLabel *bpm_, *tempo_;
    std::optional<QPointF> press_;
    bool dragging_ = false;
    double dragged_ = 0;
};

class JogWheel : public QWidget {
public:
    JogWheel(AppModel& model, int deck, QWidget* parent = nullptr);
    void refresh();      // the range label, from the steady feed
    void refreshLive();  // the platter, from the live feed

    JogPlatter* platter() const { return platter_; }
    RepeatButton* tempoDown() const { return down_; }
    RepeatButton* tempoUp() const { return up_; }
    SmallButton* range() const { return range_; }

    // The text of a tempo range (0.08 is 8 %): "±8", or the wide-range text from 100 % on.
    static QString rangeLabel(double range);
    // One tempo step (-1 or +1) from the model's tempo position, at the engine's current range.
    static void stepTempo(AppModel& model, int deck, int steps);

private:
    AppModel& model_;
    int deck_;
    JogPlatter* platter_;
    RepeatButton *down_, *up_;
    SmallButton* range_;
};

}  // namespace sorvane
