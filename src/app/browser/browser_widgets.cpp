#include "app/browser/browser_widgets.h"

#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>

#include <cmath>

#include "app/mixer_views/controls.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "library/browse/library_tree_rows.h"
#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/browser/sidebar_actions.h"
#include "model/browser/track_context_menu.h"
#include "model/browser/track_list_actions.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

QString tr8(const std::string& s) { return QString::fromStdString(s); }
QString T(std::string_view key) { return tr8(L(key)); }
QString T(std::string_view key, const std::vector<FormatArg>& args) { return tr8(L(key, args)); }

constexpr int kSourceRole = Qt::UserRole;
constexpr int kOpenKeyRole = Qt::UserRole + 1;

class RowHeightDelegate : public QStyledItemDelegate {
public:
    RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), height_));
        return s;
    }

private:
    int height_;
};

}  // namespace

// ------------------------------------------------------------------ colours

namespace BrowserColors {
QColor text() { return QColor::fromRgbF(1, 1, 1, 0.92f); }
QColor muted() { return QColor::fromRgbF(1, 1, 1, 0.5f); }
QColor faint() { return QColor::fromRgbF(1, 1, 1, 0.14f); }
QColor loop() { return QColor::fromRgbF(0.3f, 0.88f, 0.48f); }
QColor cue() { return QColor::fromRgbF(1.0f, 0.72f, 0.2f); }
QColor panel() { return QColor::fromRgbF(0.09f, 0.094f, 0.106f); }
QColor panelHigh() { return QColor::fromRgbF(0.14f, 0.145f, 0.165f); }

void apply(QWidget& root) {
    QPalette p = root.palette();
    p.setColor(QPalette::Window, panel());
    p.setColor(QPalette::Base, QColor::fromRgbF(0.07f, 0.072f, 0.08f));
    p.setColor(QPalette::AlternateBase, QColor::fromRgbF(0.1f, 0.104f, 0.116f));
    p.setColor(QPalette::Button, panelHigh());
    p.setColor(QPalette::WindowText, text());
    p.setColor(QPalette::Text, text());
    p.setColor(QPalette::ButtonText, text());
    p.setColor(QPalette::PlaceholderText, muted());
    p.setColor(QPalette::Highlight, QColor::fromRgbF(0.3f, 0.88f, 0.48f, 0.35f));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, faint());
    p.setColor(QPalette::Dark, QColor::fromRgbF(0.04f, 0.04f, 0.05f));
    root.setPalette(p);
    root.setAutoFillBackground(true);
}
}  // namespace BrowserColors

// ------------------------------------------------------------------ search box and toggles

SearchBox::SearchBox(BrowserPane& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    columns_ = new QToolButton(this);
    columns_->setText(QStringLiteral("\u2315"));  // a magnifying glass
    columns_->setToolTip(T("search.column.help"));
    columns_->setPopupMode(QToolButton::InstantPopup);
    columns_->setAutoRaise(true);
    auto* menu = new QMenu(columns_);
    menu->addAction(T("search.allColumns"), this, [this] {
        BrowserQuery q = pane_.query();
        q.search.column.reset();
        pane_.setQuery(q);
    });
    menu->addSeparator();
    for (LibraryColumn c : SearchFilter::searchable) {
        const std::string key = "library.col." + std::string(libraryColumnName(c));
        menu->addAction(T(key), this, [this, c] {
            BrowserQuery q = pane_.query();
            q.search.column = c;
            pane_.setQuery(q);
        });
    }
    columns_->setMenu(menu);
    field_ = new QLineEdit(this);
    field_->setMaximumWidth(220);
    field_->setMinimumWidth(140);
    clear_ = new QToolButton(this);
    clear_->setText(QStringLiteral("\u2715"));
    clear_->setAutoRaise(true);
    clear_->setToolTip(T("search.clear"));
    row->addWidget(columns_);
    row->addWidget(field_);
    row->addWidget(clear_);
    // Every edit is one write of the query; the pane waits before it lists again.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        BrowserQuery q = pane_.query();
        q.search.text = text.toStdString();
        pane_.setQuery(q);
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        BrowserQuery q = pane_.query();
        q.search.text.clear();
        pane_.setQuery(q);
    });
    connect(&pane_, &BrowserPane::queryChanged, this, &SearchBox::refresh);
    refresh();
}

void SearchBox::refresh() {
    const SearchFilter& s = pane_.query().search;
    const QString text = tr8(s.text);
    if (field_->text() != text) field_->setText(text);
    field_->setPlaceholderText(
        s.column ? T("search.in", {T("library.col." + std::string(libraryColumnName(*s.column))).toStdString()})
                 : T("browser.search"));
    clear_->setVisible(s.isActive());
}

ToggleIcon::ToggleIcon(const QString& symbol, const QString& help, QWidget* parent) : QToolButton(parent) {
    setText(symbol);
    setToolTip(help);
    setAutoRaise(true);
    setOn(false);
}

void ToggleIcon::setOn(bool on) {
    on_ = on;
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, on ? BrowserColors::loop() : BrowserColors::muted());
    setPalette(p);
}

// ------------------------------------------------------------------ tree

BrowserTree::BrowserTree(AppModel& model, BrowserPane& pane, QWidget* parent)
    : QTreeWidget(parent), model_(model), pane_(pane) {
    setHeaderHidden(true);
    setColumnCount(2);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIndentation(14);
    setUniformRowHeights(true);
    // Rows a little taller than the font: the sidebar is read at a glance.
    setItemDelegate(new RowHeightDelegate(20, this));
    setFrameShape(QFrame::NoFrame);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &BrowserTree::selectPaneSource);
    // Disclosure follows the model's open folders and writes them only when they change.
    auto write = [this](QTreeWidgetItem* item, bool open) {
        if (rebuilding_) return;
        const QString key = item->data(0, kOpenKeyRole).toString();
        if (key.isEmpty()) return;
        TreeFolders f = model_.browser().folders();
        if (f.isOpen(key.toStdString()) == open) return;
        f.set(key.toStdString(), open);
        model_.browser().setFolders(std::move(f));
    };
    connect(this, &QTreeWidget::itemExpanded, this, [write](QTreeWidgetItem* i) { write(i, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [write](QTreeWidgetItem* i) { write(i, false); });
    connect(&model_.browser(), &BrowserLinks::foldersChanged, this, &BrowserTree::rebuild);
    connect(&model_, &AppModel::tracksChanged, this, &BrowserTree::rebuild);
    connect(&model_.library(), &LibraryController::storeChanged, this, &BrowserTree::rebuild);
    connect(&model_.library(), &LibraryController::missingChanged, this, &BrowserTree::rebuild);
    connect(&model_.library(), &LibraryController::categoriesChanged, this, &BrowserTree::rebuild);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = contextMenuFor(itemAt(at))) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(viewport()->mapToGlobal(at));
        }
    });
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    connect(&pane_, &BrowserPane::sourceChanged, this, [this] {
        if (rebuilding_) return;
        QTreeWidgetItem* item = itemFor(pane_.source());
        if (item != nullptr && !item->isSelected()) setCurrentItem(item);
    });
    rebuild();
}

QString BrowserTree::openKey(const BrowserSource& s) {
    switch (s.kind) {
    case BrowserSource::Kind::treeFolder: return tr8(s.payload);
    case BrowserSource::Kind::playlist: return tr8("p:" + s.payload);
    default: return {};
    }
}

std::optional<BrowserSource> BrowserTree::sourceOf(const QTreeWidgetItem* item) const {
    if (item == nullptr) return std::nullopt;
    const int i = item->data(0, kSourceRole).toInt();
    if (i <= 0 || size_t(i) > sources_.size()) return std::nullopt;
    return sources_[size_t(i - 1)];
}

QMenu* BrowserTree::contextMenuFor(const QTreeWidgetItem* item) {
    const auto source = sourceOf(item);
    if (!source) return nullptr;
    if (source->kind == BrowserSource::Kind::playlist) {
        const PlaylistNode* node = model_.library().store().node(source->payload);
        if (!node) return nullptr;
        const PlaylistNode copy = *node;
        return TrackListGestures::menuFrom(SidebarActions::playlistMenu(model_, copy, &pane_), this);
    }
    if (source->kind == BrowserSource::Kind::history)
        return TrackListGestures::menuFrom(SidebarActions::historyMenu(model_, source->payload), this);
    return nullptr;
}

void BrowserTree::dragEnterEvent(QDragEnterEvent* event) {
    const auto action = TrackListGestures::dropAction(*event);
    if (!action || !event->mimeData()->hasUrls()) return event->ignore();
    event->setDropAction(*action);
    event->accept();
}

void BrowserTree::dragMoveEvent(QDragMoveEvent* event) {
    const auto action = TrackListGestures::dropAction(*event);
    const auto source = sourceOf(itemAt(event->position().toPoint()));
    // Only the collection row and playlist rows take files.
    if (!action || !source ||
        (source->kind != BrowserSource::Kind::collection && source->kind != BrowserSource::Kind::playlist))
        return event->ignore();
    event->setDropAction(*action);
    event->accept();
}

void BrowserTree::dropEvent(QDropEvent* event) {
    const auto action = TrackListGestures::dropAction(*event);
    const auto source = sourceOf(itemAt(event->position().toPoint()));
    if (!action || !source) return event->ignore();
    const auto urls = TrackListGestures::dropURLs(*event->mimeData());
    bool taken = false;
    if (source->kind == BrowserSource::Kind::collection) {
        taken = SidebarActions::dropOnCollection(model_, urls);
    } else if (source->kind == BrowserSource::Kind::playlist) {
        if (const PlaylistNode* node = model_.library().store().node(source->payload)) {
            const PlaylistNode copy = *node;
            taken = SidebarActions::dropOnPlaylist(model_, copy, urls);
        }
    }
    event->setDropAction(*action);
    event->setAccepted(taken);
}

QTreeWidgetItem* BrowserTree::itemFor(const BrowserSource& source) const {
    for (QTreeWidgetItemIterator it(const_cast<BrowserTree*>(this)); *it; ++it) {
        const int i = (*it)->data(0, kSourceRole).toInt();
        if (i > 0 && size_t(i) <= sources_.size() && sources_[size_t(i - 1)] == source) return *it;
    }
    return nullptr;
}

void BrowserTree::rebuild() {
    rebuilding_ = true;
    clear();
    sources_.clear();
    const LibraryStore& store = model_.library().store();
    const TreeFolders& folders = model_.browser().folders();
    auto add = [&](QTreeWidgetItem* parent, const QString& label, const BrowserSource& source,
                   const QString& key = {}) {
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, label);
        sources_.push_back(source);
        item->setData(0, kSourceRole, int(sources_.size()));  // sources travel as their place + 1
        if (!key.isEmpty()) item->setData(0, kOpenKeyRole, key);
        return item;
    };
    auto section = [&](const QString& title) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, title.toUpper());
        item->setFlags(Qt::ItemIsEnabled);
        QFont f = Theme::scaled(font(), 0.85, 8);
        f.setBold(true);
        item->setFont(0, f);
        item->setForeground(0, BrowserColors::muted());
        return item;
    };
    auto count = [&](QTreeWidgetItem* item, int64_t n) {
        item->setText(1, QString::number(n));
        item->setForeground(1, BrowserColors::muted());
    };

    add(nullptr, QString::fromStdString(L("browser.collection", {int64_t(model_.tracks().size())})),
        BrowserSource::collection());
    auto* filters = add(nullptr, T("browser.collectionFilter"), BrowserSource::treeFolder("cf"), "cf");
    for (auto kind : BrowserSource::allCategoryKinds) {
        const std::string name(BrowserSource::categoryName(kind));
        auto* group = add(filters, T("library.col." + name), BrowserSource::treeFolder("cf:" + name), tr8("cf:" + name));
        group->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        const auto& c = model_.library().categories();
        using K = BrowserSource::CategoryKind;
        const auto& values = kind == K::added ? c.months : kind == K::genre ? c.genres : kind == K::artist ? c.artists : c.albums;
        for (const auto& v : values) add(group, tr8(v), BrowserSource::collectionFilter(kind, v));
    }
    const std::string folderName = model_.libraryFolder().filename().string();
    add(nullptr, tr8(folderName.empty() ? model_.libraryFolder().string() : folderName), BrowserSource::folder());
    add(nullptr, T("browser.related"), BrowserSource::related());
    if (const auto& missing = model_.library().missing(); !missing.empty()) {
        auto* row = add(nullptr, T("browser.missing", {int64_t(missing.size())}), BrowserSource::missing());
        row->setForeground(0, BrowserColors::cue());
    }
    count(add(nullptr, T("r21ce.allTracks"), BrowserSource::playlistsAllTracks()), int64_t(model_.tracks().size()));

    QTreeWidgetItem* lists = section(T("browser.playlists"));
    // The header's "+" menu: a new playlist or folder at the top level.
    newButton_ = new QToolButton(this);
    newButton_->setText(QStringLiteral("+"));
    newButton_->setAutoRaise(true);
    newButton_->setToolTip(T("playlist.new.help"));
    connect(newButton_, &QToolButton::clicked, this, [this] {
        QMenu* menu = TrackListGestures::menuFrom(SidebarActions::newMenu(model_, pane_), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(newButton_->mapToGlobal(QPoint(0, newButton_->height())));
    });
    setItemWidget(lists, 1, newButton_);
    std::function<void(QTreeWidgetItem*, const std::vector<PlaylistNode>&)> nodes =
        [&](QTreeWidgetItem* parent, const std::vector<PlaylistNode>& list) {
            for (const auto& n : list) {
                const BrowserSource s = BrowserSource::playlist(n.id);
                const bool folder = n.kind == PlaylistNode::Kind::folder;
                const QString mark = folder                                ? QString()
                                     : n.kind == PlaylistNode::Kind::smart ? QStringLiteral("\u2726 ")
                                                                           : QStringLiteral("\u266A ");
                auto* item = add(parent, mark + tr8(n.name), s, folder ? openKey(s) : QString());
                if (folder && n.children) {
                    nodes(item, *n.children);
                } else if (n.kind == PlaylistNode::Kind::playlist) {
                    count(item, int64_t(n.trackIDs.size()));
                }
            }
        };
    auto* top = static_cast<QTreeWidgetItem*>(nullptr);
    nodes(top, store.playlists);

    if (!store.histories.empty()) {
        section(T("browser.histories"));
        std::function<void(QTreeWidgetItem*, const std::vector<HistoryTree>&)> days =
            [&](QTreeWidgetItem* parent, const std::vector<HistoryTree>& list) {
                for (const auto& h : list) {
                    if (h.day) {
                        count(add(parent, tr8(h.name), BrowserSource::history(*h.day)), h.count);
                    } else {
                        const BrowserSource s = BrowserSource::treeFolder("h:" + h.id);
                        auto* item = add(parent, tr8(h.name), s, openKey(s));
                        if (h.children) days(item, *h.children);
                    }
                }
            };
        days(nullptr, HistoryTree::build(store.histories));
    }

    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const QString key = (*it)->data(0, kOpenKeyRole).toString();
        if (!key.isEmpty()) (*it)->setExpanded(folders.isOpen(key.toStdString()));
    }
    if (QTreeWidgetItem* item = itemFor(pane_.source())) setCurrentItem(item);
    rebuilding_ = false;
}

void BrowserTree::selectPaneSource() {
    if (rebuilding_) return;
    const auto items = selectedItems();
    // Nothing selected lists the collection.
    BrowserSource source = BrowserSource::collection();
    if (!items.isEmpty()) {
        const int i = items.front()->data(0, kSourceRole).toInt();
        if (i <= 0 || size_t(i) > sources_.size()) return;  // a section title
        source = sources_[size_t(i - 1)];
    }
    if (!(source == pane_.source())) pane_.setSource(source);
}

// ------------------------------------------------------------------ toolbar

BrowserToolbar::BrowserToolbar(AppModel& model, BrowserPane& pane, QWidget* parent)
    : QWidget(parent), model_(model), pane_(pane) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    filter_ = new ToggleIcon(QStringLiteral("\u25BD"), T("filter.track.help"), this);
    category_ = new ToggleIcon(QStringLiteral("\u25A5"), T("filter.category.help"), this);
    search_ = new SearchBox(pane_, this);
    activity_ = new QLabel(this);
    crateline_ = new QLabel(this);
    crateline_->setTextFormat(Qt::PlainText);
    status_ = new QLabel(this);
    const QFont small = Theme::scaled(status_->font(), 0.85, 9);
    status_->setFont(small);
    activity_->setFont(small);
    crateline_->setFont(small);
    QPalette muted = status_->palette();
    muted.setColor(QPalette::WindowText, BrowserColors::muted());
    status_->setPalette(muted);
    activity_->setPalette(muted);
    crateline_->setPalette(muted);
    status_->setTextFormat(Qt::PlainText);
    row->addWidget(filter_);
    row->addWidget(category_);
    row->addWidget(search_);
    row->addWidget(activity_);
    row->addWidget(crateline_);
    row->addWidget(status_);
    row->addStretch(1);
    // The import and library menus, built afresh each time they open.
    auto menuButton = [this, row](const char* key, std::function<std::vector<MenuItem>()> items) {
        auto* b = new QToolButton(this);
        b->setText(T(key));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, b, items] {
            QMenu* menu = TrackListGestures::menuFrom(items(), this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(b->mapToGlobal(QPoint(0, b->height())));
        });
        row->addWidget(b);
        return b;
    };
    import_ = menuButton("library.menu.import", [this] { return SidebarActions::importMenu(model_); });
    library_ = menuButton("library.menu.library", [this] {
        return SidebarActions::libraryMenu(model_, pane_, [this] {
            if (showRelocateFolders) showRelocateFolders();
        });
    });
    // The side panels' switches, in the order the panels sit; each flips the library's flag.
    using P = LibraryController::Panel;
    struct Switch {
        P panel;
        const char* label;
        const char* help;
    };
    const Switch panels[] = {{P::sub, "browser.sub", "browser.sub.help"},
                             {P::relatedSub, "related.subpanel.button", "related.subpanel.help"},
                             {P::suggest, "suggest.button", "suggest.help"},
                             {P::palette, "palette.button", "palette.help"},
                             {P::myTag, "mytag.button", "mytag.help"},
                             {P::info, "info.button", "info.help"}};
    for (const auto& [panel, label, help] : panels) {
        auto* b = new SmallButton(T(label), false, this);
        b->setToolTip(T(help));
        b->action = [this, panel] { model_.library().setPanelShown(panel, !model_.library().panelShown(panel)); };
        row->addWidget(b);
        panelButtons_.emplace_back(panel, b);
        if (panel == P::relatedSub) ProbeRegistry::shared().layoutProbe(QStringLiteral("relatedSubButton"), b);
    }
    connect(&model_.library(), &LibraryController::panelStateChanged, this, &BrowserToolbar::refresh);
    connect(filter_, &QToolButton::clicked, this, [this] { pane_.setTrackFilterShown(!pane_.trackFilterShown()); });
    connect(category_, &QToolButton::clicked, this, [this] { pane_.setCategoryShown(!pane_.categoryShown()); });
    connect(&pane_, &BrowserPane::panelsChanged, this, &BrowserToolbar::refresh);
    connect(&pane_, &BrowserPane::queryChanged, this, &BrowserToolbar::refresh);
    connect(&pane_, &BrowserPane::statusChanged, this, &BrowserToolbar::refresh);
    refresh();
}

void BrowserToolbar::refresh() {
    const BrowserQuery& q = pane_.query();
    // A filter or a category still set keeps its icon lit while its bar is hidden.
    filter_->setOn(pane_.trackFilterShown() || q.trackFilter.isActive());
    category_->setOn(pane_.categoryShown() || q.category.isActive());
    QStringList activity;
    if (model_.scanning()) activity << T("library.scanning");
    if (model_.analyzingCount() > 0) activity << T("library.analyzing", {int64_t(model_.analyzingCount())});
    activity_->setText(activity.join(QStringLiteral("  ")));
    activity_->setVisible(!activity.isEmpty());
    crateline_->setText(model_.cratelineStatus());
    crateline_->setVisible(!model_.cratelineStatus().isEmpty());
    status_->setText(tr8(pane_.status().text));
    status_->setVisible(!pane_.status().text.empty());
    const LibraryController& library = model_.library();
    for (const auto& [panel, b] : panelButtons_) {
        b->setActive(library.panelShown(panel));
        // The suggestions switch only while the media browser offers suggestions.
        if (panel == LibraryController::Panel::suggest) b->setVisible(library.mediaBrowser().trackSuggestion);
    }
}

SmallButton* BrowserToolbar::panelButton(LibraryController::Panel panel) const {
    for (const auto& [p, b] : panelButtons_)
        if (p == panel) return b;
    return nullptr;
}

}  // namespace sorvane
