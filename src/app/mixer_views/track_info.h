#pragma once
// The information header of one deck in the two-deck and one-deck-a-side layouts: deck badge,
// artwork, title and artist, tempo and key, the two clocks, AUTO CUE, the key buttons, BEAT SYNC,
// the sync rate and MASTER; the overview strip below. Dropping another deck's title on it doubles
// that deck here. It reads the steady feed (the clocks and the overview the live one) and keeps
// nothing the model has.
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <memory>
#include <string>

#include "app/mixer_views/controls.h"
#include "app/shell/shell_controls.h"
#include "app/shell/theme.h"

namespace sorvane {

class AppModel;
class OverviewStrip;
struct DeckDisplay;

// The 36-point artwork box: the picture (filling the box, cropped) or a note symbol, and an eject
// button over it while the pointer rests on it and the deck can be unloaded.
class Artwork : public QWidget {
public:
    Artwork(int deck, QWidget* parent = nullptr);
    // An empty image shows the placeholder; no unload action, no eject button.
    void set(const QImage& image, std::function<void()> onUnload);
    bool ejectShown() const { return hovering_ && bool(onUnload_); }
    void setHovering(bool hovering);
    const QImage& image() const { return image_; }
    // "eject", "image WxH" or "placeholder".
    QString probeText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int deck_;
    QImage image_;
    std::function<void()> onUnload_;
    bool hovering_ = false;
};

class TrackInfo : public PanelWidget {
public:
    TrackInfo(AppModel& model, int deck, QWidget* parent = nullptr);
    void refresh();      // the steady feed, preferences and time modes
    void refreshLive();  // clocks and overview
    int deck() const { return deck_; }

    QString title() const { return title_->text(); }
    QString artist() const { return artist_->text(); }
    QString bpmText() const { return bpm_->isHidden() ? QString() : bpm_->text(); }
    QString keyText() const { return key_->isHidden() ? QString() : key_->text(); }
    QString shiftText() const { return shift_->isHidden() ? QString() : shift_->text(); }
    QColor shiftColour() const;
    QString upperClock() const { return upper_->text(); }
    QString lowerClock() const { return lower_->text(); }
    Artwork* artwork() const { return artwork_; }
    TintButton* autoCue() const { return autoCue_; }
    TintButton* keySync() const { return keySync_; }
    TintButton* beatSync() const { return beatSync_; }
    TintButton* syncRate() const { return syncRate_; }
    TintButton* master() const { return master_; }
    SmallButton* semitoneDown() const { return down_; }
    SmallButton* semitoneUp() const { return up_; }
    QWidget* clocks() const { return clocks_; }
    QLabel* keyChip() const { return key_; }

    // The title a deck shows: the tag title, else the file name without its extension, else the
    // empty-deck text.
    static QString titleOf(const DeckDisplay& display);
    // The sync rate label of a multiplier: "×2", "×½" or "×1".
    static QString syncRateLabel(double multiplier);
    // Drops "sorvane.deck:n" from another deck onto this one; true when taken.
    bool dropText(const QString& text);

protected:
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const DeckDisplay& steady() const;

    AppModel& model_;
    int deck_;
    Artwork* artwork_;
    QLabel *title_, *artist_, *bpm_, *key_, *shift_, *upper_, *lower_;
    QWidget* clocks_;
    TintButton *autoCue_, *keySync_, *beatSync_, *syncRate_, *master_;
    SmallButton *down_, *up_;
    OverviewStrip* overview_;
    std::shared_ptr<const std::string> artworkBytes_;  // the bytes `decoded_` came from
    QImage decoded_;
    QPoint pressAt_;
};

}  // namespace sorvane
