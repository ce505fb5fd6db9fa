#pragma once
// The library browser as one view: the sidebar tree on the left; on the right the toolbar and the
// row of lists, the main list first and the side panels after it.
//
// The side panels have fixed or minimum widths that together exceed any window, so the row of
// lists scrolls sideways instead of squeezing them: the main list keeps at least its minimum
// width, every panel keeps its own, and none is ever drawn over another.
#include <QScrollArea>
#include <QWidget>

#include "model/browser_pane.h"

namespace sorvane {

class AppModel;
class BrowserToolbar;
class CategoryColumns;
class SubBrowser;
class TrackFilterBar;
class TrackTable;
class BrowserTree;

class DeckLoadButtons;

class BrowserPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int treeWidth = 220;

    // `panes` stand in for the panes' clock and worker in tests.
    explicit BrowserPanel(AppModel& model, QWidget* parent = nullptr, BrowserPane::Seams panes = {});
    ~BrowserPanel() override;

    // The refresh tick: the toolbar's activity texts.
    void refresh();

    BrowserPane& mainPane() { return *main_; }
    BrowserPane& subPane() { return *sub_; }
    BrowserTree* tree() const { return tree_; }
    BrowserToolbar* toolbar() const { return toolbar_; }
    TrackTable* trackList() const { return list_; }
    TrackFilterBar* filterBar() const { return filterBar_; }
    CategoryColumns* categoryColumns() const { return categories_; }
    SubBrowser* subBrowser() const { return subBrowser_; }
    QScrollArea* listRow() const { return listRow_; }
    DeckLoadButtons* loadButtons() const { return load_; }

private:
    AppModel& model_;
    BrowserPane* main_;
    BrowserPane* sub_;
    BrowserTree* tree_;
    BrowserToolbar* toolbar_;
    TrackTable* list_;
    TrackFilterBar* filterBar_;
    CategoryColumns* categories_;
    SubBrowser* subBrowser_;
    QScrollArea* listRow_;
    DeckLoadButtons* load_;
};

}  // namespace sorvane
