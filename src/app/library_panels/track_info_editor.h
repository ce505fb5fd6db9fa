#pragma once
// The information editor beside the track list: one file's tag texts (saved by Save or Return),
// its rating and colour (written at once), its artwork, and Reload Tag. It works on the first of
// the library's selected files; the state lives in `TrackInfoEditorModel`.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <array>
#include <functional>

#include "app/library_panels/library_panel_frame.h"
#include "model/browser/track_info_editor.h"

class QScrollArea;

namespace sorvane {

class AppModel;
class SmallButton;

// Five stars; a click on the star equal to the rating sets 0.
class RatingStars : public QWidget {
public:
    explicit RatingStars(QWidget* parent = nullptr);
    void setValue(int64_t stars);
    int64_t value() const { return value_; }
    std::function<void(int64_t)> set;
    QSize sizeHint() const override { return {5 * 14, 14}; }
    // The rating a click at this x gives.
    int64_t clicked(int x) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    int64_t value_ = 0;
};

// A round colour button, ringed in white while it is the track's colour.
class ColourSwatch : public QAbstractButton {
public:
    ColourSwatch(QColor colour, QWidget* parent = nullptr);
    void setMarked(bool on);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor colour_;
    bool marked_ = false;
};

// The switch that writes MyTag names into comments, with its caption; the controller asks before
// it rewrites the comments and a cancel puts the switch back.
class MyTagCommentsToggle : public QWidget {
public:
    explicit MyTagCommentsToggle(AppModel& model, QWidget* parent = nullptr);
    class QCheckBox* box() const { return box_; }

private:
    QCheckBox* box_;
};

class TrackInfoEditor : public LibraryPanelFrame {
    Q_OBJECT
public:
    static constexpr int width = 250;
    explicit TrackInfoEditor(AppModel& model, QWidget* parent = nullptr);

    TrackInfoEditorModel& editor() { return *editor_; }
    QLineEdit* field(int index) const { return fields_[size_t(index)]; }
    SmallButton* saveButton() const { return save_; }
    SmallButton* reloadButton() const { return reload_; }
    RatingStars* stars() const { return stars_; }
    ColourSwatch* swatch(int index) const { return swatches_[size_t(index)]; }
    QAbstractButton* noColour() const { return noColour_; }
    QLabel* emptyText() const { return empty_; }
    QLabel* yearProblem() const { return yearProblem_; }
    QWidget* content() const { return content_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void refresh();

    AppModel& model_;
    TrackInfoEditorModel* editor_;
    QScrollArea* scroll_;
    QLabel* empty_;
    QWidget* content_;
    QLabel* artwork_;
    QLabel* fileName_;
    SmallButton* addArtwork_;
    SmallButton* deleteArtwork_;
    SmallButton* reload_;
    std::array<QLineEdit*, TrackInfoEditorModel::fieldCount> fields_{};
    QWidget* editGroup_;
    RatingStars* stars_;
    QAbstractButton* noColour_;
    std::array<ColourSwatch*, 8> swatches_{};
    QLabel* yearProblem_;
    SmallButton* save_;
};

}  // namespace sorvane
