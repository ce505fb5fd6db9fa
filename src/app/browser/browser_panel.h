#pragma once
// The library browser as one view: the sidebar tree on the left; on the right the toolbar and the
// row of lists, the main list first and the side panels after it.
//
// The side panels (related tracks, suggestions, sub-browser, palette, My Tag, information) have
// fixed or minimum widths that together exceed any window (886 points for the palette alone), so
// the row of lists scrolls sideways instead of squeezing them: the main list keeps at least its
// minimum width, every panel keeps its own, and none is ever drawn over another. Scrolling was
// chosen over showing one panel at a time because the panels are meant to be used together
// (dragging from the sub-browser onto the palette, editing the information of a related track);
// the flags stay the library's, so any set of panels may be open at once.
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "model/browser/browser_pane.h"

namespace sorvane {

class AppModel;
class BrowserToolbar;
class CategoryColumns;
class SubBrowser;
class TrackFilterBar;
class TrackTable;
class BrowserTree;

class DeckLoadButtons;
class RelatedTrackList;
class RelatedTracksHeader;
class SuggestionSidePanel;
class PlaylistPalette;
class MyTagPanel;
class TrackInfoEditor;
class RelocateFoldersSheet;
struct SidePanelsShown;

class BrowserPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int treeWidth = 220;

    // `panes` stand in for the panes' clock and worker in tests.
    explicit BrowserPanel(AppModel& model, QWidget* parent = nullptr, BrowserPane::Seams panes = {});
    ~BrowserPanel() override;

    // The refresh tick: the toolbar's activity texts and the related-tracks headers.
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
    // The side panels shown now, and their widgets.
    SidePanelsShown sidePanels() const;
    QWidget* relatedPanel() const;
    // The related-tracks header above the track table (shown while the table lists the related
    // tracks) and the related-tracks sub panel (the related side panel).
    RelatedTracksHeader* relatedHeader() const { return relatedHeader_; }
    RelatedTrackList* relatedSub() const { return related_; }
    QWidget* suggestionPanel() const;
    QWidget* palettePanel() const;
    QWidget* myTagPanel() const;
    QWidget* infoPanel() const;
    PlaylistPalette* palette() const { return palette_; }
    MyTagPanel* myTags() const { return myTag_; }
    TrackInfoEditor* info() const { return info_; }

    // The relocation-folders sheet shows while this is true (the library menu sets it); closing
    // the sheet clears it. The sheet is window-modal and never blocks.
    bool relocateFoldersShown() const { return relocateFoldersShown_; }
    void setRelocateFoldersShown(bool shown);
    RelocateFoldersSheet* relocateFoldersSheet() const;

private:
    void showSidePanels();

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
    RelatedTracksHeader* relatedHeader_;
    RelatedTrackList* related_;
    SuggestionSidePanel* suggestions_;
    PlaylistPalette* palette_;
    MyTagPanel* myTag_;
    TrackInfoEditor* info_;
    bool relocateFoldersShown_ = false;
    QPointer<RelocateFoldersSheet> relocateSheet_;
};

}  // namespace sorvane
