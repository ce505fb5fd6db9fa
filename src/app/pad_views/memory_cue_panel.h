#pragma once
// A deck's memory cues, one row each: colour menu, time (a click jumps there, right-click edits
// the comment), comment, memory loop button and a delete mark that shows while the pointer is over
// the row. Every action goes to the model; the list follows the deck's published state.
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "app/shell/glyphs.h"
#include "model/decks/pad_panel.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace sorvane {

class AppModel;
class ElidedLabel;

// A glyph drawn in a box, clickable as a whole; it can be present but not drawn.
class GlyphButton : public QAbstractButton {
public:
    GlyphButton(Glyph glyph, QSize box, double glyphSize, QWidget* parent = nullptr);
    void setColour(const QColor& c);
    // Drawn or not; a hidden mark still takes clicks.
    void setDrawn(bool drawn);
    bool drawn() const { return drawn_; }
    QSize sizeHint() const override { return box_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Glyph glyph_;
    QSize box_;
    double glyphSize_;
    QColor colour_;
    bool drawn_ = true;
};

class MemoryCueRow : public QWidget {
public:
    MemoryCueRow(AppModel& model, int deck, QWidget* parent = nullptr);
    void set(const MemoryRow& row);
    const MemoryRow& row() const { return row_; }
    bool hovering() const { return hovering_; }
    QString timeText() const;
    GlyphButton* deleteMark() const { return delete_; }
    GlyphButton* loopButton() const { return loop_; }
    QAbstractButton* timeButton() const { return time_; }
    void registerProbes();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void setHovering(bool on);
    QPointer<AppModel> model_;
    int deck_;
    MemoryRow row_;
    bool hovering_ = false;
    QToolButton* colour_;
    QAbstractButton* time_;
    ElidedLabel* comment_;
    GlyphButton* loop_;
    GlyphButton* delete_;
};

class MemoryCuePanel : public QWidget {
public:
    MemoryCuePanel(AppModel& model, int deck, QWidget* parent = nullptr);
    void refresh(const DeckDisplay& display);
    const std::vector<MemoryCueRow*>& rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    void registerProbes();

private:
    AppModel& model_;
    int deck_;
    QLabel* empty_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    std::vector<MemoryCueRow*> rows_;
};

}  // namespace sorvane
