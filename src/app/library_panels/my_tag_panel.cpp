#include "app/library_panels/my_tag_panel.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "library/browse/library_protection.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/library/library_controller.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {

constexpr int myTagPlusColumn = 1;

bool myTagLocked() { return LibraryProtection21BB::isOn(Defaults::standard()); }

}  // namespace

MyTagTree::MyTagTree(AppModel& model, QWidget* parent) : QTreeWidget(parent), model_(model) {
    setColumnCount(2);
    header()->hide();
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    header()->resizeSection(1, 18);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStyleSheet(QStringLiteral("QTreeWidget{background:transparent;} QTreeWidget::item{height:%1px;}")
                      .arg(int(MyTagPanelState::rowHeight)));
}

QStringList MyTagTree::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* MyTagTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    QStringList texts;
    for (auto* item : items) {
        const QString id = item->data(0, idRole).toString();
        if (!id.isEmpty() && !item->data(0, categoryRole).toBool())
            texts << QString::fromStdString(MyTagPanelState::dragText(id.toStdString()));
    }
    if (texts.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setText(texts.join('\n'));
    return mime;
}

void MyTagTree::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasText()) e->acceptProposedAction();
    else e->ignore();
}

void MyTagTree::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasText() && itemAt(e->position().toPoint())) e->acceptProposedAction();
    else e->ignore();
}

bool MyTagTree::dropTexts(const QStringList& texts, const QPoint& at) {
    QTreeWidgetItem* item = itemAt(at);
    if (!item) return false;
    const LibraryStore& store = model_.library().store();
    const bool isCategory = item->data(0, categoryRole).toBool();
    const std::string id = item->data(0, idRole).toString().toStdString();
    const std::string categoryID =
        isCategory ? id : item->parent() ? item->parent()->data(0, idRole).toString().toStdString() : std::string();
    const auto c = std::find_if(store.myTagCategories.begin(), store.myTagCategories.end(),
                                [&](const MyTagCategory& x) { return x.id == categoryID; });
    if (c == store.myTagCategories.end()) return false;
    std::optional<std::string> tag;
    bool upper = false;
    if (!isCategory) {
        tag = id;
        // The row's height on screen scaled to the 18-point row the rule is stated in.
        const QRect r = visualItemRect(item);
        const double y = r.height() > 0 ? double(at.y() - r.top()) * MyTagPanelState::rowHeight / r.height() : 0;
        upper = MyTagPanelState::upperHalf(y);
    }
    std::vector<std::string> dropped;
    for (const QString& t : texts) dropped.push_back(t.toStdString());
    return model_.library().dropMyTag(dropped, MyTagDrop::below(tag, *c, upper));
}

void MyTagTree::dropEvent(QDropEvent* e) {
    const QStringList texts = e->mimeData()->text().split('\n', Qt::SkipEmptyParts);
    if (dropTexts(texts, e->position().toPoint())) {
        e->setDropAction(Qt::CopyAction);  // the store moved it; the tree is rebuilt from the store
        e->accept();
    } else {
        e->ignore();
    }
}

MyTagPanel::MyTagPanel(AppModel& model, QWidget* parent) : LibraryPanelFrame(parent), model_(model) {
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(8);
    header_ = LibraryPanelText::label({}, 11, true, this);
    column->addWidget(header_);
    tree_ = new MyTagTree(model, this);
    column->addWidget(tree_, 1);
    connect(tree_, &QTreeWidget::itemClicked, this, &MyTagPanel::itemClicked);
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (filling_ || column != 0 || item->data(0, MyTagTree::categoryRole).toBool()) return;
        const std::string id = item->data(0, MyTagTree::idRole).toString().toStdString();
        // The controller decides: some lack it, all get it; all carry it, all lose it.
        model_.library().toggleMyTag(id, model_.library().selectedURLs());
        scheduleRefresh();
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0 && item->data(0, MyTagTree::categoryRole).toBool() && !myTagLocked())
            model_.library().renameMyTagCategory(item->data(0, MyTagTree::idRole).toString().toStdString());
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, &MyTagPanel::showMenu);
    // The tree is rebuilt after the signal that changed the store has returned: an item may be
    // the one whose signal is running.
    connect(&model_.library(), &LibraryController::storeChanged, this, &MyTagPanel::scheduleRefresh);
    connect(&model_.library(), &LibraryController::panelStateChanged, this, &MyTagPanel::scheduleRefresh);
    QPointer<QLabel> heldHeader(header_);  // the registry may outlive the panel
    ProbeRegistry::shared().contentProbe(QStringLiteral("myTagHeader"), header_,
                                         [heldHeader] { return heldHeader ? heldHeader->text() : QString(); });
    refresh();
}

void MyTagPanel::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        refreshQueued_ = false;
        refresh();
    }, Qt::QueuedConnection);
}

QTreeWidgetItem* MyTagPanel::tagItem(const std::string& id) const {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* c = tree_->topLevelItem(i);
        for (int k = 0; k < c->childCount(); ++k)
            if (c->child(k)->data(0, MyTagTree::idRole).toString().toStdString() == id) return c->child(k);
    }
    return nullptr;
}

QTreeWidgetItem* MyTagPanel::categoryItem(const std::string& id) const {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        if (tree_->topLevelItem(i)->data(0, MyTagTree::idRole).toString().toStdString() == id)
            return tree_->topLevelItem(i);
    return nullptr;
}

void MyTagPanel::refresh() {
    state_ = MyTagPanelState::of(model_.library());
    header_->setText(state_.selected > 0 ? ui("mytag.forTracks", {state_.selected}) : ui("mytag.selectTrack"));
    setEnabled(!myTagLocked());
    filling_ = true;
    tree_->clear();
    QFont bold = tree_->font();
    bold.setPointSizeF(11);
    bold.setBold(true);
    QFont plain = tree_->font();
    plain.setPointSizeF(11);
    for (const auto& c : state_.categories) {
        auto* cat = new QTreeWidgetItem(tree_);
        cat->setText(0, QString::fromStdString(c.name));
        cat->setFont(0, bold);
        cat->setText(myTagPlusColumn, QStringLiteral("+"));
        cat->setToolTip(myTagPlusColumn, ui("mytag.add"));
        cat->setForeground(myTagPlusColumn, Theme::muted());
        cat->setData(0, MyTagTree::idRole, QString::fromStdString(c.id));
        cat->setData(0, MyTagTree::categoryRole, true);
        cat->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
        for (const auto& t : c.tags) {
            auto* item = new QTreeWidgetItem(cat);
            item->setText(0, QString::fromStdString(t.name));
            item->setFont(0, plain);
            item->setData(0, MyTagTree::idRole, QString::fromStdString(t.id));
            item->setData(0, MyTagTree::categoryRole, false);
            Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
            if (t.enabled) flags |= Qt::ItemIsEnabled;
            item->setFlags(flags);
            item->setCheckState(0, t.checked ? Qt::Checked : Qt::Unchecked);
            item->setForeground(0, t.mixed ? Theme::muted() : Theme::text());
        }
    }
    tree_->expandAll();
    filling_ = false;
}

void MyTagPanel::itemClicked(QTreeWidgetItem* item, int column) {
    if (column == myTagPlusColumn && item->data(0, MyTagTree::categoryRole).toBool() && !myTagLocked())
        model_.library().addMyTag(item->data(0, MyTagTree::idRole).toString().toStdString());
}

void MyTagPanel::showMenu(const QPoint& at) {
    QTreeWidgetItem* item = tree_->itemAt(at);
    if (!item || item->data(0, MyTagTree::categoryRole).toBool() || myTagLocked()) return;
    const std::string id = item->data(0, MyTagTree::idRole).toString().toStdString();
    QMenu menu(this);
    connect(menu.addAction(ui("mytag.rename")), &QAction::triggered, this, [this, id] { model_.library().renameMyTag(id); });
    connect(menu.addAction(ui("common.delete")), &QAction::triggered, this, [this, id] { model_.library().deleteMyTag(id); });
    menu.exec(tree_->viewport()->mapToGlobal(at));
}

}  // namespace sorvane
