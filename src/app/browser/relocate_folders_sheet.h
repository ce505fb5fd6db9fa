#pragma once
// Where the automatic relocation of missing files searches: the user's relocation folders (kept in
// the library), the four on/off choices (kept in the user defaults), and the start of the search
// for every missing file. The sheet keeps nothing itself: each change goes to the library
// controller at once, so closing it (Done, Return, or starting the search) loses nothing.
#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace sorvane {

class LibraryController;

class RelocateFoldersSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;
    static constexpr int listMinHeight = 140;

    explicit RelocateFoldersSheet(LibraryController& library, QWidget* parent = nullptr);

    QCheckBox* userFoldersBox() const { return user_; }
    QCheckBox* musicBox() const { return music_; }
    QCheckBox* moviesBox() const { return movies_; }
    QCheckBox* desktopBox() const { return desktop_; }
    QScrollArea* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* autoAllButton() const { return autoAll_; }
    QPushButton* doneButton() const { return done_; }
    // The rows as listed: each folder's path, its text label and its remove button.
    struct Row {
        std::string path;
        QLabel* label = nullptr;
        QPushButton* remove = nullptr;
    };
    const std::vector<Row>& rows() const { return rows_; }

private:
    void showFolders();
    void showChoice();
    void showMissing();

    LibraryController& library_;
    QCheckBox* user_;
    QCheckBox* music_;
    QCheckBox* movies_;
    QCheckBox* desktop_;
    QScrollArea* list_;
    QWidget* listBody_;
    QVBoxLayout* listRows_;
    QPushButton* add_;
    QPushButton* autoAll_;
    QPushButton* done_;
    std::vector<Row> rows_;
    std::vector<std::string> shown_;  // the folder list the rows show
};

}  // namespace sorvane
