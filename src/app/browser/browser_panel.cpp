#include "app/browser/browser_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/deck_views/deck_load_buttons.h"

#include "app/browser/browser_side_panels.h"
#include "app/browser/browser_widgets.h"
#include "app/browser/related_tracks.h"
#include "app/browser/relocate_folders_sheet.h"
#include "app/library_panels/my_tag_panel.h"
#include "app/library_panels/playlist_palette.h"
#include "app/library_panels/track_info_editor.h"
#include "app/track_list/category_columns.h"
#include "app/track_list/sub_browser.h"
#include "app/track_list/track_filter_bar.h"
#include "app/track_list/track_table.h"
#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/library/library_controller.h"
#include "app/shell/probes.h"
#include "app/browser/track_list_gestures.h"
#include "model/browser/sidebar_actions.h"
#include "model/browser/smart_editor_sheet.h"
#include "platform/defaults.h"

namespace sorvane {

BrowserPanel::BrowserPanel(AppModel& model, QWidget* parent, BrowserPane::Seams panes)
    : QWidget(parent), model_(model), main_(new BrowserPane(true, panes, this)),
      sub_(new BrowserPane(false, panes, this)) {
    BrowserColors::apply(*this);
    setMinimumHeight(100);
    // The sidebar's open folders come back from the last run, and every change is written.
    model_.browser().setFolders(TreeOpenStateStore::load(Defaults::standard()));
    connect(&model_.browser(), &BrowserLinks::foldersChanged, this,
            [this] { TreeOpenStateStore::save(model_.browser().folders(), Defaults::standard()); });
    main_->attach(&model_);
    sub_->attach(&model_);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    tree_ = new BrowserTree(model_, *main_, this);
    tree_->setFixedWidth(treeWidth);
    outer->addWidget(tree_);

    auto* right = new QVBoxLayout();
    right->setSpacing(6);
    toolbar_ = new BrowserToolbar(model_, *main_, this);
    toolbar_->showRelocateFolders = [this] { setRelocateFoldersShown(true); };
    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    top->addWidget(toolbar_, 1);
    // The deck load buttons load the main list's selected track.
    load_ = new DeckLoadButtons(
        model_,
        [this](int deck) {
            if (const auto& file = model_.browser().selection()) model_.load(model_.libraryTrack(*file), deck);
        },
        this);
    top->addWidget(load_);
    right->addLayout(top);
    // The filter bar shows while the pane asks for it; hiding it keeps the filter.
    filterBar_ = new TrackFilterBar(&model_, *main_, this);
    filterBar_->setVisible(main_->trackFilterShown());
    connect(main_, &BrowserPane::panelsChanged, this, [this] { filterBar_->setVisible(main_->trackFilterShown()); });
    right->addWidget(filterBar_);
    // The category columns likewise: hiding them keeps the category choice.
    categories_ = new CategoryColumns(&model_, *main_, nullptr, this);
    categories_->setVisible(main_->categoryShown());
    connect(main_, &BrowserPane::panelsChanged, this, [this] { categories_->setVisible(main_->categoryShown()); });
    right->addWidget(categories_);

    listRow_ = new QScrollArea(this);
    listRow_->setWidgetResizable(true);
    listRow_->setFrameShape(QFrame::NoFrame);
    listRow_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listRow_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lists = new QWidget(listRow_);
    auto* row = new QHBoxLayout(lists);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    list_ = new TrackTable(&model_, *main_, lists);
    // The list's gestures: files dropped on rows, Delete, typed letters and the track menu (the
    // table drags its rows out as files itself).
    TrackListGestures::attach(list_, model_, *main_);
    connect(list_, &TrackTable::contextMenuRequested, this, [this](const QPoint& at) {
        TrackListGestures::showContextMenu(model_, *main_, main_->selection(), at, list_);
    });
    // The related-tracks header sits on the table while the table lists the related tracks.
    auto* mainColumn = new QVBoxLayout();
    mainColumn->setSpacing(2);
    relatedHeader_ = new RelatedTracksHeader(model_, false, lists);
    mainColumn->addWidget(relatedHeader_);
    mainColumn->addWidget(list_, 1);
    row->addLayout(mainColumn, 1);
    // The side panels, left to right, each while its flag is set. The row scrolls sideways
    // rather than squeezing them (see the header).
    related_ = new RelatedTrackList(model_, lists);
    related_->setMinimumWidth(360);
    related_->setMaximumWidth(420);
    suggestions_ = new SuggestionSidePanel(lists);
    subBrowser_ = new SubBrowser(model_, *sub_, lists);
    subBrowser_->setMinimumWidth(320);
    palette_ = new PlaylistPalette(model_, panes, lists);
    myTag_ = new MyTagPanel(model_, lists);
    info_ = new TrackInfoEditor(model_, lists);
    for (QWidget* w : std::initializer_list<QWidget*>{related_, suggestions_, subBrowser_, palette_, myTag_, info_})
        row->addWidget(w, w == subBrowser_ ? 1 : 0);
    listRow_->setWidget(lists);
    right->addWidget(listRow_, 2);
    showSidePanels();
    connect(&model_.library(), &LibraryController::panelStateChanged, this, &BrowserPanel::showSidePanels);
    connect(main_, &BrowserPane::sourceChanged, this, &BrowserPanel::showSidePanels);
    outer->addLayout(right, 1);

    // The controller's and the keyboard's tree steps walk the rows the sidebar shows.
    connect(&model_, &AppModel::treeMove, this, [this](int steps) {
        if (auto source = SidebarActions::moved(model_, main_->source(), steps)) main_->setSource(*source);
    });

    // The menus' requests for a new smart playlist open the editor at their place.
    connect(&MenuRequests::shared(), &MenuRequests::newSmartPlaylist, this,
            [this](const LibraryStore::NewItemPlace& place) { model_.smartEditor().request(place); });

    ProbeRegistry::shared().layoutProbe(QStringLiteral("browser"), this);
    ProbeRegistry::shared().contentProbe(QStringLiteral("browserStatus"), toolbar_->statusLabel(),
                                         [this] { return QString::fromStdString(main_->status().text); });
}

BrowserPanel::~BrowserPanel() = default;

SidePanelsShown BrowserPanel::sidePanels() const { return SidePanelsShown::of(model_, *main_); }

QWidget* BrowserPanel::relatedPanel() const { return related_; }
QWidget* BrowserPanel::suggestionPanel() const { return suggestions_; }
QWidget* BrowserPanel::palettePanel() const { return palette_; }
QWidget* BrowserPanel::myTagPanel() const { return myTag_; }
QWidget* BrowserPanel::infoPanel() const { return info_; }

void BrowserPanel::showSidePanels() {
    const SidePanelsShown s = sidePanels();
    const bool relatedMain = main_->source() == BrowserSource::related();
    model_.setRelatedShown(relatedMain);
    relatedHeader_->setVisible(relatedMain);
    if (relatedMain) relatedHeader_->refresh();
    related_->setVisible(s.related);
    suggestions_->setVisible(s.suggestions);
    subBrowser_->setVisible(s.sub);
    palette_->setVisible(s.palette);
    myTag_->setVisible(s.myTag);
    info_->setVisible(s.info);
}

RelocateFoldersSheet* BrowserPanel::relocateFoldersSheet() const { return relocateSheet_.data(); }

void BrowserPanel::setRelocateFoldersShown(bool shown) {
    if (shown == relocateFoldersShown_) return;
    relocateFoldersShown_ = shown;
    if (!shown) {
        if (relocateSheet_) relocateSheet_->done(QDialog::Accepted);
        return;
    }
    relocateSheet_ = new RelocateFoldersSheet(model_.library(), this);
    relocateSheet_->setAttribute(Qt::WA_DeleteOnClose);
    relocateSheet_->setWindowModality(Qt::WindowModal);
    connect(relocateSheet_, &QDialog::finished, this, [this] { relocateFoldersShown_ = false; });
    relocateSheet_->open();
}

void BrowserPanel::refresh() {
    toolbar_->refresh();
    load_->refresh();
    if (relatedHeader_->isVisible()) relatedHeader_->refresh();
    if (related_->isVisible()) related_->refresh();
}

}  // namespace sorvane
