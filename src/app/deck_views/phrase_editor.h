#pragma once
// The phrase editor of one deck: a strip of the track's phrase blocks with the vocal strip and the
// playhead, where a press on a boundary drags it, a click selects a phrase or (in cut mode) cuts
// it, and a row with the cut button, the kind menu and the clear button. It changes nothing
// itself: every change goes to the model's phrase editing.
#include <QWidget>

#include <optional>

class QToolButton;

namespace sorvane {

class AppModel;
class TintButton;

class PhraseStrip : public QWidget {
public:
    PhraseStrip(AppModel& model, int deck, QWidget* parent = nullptr);
    // The boundary drag under way: the index of the phrase whose start moves.
    std::optional<size_t> dragging() const { return dragging_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void dragTo(double x);
    AppModel& model_;
    int deck_;
    std::optional<size_t> dragging_;
    double pressX_ = 0;
};

class PhraseEditor : public QWidget {
public:
    PhraseEditor(AppModel& model, int deck, QWidget* parent = nullptr);
    // The kind menu's label: the selected phrase's (without a selection, the phrase holding bar 0).
    QString selectedName() const;
    void chooseKind(int kindIndex);
    void refresh();
    PhraseStrip* strip() const { return strip_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    AppModel& model_;
    int deck_;
    PhraseStrip* strip_;
    TintButton* cut_;
    QToolButton* kind_;
    TintButton* clear_;
};

}  // namespace sorvane
