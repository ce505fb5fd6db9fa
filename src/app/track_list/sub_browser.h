#pragma once
// The second track list beside the main one, with a source of its own: a header with the source
// menu (collection, playlists, history days), the sub pane's search box and a close button, and
// under it the sub pane's track table. The view keeps no state: the source lives in the sub pane,
// and the close button only clears the library's sub-browser flag.
#include <QWidget>

class QToolButton;

namespace sorvane {

class AppModel;
class BrowserPane;
class SearchBox;
class TrackTable;

class SubBrowser : public QWidget {
    Q_OBJECT
public:
    SubBrowser(AppModel& model, BrowserPane& pane, QWidget* parent = nullptr);

    // The title of the sub pane's source, as the menu button shows it.
    QString title() const;
    QToolButton* sourceMenu() const { return menu_; }
    QToolButton* closeButton() const { return close_; }
    SearchBox* searchBox() const { return search_; }
    TrackTable* table() const { return table_; }
    // Shows the title again (the library's tracks and tree change it).
    void refresh();

private:
    void fillMenu();

    AppModel& model_;
    BrowserPane& pane_;
    QToolButton* menu_;
    SearchBox* search_;
    QToolButton* close_;
    TrackTable* table_;
};

}  // namespace sorvane
