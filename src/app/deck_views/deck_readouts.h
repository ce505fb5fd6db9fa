#pragma once
// Small pieces the deck views share: the on/off text toggle, the key chip in its key colour, a
// text that keeps the frame of a template text (so changing digits never move the layout), the
// live deck clock drawn with it, and the template of the beat-count readouts.
#include <QAbstractButton>
#include <QFont>
#include <QWidget>

#include <functional>

#include "analysis/musical_key.h"
#include "app/shell/canvas.h"

namespace sorvane {

class AppModel;
struct DeckDisplay;

class DeckToggle : public QAbstractButton {
public:
    DeckToggle(const QString& label, const QColor& tint, std::function<void()> action, QWidget* parent = nullptr);
    void setOn(bool on);
    bool on() const { return on_; }
    // A toggle that cannot be used is dimmed and says so in its help.
    void setUsable(bool enabled);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor tint_;
    bool on_ = false;
};

class KeyChip : public QWidget {
public:
    explicit KeyChip(QWidget* parent = nullptr);
    // The key and its text as the display settings write it.
    void setKey(const MusicalKey& key, const QString& text);
    const MusicalKey& key() const { return key_; }
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    MusicalKey key_;
    QString text_;
};

// Right-aligned, vertically centred text in the frame of a template text; a text wider than the
// frame shrinks to fit, still right-aligned.
class FrameText : public QWidget {
public:
    FrameText(const QString& templateText, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    void setTemplate(const QString& templateText);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The drawing: the text at the trailing edge of `size`, scaled down when wider.
    static void paint(Canvas& canvas, QSizeF size, const QString& text, const QFont& font, const QColor& colour);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString template_, text_;
    QColor colour_;
};

// A deck's elapsed or remaining time from the live feed, "00:00.0" or "-00:00.0".
class LiveDeckClock : public FrameText {
public:
    LiveDeckClock(AppModel& model, int deck, bool remaining, const QColor& colour, const QFont& font,
                  QWidget* parent = nullptr);
    void setRemaining(bool remaining);
    bool remaining() const { return remaining_; }
    // Reads the live feed.
    void refreshLive();
    // The text for a deck's display: elapsed, or "-" and the remaining time.
    static QString clockText(const DeckDisplay* display, bool remaining);

private:
    AppModel& model_;
    int deck_;
    bool remaining_;
};

namespace BeatCountTemplate {
// "-000.0" and the longer of the bars and beats words (bars when both are as long), fixed for the run.
const QString& text();
}  // namespace BeatCountTemplate

}  // namespace sorvane
