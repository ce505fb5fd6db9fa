#include "app/library_panels/playlist_palette.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/mixer_views/controls.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/browser/track_context_menu.h"
#include "model/library/library_controller.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr int paletteListWidth = 166;

std::vector<fs::path> paletteDroppedFiles(const QMimeData* mime) {
    std::vector<fs::path> files;
    if (!mime) return files;
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile()) files.emplace_back(u.toLocalFile().toStdString());
    return files;
}

QToolButton* paletteMenuButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(QStringLiteral("\u2026"));
    b->setAutoRaise(true);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0px;}"));
    return b;
}

void paletteFrameLayout(QVBoxLayout* column) {
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows

PaletteRows::PaletteRows(QWidget* parent) : QListWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setStyleSheet(QStringLiteral("QListWidget{background:transparent;}"));
    QFont f = font();
    f.setPointSizeF(11);
    setFont(f);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (load) load(row(item));
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = itemAt(at);
        if (item && menu) menu(row(item), viewport()->mapToGlobal(at));
    });
}

void PaletteRows::setEntries(const std::vector<std::pair<QString, fs::path>>& entries) {
    bool same = count() == int(entries.size());
    for (int i = 0; same && i < count(); ++i)
        same = item(i)->text() == entries[size_t(i)].first &&
               item(i)->data(urlRole).toString() == QString::fromStdString(entries[size_t(i)].second.string());
    if (same) return;
    clear();
    for (const auto& [name, url] : entries) {
        auto* it = new QListWidgetItem(name, this);
        it->setData(urlRole, QString::fromStdString(url.string()));
        it->setToolTip(name);
    }
}

QStringList PaletteRows::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* PaletteRows::mimeData(const QList<QListWidgetItem*>& items) const {
    QList<QUrl> urls;
    for (auto* it : items) urls << QUrl::fromLocalFile(it->data(urlRole).toString());
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

void PaletteRows::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    else e->ignore();
}

void PaletteRows::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    else e->ignore();
}

void PaletteRows::dropEvent(QDropEvent* e) {
    if (e->source() == this) {
        // A move within the list: the selected rows go before the row under the drop point.
        std::set<int64_t> offsets;
        for (auto* it : selectedItems()) offsets.insert(row(it));
        QListWidgetItem* target = itemAt(e->position().toPoint());
        int64_t destination = target ? row(target) : count();
        if (target && e->position().y() > visualItemRect(target).center().y()) ++destination;
        if (reorder && !offsets.empty()) reorder(offsets, destination);
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return;
    }
    if (dropFiles && dropFiles(paletteDroppedFiles(e->mimeData()))) e->acceptProposedAction();
    else e->ignore();
}

// ---------------------------------------------------------------------------------------------
// The tag list

TagListPaletteView::TagListPaletteView(AppModel& model, QWidget* parent) : LibraryPanelFrame(parent), model_(model) {
    setFixedWidth(paletteListWidth);
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    paletteFrameLayout(column);
    auto* head = new QHBoxLayout();
    head->setSpacing(4);
    head->addWidget(LibraryPanelText::label(ui("browser.tagList"), 10, false, this, true));
    count_ = LibraryPanelText::label({}, 9, true, this);
    head->addWidget(count_);
    head->addStretch(1);
    menu_ = paletteMenuButton(this);
    auto* menu = new QMenu(menu_);
    QAction* save = menu->addAction(ui("taglist.save"));
    QAction* clear = menu->addAction(ui("taglist.clear"));
    connect(save, &QAction::triggered, this, [this] { model_.library().saveTagListAsPlaylist(); });
    connect(clear, &QAction::triggered, this, [this] { model_.library().clearTagList(); });
    connect(menu, &QMenu::aboutToShow, this, [this, save, clear] {
        save->setEnabled(!entries_.empty());
        clear->setEnabled(!entries_.empty());
    });
    menu_->setMenu(menu);
    head->addWidget(menu_);
    column->addLayout(head);
    rows_ = new PaletteRows(this);
    rows_->load = [this](int row) {
        if (row >= 0 && size_t(row) < entries_.size()) TagListPalette::load(model_, entries_[size_t(row)].url);
    };
    rows_->reorder = [this](const std::set<int64_t>& offsets, int64_t to) { TagListPalette::reorder(model_, offsets, to); };
    rows_->dropFiles = [this](const std::vector<fs::path>& files) { return TagListPalette::dropFiles(model_, files); };
    rows_->menu = [this](int row, const QPoint& at) {
        if (row < 0 || size_t(row) >= entries_.size()) return;
        const fs::path url = entries_[size_t(row)].url;
        QMenu m(this);
        connect(m.addAction(ui("taglist.remove")), &QAction::triggered, this,
                [this, url] { TagListPalette::remove(model_, url); });
        m.exec(at);
    };
    column->addWidget(rows_, 1);
    connect(&model_.library(), &LibraryController::storeChanged, this, &TagListPaletteView::refresh);
    connect(&model_, &AppModel::tracksChanged, this, &TagListPaletteView::refresh);
    QPointer<QLabel> heldCount(count_);  // the registry may outlive the panel
    ProbeRegistry::shared().contentProbe(QStringLiteral("tagListCount"), count_,
                                         [heldCount] { return heldCount ? heldCount->text() : QString(); });
    refresh();
}

void TagListPaletteView::refresh() {
    entries_ = TagListPalette::entries(model_);
    count_->setText(QStringLiteral("%1/%2").arg(entries_.size()).arg(LibraryStore::tagListLimit));
    std::vector<std::pair<QString, fs::path>> shown;
    for (const auto& e : entries_) shown.emplace_back(QString::fromStdString(e.name), e.url);
    rows_->setEntries(shown);
}

void TagListPaletteView::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TagListPaletteView::dropEvent(QDropEvent* e) {
    if (TagListPalette::dropFiles(model_, paletteDroppedFiles(e->mimeData()))) e->acceptProposedAction();
    else e->ignore();
}

// ---------------------------------------------------------------------------------------------
// One palette list

PaletteTitle::PaletteTitle(PaletteListModel& list, QWidget* parent) : QLabel(parent), list_(list) {
    setAcceptDrops(true);
    QFont f = font();
    f.setPointSizeF(10);
    f.setBold(true);
    setFont(f);
    setTextFormat(Qt::PlainText);
}

void PaletteTitle::mouseDoubleClickEvent(QMouseEvent*) { list_.rename(); }

void PaletteTitle::mousePressEvent(QMouseEvent* e) { pressed_ = e->position().toPoint(); }

void PaletteTitle::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    if ((e->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance()) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(PaletteSlotDrag{list_.slot()}.text()));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void PaletteTitle::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasText() && PaletteSlotDrag::from(e->mimeData()->text().toStdString()))
        e->acceptProposedAction();
}

void PaletteTitle::dropEvent(QDropEvent* e) {
    if (list_.dropSlot(e->mimeData()->text().toStdString())) e->acceptProposedAction();
    else e->ignore();
}

PaletteListView::PaletteListView(AppModel& model, int64_t slot, BrowserPane::Seams panes, QWidget* parent)
    : LibraryPanelFrame(parent), model_(model), list_(new PaletteListModel(model, slot, panes, this)) {
    setFixedWidth(paletteListWidth);
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    paletteFrameLayout(column);
    auto* head = new QHBoxLayout();
    head->setSpacing(4);
    title_ = new PaletteTitle(*list_, this);
    head->addWidget(title_, 1);
    arrow_ = LibraryPanelText::label({}, 8, true, this);
    head->addWidget(arrow_);
    menu_ = paletteMenuButton(this);
    auto* menu = new QMenu(menu_);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        // The menu built for the last opening goes with its actions.
        for (QMenu* old : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
        QMenu* built = buildMenu(menu);
        for (QAction* a : built->actions()) menu->addAction(a);
    });
    menu_->setMenu(menu);
    head->addWidget(menu_);
    column->addLayout(head);
    rows_ = new PaletteRows(this);
    rows_->load = [this](int row) {
        if (row >= 0) list_->load(size_t(row));
    };
    rows_->reorder = [this](const std::set<int64_t>& offsets, int64_t to) { list_->reorder(offsets, to); };
    rows_->dropFiles = [this](const std::vector<fs::path>& files) { return list_->dropFiles(files); };
    column->addWidget(rows_, 1);
    connect(list_, &PaletteListModel::changed, this, &PaletteListView::refresh);
    refresh();
}

QMenu* PaletteListView::buildMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    QMenu* sort = menu->addMenu(ui("palette.sort"));
    connect(sort->addAction(ui("library.col.position")), &QAction::triggered, this,
            [this] { list_->chooseSort(std::nullopt); });
    for (LibraryColumn c : PaletteListModel::sortColumns()) {
        connect(sort->addAction(ui("library.col." + std::string(libraryColumnName(c)))), &QAction::triggered, this,
                [this, c] { list_->chooseSort(c); });
    }
    QMenu* assign = menu->addMenu(ui("palette.assign"));
    for (const PlaylistNode* n : TrackContextMenu::playlists(model_.library().store().playlists)) {
        const std::string id = n->id;
        connect(assign->addAction(QString::fromStdString(n->name)), &QAction::triggered, this,
                [this, id] { list_->assign(id); });
    }
    if (list_->heldID())
        connect(menu->addAction(ui("palette.remove")), &QAction::triggered, this, [this] { list_->remove(); });
    return menu;
}

void PaletteListView::refresh() {
    const auto name = list_->title();
    title_->setText(name ? QString::fromStdString(*name) : ui("palette.blank"));
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, name ? Theme::text() : Theme::muted());
    title_->setPalette(pal);
    arrow_->setVisible(list_->sort().has_value());
    arrow_->setText(list_->ascending() ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
    std::vector<std::pair<QString, fs::path>> shown;
    for (const auto& r : list_->pane().rows()) shown.emplace_back(QString::fromStdString(r.record().title), r.track().url);
    rows_->setEntries(shown);
}

void PaletteListView::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void PaletteListView::dropEvent(QDropEvent* e) {
    if (list_->dropFiles(paletteDroppedFiles(e->mimeData()))) e->acceptProposedAction();
    else e->ignore();
}

// ---------------------------------------------------------------------------------------------
// The strip

PlaylistPalette::PlaylistPalette(AppModel& model, BrowserPane::Seams panes, QWidget* parent)
    : QWidget(parent), model_(model), panes_(panes) {
    setFixedWidth(width);
    listRow_ = new QHBoxLayout(this);
    listRow_->setContentsMargins(0, 0, 0, 0);
    listRow_->setSpacing(4);
    tagList_ = new TagListPaletteView(model_, this);
    listRow_->addWidget(tagList_);
    auto* bankColumn = new QVBoxLayout();
    bankColumn->setSpacing(3);
    for (int i = 0; i < 3; ++i) {
        auto* b = new SmallButton(QString::number(i + 1), false, this);
        b->setToolTip(ui("palette.bank", {int64_t(i + 1)}));
        connect(b, &QAbstractButton::clicked, this, [this, i] { model_.library().selectPaletteBank(i); });
        banks_[size_t(i)] = b;
        bankColumn->addWidget(b, 0, Qt::AlignHCenter);
    }
    bankColumn->addStretch(1);
    listRow_->addLayout(bankColumn);
    listRow_->addStretch(1);
    connect(&model_.library(), &LibraryController::storeChanged, this, &PlaylistPalette::refresh);
    refresh();
}

void PlaylistPalette::refresh() {
    const LibraryStore& store = model_.library().store();
    for (int i = 0; i < 3; ++i) banks_[size_t(i)]->setActive(i == store.paletteBank);
    const auto shownNow = store.paletteSlotsShown();
    if (shownNow == shownSlots_) return;
    // Another bank: new lists, each starting in its playlist's own order.
    shownSlots_ = shownNow;
    for (PaletteListView* l : lists_) l->deleteLater();
    lists_.clear();
    const int at = listRow_->count() - 1;  // before the stretch
    for (size_t i = 0; i < shownNow.size(); ++i) {
        auto* l = new PaletteListView(model_, shownNow[i], panes_, this);
        listRow_->insertWidget(at + int(i), l);
        lists_.push_back(l);
    }
}

}  // namespace sorvane
