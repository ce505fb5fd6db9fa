#pragma once
// The automix window ("automix"): the automix list, the buttons that start and stop automix and
// fill the list, and the automix settings. It keeps no state of its own: everything comes from
// the application model and its VOVI-7 model, and every action goes back to them.
#include <QListWidget>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace sorvane {

class AppModel;
class Vovi7Model;

// The list: rows are positions of the automix list; drops of files import them, moves and
// deletions write the whole list back.
class AutomixListView : public QListWidget {
    Q_OBJECT
public:
    AutomixListView(Vovi7Model& vovi7, QWidget* parent = nullptr);
    // Moves the entries at `rows` to `destination`, counted in the list before the move.
    static std::vector<int> movedOrder(int count, std::vector<int> rows, int destination);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Vovi7Model& vovi7_;
};

class AutomixWindow : public QWidget {
    Q_OBJECT
public:
    explicit AutomixWindow(AppModel& model, QWidget* parent = nullptr);

    QPushButton* startButton() const { return start_; }
    QPushButton* addSelectedButton() const { return addSelected_; }
    QToolButton* playlistButton() const { return playlists_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* clearButton() const { return clear_; }
    AutomixListView* list() const { return list_; }
    QCheckBox* repeatBox() const { return repeat_; }
    QCheckBox* randomBox() const { return random_; }
    QSpinBox* mixLength() const { return mix_; }
    QLabel* mixLabel() const { return mixLabel_; }
    QComboBox* timing() const { return timing_; }
    QCheckBox* doubleClickBox() const { return doubleClick_; }
    // Fills the playlist menu as it would open now.
    void fillPlaylistMenu();

    void refresh();

private:
    void refreshList();
    void refreshSettings();
    void refreshButtons();

    AppModel& model_;
    Vovi7Model& vovi7_;
    QPushButton* start_;
    QPushButton* addSelected_;
    QToolButton* playlists_;
    QMenu* playlistMenu_;
    QPushButton* save_;
    QPushButton* clear_;
    AutomixListView* list_;
    QCheckBox* repeat_;
    QCheckBox* random_;
    QSpinBox* mix_;
    QLabel* mixLabel_;
    QComboBox* timing_;
    QCheckBox* doubleClick_;
};

}  // namespace sorvane
