#pragma once
// The deck panel of the four-deck and vertical layouts: number, title and artist, tempo, key and
// clock, the overview strip and the transport row; with the pads beside it when the layout asks
// and there is room. Decks are doubled by dragging one deck's title onto another.
#include <QLabel>
#include <QWidget>

#include <optional>

namespace sorvane {

class AppModel;
class DeckControlsRow;
class KeyChip;
class LiveDeckClock;
class OverviewStrip;
class PadsPanel;

// A deck's text for a drag onto another deck, and the source deck a dropped text names (none
// when it is not such a text, does not parse, or names the target deck itself).
QString deckDragText(int deck);
// A deck title's drag: remembers the press, then starts dragging the deck's text once the mouse moved
// far enough with the left button down. True when the drag ran (the event is used up).
bool dragDeckTitle(QWidget* source, QEvent* event, QPoint& pressAt, int deck);
std::optional<int> droppedDeck(const QString& text, int target);

class CompactDeck : public QWidget {
public:
    CompactDeck(AppModel& model, int deck, bool pads, QWidget* parent = nullptr);
    void refresh();      // the steady feed: titles, flags, settings
    void refreshLive();  // the live feed: clock and overview

    QString title() const { return title_->text(); }
    QString artist() const { return artist_->text(); }
    QString bpmText() const { return bpm_->isHidden() ? QString() : bpm_->text(); }
    QString keyText() const;
    QString clockText() const;
    bool padsVisible() const;
    DeckControlsRow* controls() const { return controls_; }
    QWidget* info() const { return info_; }
    // The information block alone: the pads give way when the two do not fit.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitPads();

    AppModel& model_;
    int deck_;
    bool pads_;
    QWidget* info_;
    QLabel *title_, *artist_, *bpm_;
    KeyChip* key_;
    LiveDeckClock* clock_;
    OverviewStrip* overview_;
    DeckControlsRow* controls_;
    PadsPanel* padsPanel_ = nullptr;
    QPoint pressAt_;
};

}  // namespace sorvane
