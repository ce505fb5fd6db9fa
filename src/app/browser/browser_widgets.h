#pragma once
// The browser's parts: the search box and toggle icons of its toolbars, the sidebar tree, the
// toolbar. The track table is app/track_list/track_table.h. Each reads its pane (or the model) and writes through it; none
// sorts or filters rows itself.
#include <QAbstractTableModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/browser/track_list_gestures.h"
#include "library/browse/browser_source.h"
#include "model/library/library_controller.h"

namespace sorvane {

class AppModel;
class BrowserPane;
class SmallButton;

// The colours the browser draws with (the shell's theme values).
namespace BrowserColors {
QColor text();
QColor muted();
QColor faint();
QColor loop();
QColor cue();
QColor panel();
QColor panelHigh();
void apply(QWidget& root);  // a dark palette for the browser's widgets
}  // namespace BrowserColors

// The search field of one pane: a column menu, the text and a clear button.
class SearchBox : public QWidget {
    Q_OBJECT
public:
    explicit SearchBox(BrowserPane& pane, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QToolButton* clearButton() const { return clear_; }
    QToolButton* columnMenu() const { return columns_; }
    void refresh();

private:
    BrowserPane& pane_;
    QToolButton* columns_;
    QLineEdit* field_;
    QToolButton* clear_;
};

// An icon button coloured by whether its option is on.
class ToggleIcon : public QToolButton {
public:
    ToggleIcon(const QString& symbol, const QString& help, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }

private:
    bool on_ = false;
};

// The sidebar: every place the browser lists from. Its selection is the main pane's source; the
// open groups are the model's open folders, both ways.
class BrowserTree : public QTreeWidget {
    Q_OBJECT
public:
    BrowserTree(AppModel& model, BrowserPane& pane, QWidget* parent = nullptr);
    // Rebuilds the rows from the model (tracks, store, open folders).
    void rebuild();
    // The row that selects a source, if shown.
    QTreeWidgetItem* itemFor(const BrowserSource& source) const;
    // The source of a row; none for section titles.
    std::optional<BrowserSource> sourceOf(const QTreeWidgetItem* item) const;
    // The context menu of a row as it would open now: a playlist's or a history day's; null for
    // other rows.
    QMenu* contextMenuFor(const QTreeWidgetItem* item);
    // The playlists header's "+" button and its search button.
    QToolButton* newButton() const { return newButton_; }
    QToolButton* searchButton() const { return searchButton_; }
    // The playlist search field: shown (not null) while the library holds a playlist search.
    QLineEdit* playlistSearchField() const { return playlistSearch_; }
    // A section's button shown while its outside library is not read ("applemusic.choose",
    // "crateline.import"); null when the section shows its rows or is hidden.
    QPushButton* chooseButton(const std::string& key) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void selectPaneSource();
    // Rebuilds when the playlist search, the shown sections or the text setting changed.
    void libraryPanelsChanged();

    AppModel& model_;
    BrowserPane& pane_;
    std::vector<BrowserSource> sources_;  // of the rows, by their place in the build
    QToolButton* newButton_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QLineEdit* playlistSearch_ = nullptr;
    std::map<std::string, QPushButton*> chooseButtons_;
    // What the last build showed of the library's panel state.
    MediaBrowserVisibility shownMedia_;
    BrowserTextSetting shownText_;
    std::optional<std::string> shownSearch_;
    bool rebuilding_ = false;
};

// The line above the list: the filter toggles, the search box, the library's activity, the
// crateline library's status and the pane's status line; then the import and library menus and
// the switches of the side panels.
class BrowserToolbar : public QWidget {
    Q_OBJECT
public:
    BrowserToolbar(AppModel& model, BrowserPane& pane, QWidget* parent = nullptr);
    void refresh();
    SearchBox* searchBox() const { return search_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* activityLabel() const { return activity_; }
    QLabel* cratelineLabel() const { return crateline_; }
    QToolButton* importButton() const { return import_; }
    QToolButton* libraryButton() const { return library_; }
    ToggleIcon* filterToggle() const { return filter_; }
    ToggleIcon* categoryToggle() const { return category_; }
    // The switch of one side panel (sub, related, suggest, palette, myTag, info).
    SmallButton* panelButton(LibraryController::Panel panel) const;
    // What the library menu's "relocation folders" item does: the panel shows its sheet.
    std::function<void()> showRelocateFolders;

private:
    AppModel& model_;
    BrowserPane& pane_;
    ToggleIcon* filter_;
    ToggleIcon* category_;
    SearchBox* search_;
    QLabel* activity_;
    QLabel* crateline_;
    QLabel* status_;
    QToolButton* import_;
    QToolButton* library_;
    std::vector<std::pair<LibraryController::Panel, SmallButton*>> panelButtons_;
};

}  // namespace sorvane
