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
#include <QStyle>
#include <QStyledItemDelegate>

#include <cmath>

#include "app/mixer_views/controls.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "library/browse/browser_settings.h"
#include "library/browse/library_tree_rows.h"
#include "library/browse/list_columns.h"
#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/browser/sidebar_actions.h"
#include "model/browser/track_context_menu.h"
#include "model/browser/track_list_actions.h"
#include "platform/defaults.h"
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
    connect(&model_, &AppModel::recordingsChanged, this, &BrowserTree::rebuild);
    connect(&model_.library(), &LibraryController::storeChanged, this, &BrowserTree::rebuild);
    connect(&model_.library(), &LibraryController::missingChanged, this, &BrowserTree::rebuild);
    connect(&model_.library(), &LibraryController::categoriesChanged, this, &BrowserTree::rebuild);
    connect(&model_.library(), &LibraryController::appleMusicChanged, this, &BrowserTree::rebuild);
    // The playlist search, the media-browser sections and the text settings; queued, so the
    // search field that changed the search is not replaced inside its own signal.
    connect(&model_.library(), &LibraryController::panelStateChanged, this, &BrowserTree::libraryPanelsChanged,
            Qt::QueuedConnection);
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

void BrowserTree::libraryPanelsChanged() {
    const LibraryController& l = model_.library();
    if (l.mediaBrowser() == shownMedia_ && l.browserText() == shownText_ && l.playlistSearch() == shownSearch_) return;
    rebuild();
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
    if (source->kind == BrowserSource::Kind::apple || source->kind == BrowserSource::Kind::crateline)
        return TrackListGestures::menuFrom(SidebarActions::outsideMenu(model_, *source), this);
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

QPushButton* BrowserTree::chooseButton(const std::string& key) const {
    const auto it = chooseButtons_.find(key);
    return it == chooseButtons_.end() ? nullptr : it->second;
}

void BrowserTree::rebuild() {
    // The playlist search field is made again with the rows; typing goes on where it was.
    const bool searchFocused = playlistSearch_ != nullptr && playlistSearch_->hasFocus();
    const int searchCursor = searchFocused ? playlistSearch_->cursorPosition() : 0;
    rebuilding_ = true;
    clear();
    sources_.clear();
    newButton_ = nullptr;
    searchButton_ = nullptr;
    playlistSearch_ = nullptr;
    chooseButtons_.clear();
    LibraryController& library = model_.library();
    const LibraryStore& store = library.store();
    const TreeFolders& folders = model_.browser().folders();
    const MediaBrowserVisibility& shown = library.mediaBrowser();
    shownMedia_ = shown;
    shownText_ = library.browserText();
    shownSearch_ = library.playlistSearch();
    const bool trackCounts =
        Defaults::standard().boolValue(PlaylistTrackCountSetting::key).value_or(PlaylistTrackCountSetting::cratelineDefault);
    const BrowserTextSetting text = library.browserText();
    const QFont rowFont = Theme::font(text.fontHeight(), text.bold ? QFont::Bold : QFont::Normal);

    auto add = [&](QTreeWidgetItem* parent, const QString& label, const BrowserSource& source,
                   const QString& key = {}) {
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, label);
        item->setFont(0, rowFont);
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
    // A section's plain button, in place of rows the section has not read yet.
    auto chooser = [&](const std::string& key, const std::string& help, std::function<void()> run) {
        auto* item = new QTreeWidgetItem(this);
        item->setFlags(Qt::ItemIsEnabled);
        item->setFirstColumnSpanned(true);
        auto* button = new QPushButton(T(key), this);
        button->setFlat(true);
        button->setToolTip(T(help));
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 0 4px;"));
        // Choosing a library rebuilds the tree, which deletes this button: run after its click.
        connect(button, &QPushButton::clicked, this,
                [this, run = std::move(run)] { QMetaObject::invokeMethod(this, run, Qt::QueuedConnection); });
        setItemWidget(item, 0, button);
        chooseButtons_[key] = button;
    };

    // Names of the rows that carry only their source: history days and folders, Apple Music
    // and crateline XML nodes (by row id), with their counts where they show one.
    std::map<std::string, std::pair<QString, std::optional<int64_t>>> names;
    std::function<void(const std::vector<HistoryTree>&)> historyNames = [&](const std::vector<HistoryTree>& list) {
        for (const auto& h : list) {
            if (h.day) names[BrowserSource::history(*h.day).rowID()] = {tr8(h.name), h.count};
            else names["h:" + h.id] = {tr8(h.name), std::nullopt};
            if (h.children) historyNames(*h.children);
        }
    };
    historyNames(HistoryTree::build(store.histories));
    const auto& apple = library.appleMusic();
    if (apple) {
        std::function<void(const std::vector<AppleTree>&)> appleNames = [&](const std::vector<AppleTree>& list) {
            for (const auto& n : list) {
                names[BrowserSource::apple(n.id).rowID()] = {tr8(n.name), std::nullopt};
                if (n.children) appleNames(*n.children);
            }
        };
        appleNames(AppleTree::build(*apple, std::nullopt));
    }
    const auto& xml = model_.cratelineLibrary();
    if (xml) {
        std::function<void(const std::vector<std::shared_ptr<CratelineLibrary::Playlist>>&, int)> xmlNames =
            [&](const std::vector<std::shared_ptr<CratelineLibrary::Playlist>>& list, int depth) {
                for (const auto& p : list) {
                    if (!p) continue;
                    names[BrowserSource::crateline(p->id).rowID()] = {
                        tr8(p->name), p->children ? std::nullopt : std::optional<int64_t>(int64_t(p->trackIDs.size()))};
                    if (p->children && depth < 256) xmlNames(*p->children, depth + 1);
                }
            };
        xmlNames(xml->playlists, 0);
    }
    int64_t cratelineTracks = 0;
    for (const auto& t : model_.tracks())
        if (t.cratelineID) ++cratelineTracks;

    // One row of the model's tree, its children below it.
    std::function<void(QTreeWidgetItem*, const LibraryTreeRow&)> build = [&](QTreeWidgetItem* parent,
                                                                             const LibraryTreeRow& row) {
        const BrowserSource& s = row.source;
        using K = BrowserSource::Kind;
        QTreeWidgetItem* item = nullptr;
        const QString key = row.isFolder ? tr8(row.id()) : QString();
        switch (s.kind) {
        case K::collection:
            item = add(parent, T("browser.collection", {int64_t(model_.tracks().size())}), s);
            break;
        case K::collectionFilter: item = add(parent, tr8(s.payload), s); break;
        case K::folder: {
            const std::string name = model_.libraryFolder().filename().string();
            item = add(parent, tr8(name.empty() ? model_.libraryFolder().string() : name), s);
            break;
        }
        case K::related: item = add(parent, T("browser.related"), s); break;
        case K::missing:
            item = add(parent, T("browser.missing", {int64_t(library.missing().size())}), s);
            item->setForeground(0, BrowserColors::cue());
            break;
        case K::playlistsAllTracks:
            item = add(parent, T("r21ce.allTracks"), s);
            if (trackCounts) count(item, int64_t(model_.tracks().size()));
            break;
        case K::playlist: {
            const PlaylistNode* n = store.node(s.payload);
            if (!n) return;
            const QString mark = n->kind == PlaylistNode::Kind::folder  ? QString()
                                 : n->kind == PlaylistNode::Kind::smart ? QStringLiteral("\u2726 ")
                                                                        : QStringLiteral("\u266A ");
            item = add(parent, mark + tr8(n->name), s, key);
            if (n->kind == PlaylistNode::Kind::playlist && trackCounts) count(item, int64_t(n->trackIDs.size()));
            break;
        }
        case K::appleAll:
            item = add(parent, T("browser.itunesAll", {int64_t(apple ? apple->tracks.size() : 0)}), s);
            break;
        case K::cratelineAll: item = add(parent, T("browser.cratelineAll", {cratelineTracks}), s); break;
        case K::history:
        case K::apple:
        case K::crateline:
        case K::treeFolder: {
            QString label;
            std::optional<int64_t> n;
            if (const auto it = names.find(row.id()); it != names.end()) {
                label = it->second.first;
                n = it->second.second;
            } else if (s.payload == "cf") {
                label = T("browser.collectionFilter");
            } else if (s.payload.starts_with("cf:")) {
                label = T("library.col." + s.payload.substr(3));
            } else if (s.payload == RecordingsTree::rootKey) {
                label = T("browser.recordingsAll", {int64_t(model_.missing().recordings().size())});
            } else if (auto name = RecordingsTree::name(s.payload)) {
                label = tr8(*name);
            } else {
                label = tr8(s.payload);
            }
            item = add(parent, (s.kind == K::apple || s.kind == K::crateline) && !row.isFolder
                                   ? QStringLiteral("\u2630 ") + label
                                   : label,
                       s, key);
            if (n && trackCounts) count(item, *n);
            break;
        }
        }
        if (row.isFolder && item != nullptr) {
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            for (const auto& child : row.children) build(item, child);
        }
    };

    // The playlists section: its title with the search and "+" buttons, then the search field
    // while a playlist search is on.
    bool playlistsShown = false, historiesShown = false, appleShown = false, cratelineShown = false;
    auto playlistsSection = [&] {
        if (playlistsShown) return;
        playlistsShown = true;
        QTreeWidgetItem* lists = section(T("browser.playlists"));
        auto* buttons = new QWidget(this);
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        searchButton_ = new QToolButton(buttons);
        searchButton_->setText(QStringLiteral("\u2315"));
        searchButton_->setAutoRaise(true);
        searchButton_->setToolTip(T("playlist.search.help"));
        connect(searchButton_, &QToolButton::clicked, this, [this] {
            LibraryController& l = model_.library();
            l.setPlaylistSearch(l.playlistSearch() ? std::nullopt : std::optional<std::string>(std::string()));
        });
        // The "+" menu: a new playlist or folder at the top level.
        newButton_ = new QToolButton(buttons);
        newButton_->setText(QStringLiteral("+"));
        newButton_->setAutoRaise(true);
        newButton_->setToolTip(T("playlist.new.help"));
        connect(newButton_, &QToolButton::clicked, this, [this] {
            QMenu* menu = TrackListGestures::menuFrom(SidebarActions::newMenu(model_, pane_), this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(newButton_->mapToGlobal(QPoint(0, newButton_->height())));
        });
        row->addWidget(searchButton_);
        row->addWidget(newButton_);
        setItemWidget(lists, 1, buttons);
        if (const auto& search = library.playlistSearch()) {
            auto* item = new QTreeWidgetItem(this);
            item->setFlags(Qt::ItemIsEnabled);
            item->setFirstColumnSpanned(true);
            playlistSearch_ = new QLineEdit(this);
            playlistSearch_->setObjectName(QStringLiteral("playlistSearch"));
            playlistSearch_->setPlaceholderText(T("playlist.search.placeholder"));
            // The trailing mark closes the search and shows the whole tree again.
            QAction* close = playlistSearch_->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                                        QLineEdit::TrailingPosition);
            close->setToolTip(T("playlist.search.close"));
            close->setObjectName(QStringLiteral("playlistSearchClose"));
            connect(close, &QAction::triggered, this,
                    [this] { QMetaObject::invokeMethod(this, [this] { model_.library().setPlaylistSearch(std::nullopt); }, Qt::QueuedConnection); });
            playlistSearch_->setText(tr8(*search));
            connect(playlistSearch_, &QLineEdit::textEdited, this,
                    [this](const QString& typed) { model_.library().setPlaylistSearch(typed.toStdString()); });
            setItemWidget(item, 0, playlistSearch_);
            if (searchFocused) {
                playlistSearch_->setFocus();
                playlistSearch_->setCursorPosition(searchCursor);
            }
        }
    };

    for (const LibraryTreeRow& row : SidebarActions::roots(model_)) {
        using K = BrowserSource::Kind;
        const BrowserSource& s = row.source;
        const bool history = s.kind == K::history || (s.kind == K::treeFolder && s.payload.starts_with("h:"));
        const bool recordings = s.kind == K::treeFolder && s.payload == RecordingsTree::rootKey;
        if (s.kind == K::playlist || history || recordings || s.kind == K::appleAll || s.kind == K::cratelineAll)
            playlistsSection();
        if (history && !historiesShown) {
            historiesShown = true;
            section(T("browser.histories"));
        }
        if (s.kind == K::appleAll) {
            appleShown = true;
            section(T("browser.itunes"));
        }
        if (s.kind == K::cratelineAll) {
            cratelineShown = true;
            section(T("browser.crateline"));
        }
        build(nullptr, row);
    }
    playlistsSection();
    // The outside libraries not read yet: their sections offer to choose one.
    if (shown.iTunes && !appleShown) {
        section(T("browser.itunes"));
        chooser("applemusic.choose", "applemusic.hint", [this] { model_.library().chooseAppleMusicLibrary(); });
    }
    if (shown.cratelineXML && !cratelineShown) {
        section(T("browser.crateline"));
        chooser("crateline.import", "crateline.hint", [this] { model_.chooseCratelineXML(); });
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
