#pragma once
// The one-line bar above a pane's track table that narrows the list by tempo, key, rating, colour
// and MyTags. It edits the filter part of the pane's query and keeps no state of its own: hiding
// it leaves the list filtered.
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace sorvane {

class AppModel;
class BrowserPane;
struct TrackFilter;

class TrackFilterBar : public QWidget {
    Q_OBJECT
public:
    TrackFilterBar(AppModel* model, BrowserPane& pane, QWidget* parent = nullptr);
    // Shows the pane's filter again.
    void refresh();

    QCheckBox* bpmCheck() const { return bpmOn_; }
    QLineEdit* bpmField() const { return bpm_; }
    QSpinBox* rangeStepper() const { return range_; }
    const std::vector<QToolButton*>& ratingButtons() const { return ratings_; }
    const std::vector<QToolButton*>& colorDots() const { return colors_; }
    QToolButton* myTagButton() const { return myTags_; }
    QToolButton* resetButton() const { return reset_; }
    QToolButton* masterButton() const { return master_; }
    // Fills tempo and key from the master deck.
    void fromMaster();
    // Takes the typed tempo (rounded to hundredths, kept within 0...999).
    void commitBpm();

private:
    void change(const std::function<void(TrackFilter&)>& edit);
    void fillMyTagMenu();

    AppModel* model_;
    BrowserPane& pane_;
    QCheckBox* bpmOn_;
    QLineEdit* bpm_;
    QSpinBox* range_;
    QCheckBox* keyOn_;
    QLabel* keys_;
    QToolButton* master_;
    QCheckBox* ratingOn_;
    std::vector<QToolButton*> ratings_;
    QCheckBox* colorOn_;
    std::vector<QToolButton*> colors_;
    QToolButton* myTags_;
    QToolButton* reset_;
    bool refreshing_ = false;
};

}  // namespace sorvane
