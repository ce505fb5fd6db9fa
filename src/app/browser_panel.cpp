#include "app/browser_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/deck_load_buttons.h"

#include "app/browser_widgets.h"
#include "app/probes.h"
#include "model/app_model.h"
#include "model/browser_pane.h"
#include "model/sidebar_actions.h"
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

    listRow_ = new QScrollArea(this);
    listRow_->setWidgetResizable(true);
    listRow_->setFrameShape(QFrame::NoFrame);
    listRow_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listRow_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lists = new QWidget(listRow_);
    auto* row = new QHBoxLayout(lists);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    list_ = new BrowserTrackList(model_, *main_, lists);
    row->addWidget(list_, 1);
    listRow_->setWidget(lists);
    right->addWidget(listRow_, 1);
    outer->addLayout(right, 1);

    // The controller's and the keyboard's tree steps walk the rows the sidebar shows.
    connect(&model_, &AppModel::treeMove, this, [this](int steps) {
        if (auto source = SidebarActions::moved(model_, main_->source(), steps)) main_->setSource(*source);
    });

    ProbeRegistry::shared().layoutProbe(QStringLiteral("browser"), this);
    ProbeRegistry::shared().contentProbe(QStringLiteral("browserStatus"), toolbar_->statusLabel(),
                                         [this] { return QString::fromStdString(main_->status().text); });
}

BrowserPanel::~BrowserPanel() = default;

void BrowserPanel::refresh() {
    toolbar_->refresh();
    load_->refresh();
}

}  // namespace sorvane
