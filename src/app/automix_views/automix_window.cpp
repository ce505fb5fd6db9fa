#include "app/automix_views/automix_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/browser/browser_widgets.h"
#include "app/shell/glyphs.h"
#include "app/shell/theme.h"
#include "library/interchange/crateline_library.h"
#include "library/store/playlist_node.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/features/vovi7_model.h"
#include "model/library/library_controller.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

QIcon automixGlyphIcon(Glyph glyph, const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlyph(p, QRectF(4, 4, 24, 24), glyph, colour);
    return QIcon(pixmap);
}

// One row of the list: status symbol, title, and the BPM when the library knows it.
class AutomixRow : public QWidget {
public:
    AutomixRow(Glyph glyph, const QColor& colour, const QString& title, const QString& bpm, QWidget* parent)
        : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 2, 8, 2);
        row->setSpacing(8);
        row->addWidget(new GlyphView(glyph, 14, colour, this), 0, Qt::AlignVCenter);
        auto* name = new QLabel(title, this);
        name->setObjectName("automixTitle");
        name->setTextFormat(Qt::PlainText);
        row->addWidget(name, 1, Qt::AlignVCenter);
        if (!bpm.isEmpty()) {
            auto* tempo = new QLabel(bpm, this);
            tempo->setObjectName("automixBpm");
            QFont f = tempo->font();
            f.setPointSize(11);
            f.setBold(true);
            f.setStyleHint(QFont::Monospace);
            f.setFamilies({"DejaVu Sans Mono", "monospace"});
            tempo->setFont(f);
            QPalette pal = tempo->palette();
            pal.setColor(QPalette::WindowText, Theme::muted());
            tempo->setPalette(pal);
            row->addWidget(tempo, 0, Qt::AlignVCenter);
        }
    }
};

void addPlaylistNodes(QMenu& menu, const std::vector<PlaylistNode>& nodes, AppModel& model, Vovi7Model& vovi7) {
    for (const PlaylistNode& node : nodes) {
        const QString name = QString::fromStdString(node.name);
        if (node.kind == PlaylistNode::Kind::folder) {
            QMenu* sub = menu.addMenu(name);
            if (node.children) addPlaylistNodes(*sub, *node.children, model, vovi7);
            continue;
        }
        const std::string id = node.id;
        QObject::connect(menu.addAction(name), &QAction::triggered, &menu,
                         [&model, &vovi7, id] { vovi7.addToAutomix(model.library().urls(id)); });
    }
}

void addCratelinePlaylists(QMenu& menu, const std::vector<std::shared_ptr<CratelineLibrary::Playlist>>& playlists,
                           AppModel& model, Vovi7Model& vovi7) {
    for (const auto& p : playlists) {
        if (!p) continue;
        const QString name = QString::fromStdString(p->name);
        if (p->isFolder && p->children) {
            addCratelinePlaylists(*menu.addMenu(name), *p->children, model, vovi7);
            continue;
        }
        std::weak_ptr<CratelineLibrary::Playlist> weak = p;
        QObject::connect(menu.addAction(name), &QAction::triggered, &menu, [&model, &vovi7, weak] {
            const auto playlist = weak.lock();
            if (!playlist) return;
            std::vector<fs::path> urls;
            for (const auto& t : model.tracks(*playlist)) urls.push_back(t.url);
            vovi7.addToAutomix(urls);
        });
    }
}

}  // namespace

// ---- The list ----

AutomixListView::AutomixListView(Vovi7Model& vovi7, QWidget* parent) : QListWidget(parent), vovi7_(vovi7) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setAcceptDrops(true);
    setDragEnabled(true);
    setMinimumHeight(220);
}

std::vector<int> AutomixListView::movedOrder(int count, std::vector<int> rows, int destination) {
    std::vector<int> order;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const std::set<int> moving(rows.begin(), rows.end());
    destination = std::clamp(destination, 0, count);
    for (int i = 0; i < destination; ++i)
        if (!moving.count(i)) order.push_back(i);
    for (int r : rows)
        if (r >= 0 && r < count) order.push_back(r);
    for (int i = destination; i < count; ++i)
        if (!moving.count(i)) order.push_back(i);
    return order;
}

void AutomixListView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() || event->source() == this) event->acceptProposedAction();
    else QListWidget::dragEnterEvent(event);
}

void AutomixListView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls() || event->source() == this) event->acceptProposedAction();
    else QListWidget::dragMoveEvent(event);
}

void AutomixListView::dropEvent(QDropEvent* event) {
    if (event->source() == this) {
        // A move within the list: the model's list is rewritten whole, the view follows it.
        std::vector<int> rows;
        for (const QModelIndex& i : selectedIndexes()) rows.push_back(i.row());
        const QModelIndex at = indexAt(event->position().toPoint());
        int destination = at.isValid() ? at.row() : int(vovi7_.automixList().size());
        if (at.isValid() && event->position().y() > visualRect(at).center().y()) ++destination;
        const auto& list = vovi7_.automixList();
        std::vector<fs::path> moved;
        for (int i : movedOrder(int(list.size()), rows, destination)) moved.push_back(list[size_t(i)]);
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        vovi7_.setAutomixList(std::move(moved));
        return;
    }
    if (event->mimeData()->hasUrls()) {
        std::vector<fs::path> places;
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile()) places.emplace_back(url.toLocalFile().toStdString());
        event->acceptProposedAction();
        if (!places.empty()) vovi7_.dropOnAutomix(places);
        return;
    }
    event->ignore();
}

void AutomixListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        std::set<int> rows;
        for (const QModelIndex& i : selectedIndexes()) rows.insert(i.row());
        const auto& list = vovi7_.automixList();
        if (!rows.empty() && !list.empty()) {
            std::vector<fs::path> kept;
            for (size_t i = 0; i < list.size(); ++i)
                if (!rows.count(int(i))) kept.push_back(list[i]);
            vovi7_.setAutomixList(std::move(kept));
        }
        return;
    }
    QListWidget::keyPressEvent(event);
}

// ---- The window ----

AutomixWindow::AutomixWindow(AppModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), vovi7_(model.vovi7()) {
    setWindowTitle(ui("automix.window"));
    BrowserColors::apply(*this);
    setMinimumSize(520, 420);
    resize(560, 560);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(10);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    start_ = new QPushButton(this);
    start_->setToolTip(ui("automix.start.help"));
    addSelected_ = new QPushButton(ui("automix.addSelected"), this);
    playlists_ = new QToolButton(this);
    playlists_->setText(ui("automix.addPlaylist"));
    playlists_->setPopupMode(QToolButton::InstantPopup);
    playlists_->setMaximumWidth(180);
    playlistMenu_ = new QMenu(playlists_);
    playlists_->setMenu(playlistMenu_);
    save_ = new QPushButton(ui("automix.save"), this);
    save_->setToolTip(ui("automix.save.help"));
    clear_ = new QPushButton(ui("automix.clear"), this);
    bar->addWidget(start_);
    bar->addWidget(addSelected_);
    bar->addWidget(playlists_);
    bar->addStretch(1);
    bar->addWidget(save_);
    bar->addWidget(clear_);
    outer->addLayout(bar);

    list_ = new AutomixListView(vovi7_, this);
    outer->addWidget(list_, 1);

    auto* group = new QGroupBox(ui("automix.settings"), this);
    auto* settings = new QVBoxLayout(group);
    settings->setSpacing(6);
    repeat_ = new QCheckBox(ui("automix.repeat"), group);
    random_ = new QCheckBox(ui("automix.random"), group);
    auto* mixRow = new QHBoxLayout;
    mixLabel_ = new QLabel(group);
    mix_ = new QSpinBox(group);
    mix_->setRange(4, 120);
    mix_->setSingleStep(2);
    mix_->setFixedWidth(72);
    mixRow->addWidget(mixLabel_);
    mixRow->addWidget(mix_);
    mixRow->addStretch(1);
    auto* timingRow = new QHBoxLayout;
    auto* timingLabel = new QLabel(ui("automix.timing"), group);
    timing_ = new QComboBox(group);
    timing_->setToolTip(ui("automix.timing.help"));
    timing_->addItem(ui("automix.timing.onLoad"), int(AutomixCrossfadeTiming::onLoad));
    timing_->addItem(ui("automix.timing.onStart"), int(AutomixCrossfadeTiming::onStart));
    timing_->addItem(ui("automix.timing.off"), int(AutomixCrossfadeTiming::manualStartOff));
    timingRow->addWidget(timingLabel);
    timingRow->addWidget(timing_);
    timingRow->addStretch(1);
    doubleClick_ = new QCheckBox(ui("automix.doubleClick"), group);
    doubleClick_->setToolTip(ui("automix.doubleClick.help"));
    auto* how = new QLabel(ui("automix.howItMixes"), group);
    how->setWordWrap(true);
    QFont caption = how->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    how->setFont(caption);
    QPalette muted = how->palette();
    muted.setColor(QPalette::WindowText, BrowserColors::muted());
    how->setPalette(muted);
    settings->addWidget(repeat_);
    settings->addWidget(random_);
    settings->addLayout(mixRow);
    settings->addLayout(timingRow);
    settings->addWidget(doubleClick_);
    settings->addWidget(how);
    outer->addWidget(group);

    connect(start_, &QPushButton::clicked, this, [this] {
        if (vovi7_.automix && vovi7_.automix->running()) {
            vovi7_.automix->stop();
            vovi7_.automixStep();
        } else {
            vovi7_.startAutomix(std::nullopt);
        }
    });
    connect(addSelected_, &QPushButton::clicked, this, [this] {
        if (const auto& selected = model_.selection()) vovi7_.addToAutomix({*selected});
    });
    connect(playlistMenu_, &QMenu::aboutToShow, this, &AutomixWindow::fillPlaylistMenu);
    connect(save_, &QPushButton::clicked, this, [this] { vovi7_.saveAutomixAsPlaylist(); });
    connect(clear_, &QPushButton::clicked, this, [this] { vovi7_.clearAutomix(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && size_t(row) < vovi7_.automixList().size()) vovi7_.automixRowDoubleClicked(row);
    });
    auto edit = [this](const std::function<void(AutomixSettings&)>& change) {
        AutomixSettings s = vovi7_.automixSettings();
        change(s);
        if (!(s == vovi7_.automixSettings())) vovi7_.setAutomixSettings(s);
    };
    connect(repeat_, &QCheckBox::toggled, this, [edit](bool on) { edit([on](AutomixSettings& s) { s.repeatPlayback = on; }); });
    connect(random_, &QCheckBox::toggled, this, [edit](bool on) { edit([on](AutomixSettings& s) { s.randomPlayback = on; }); });
    connect(mix_, &QSpinBox::valueChanged, this, [edit](int v) { edit([v](AutomixSettings& s) { s.mixSeconds = v; }); });
    connect(timing_, &QComboBox::currentIndexChanged, this, [this, edit](int) {
        const auto t = AutomixCrossfadeTiming(timing_->currentData().toInt());
        edit([t](AutomixSettings& s) { s.crossfadeTiming = t; });
    });
    connect(doubleClick_, &QCheckBox::toggled, this,
            [edit](bool on) { edit([on](AutomixSettings& s) { s.doubleClickLoad = on; }); });

    connect(&vovi7_, &Vovi7Model::automixChanged, this, &AutomixWindow::refresh);
    connect(&model_, &AppModel::tracksChanged, this, &AutomixWindow::refreshList);
    connect(&model_, &AppModel::changed, this, &AutomixWindow::refreshButtons);
    refresh();
}

void AutomixWindow::refresh() {
    refreshList();
    refreshSettings();
    refreshButtons();
}

void AutomixWindow::refreshButtons() {
    const bool running = vovi7_.automixRunning();
    start_->setText(ui(running ? "automix.stop" : "automix.start"));
    start_->setIcon(automixGlyphIcon(running ? Glyph::stop : Glyph::play, BrowserColors::text()));
    start_->setEnabled(running || !vovi7_.automixList().empty());
    addSelected_->setEnabled(model_.selection().has_value());
    clear_->setEnabled(!vovi7_.automixList().empty());
}

void AutomixWindow::refreshList() {
    const auto& entries = vovi7_.automixList();
    const std::optional<int> playing = vovi7_.automixPlaying();
    const bool running = vovi7_.automixRunning();
    list_->clear();
    if (entries.empty()) {
        auto* hint = new QListWidgetItem(ui("automix.emptyHint"), list_);
        hint->setFlags(Qt::NoItemFlags);
        hint->setForeground(BrowserColors::muted());
        hint->setSizeHint(QSize(0, hint->sizeHint().height() + 16));
        hint->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    // The playing marker is a position in the queue the automix plays; the list shows it at the
    // row of that position, as the list and the queue match while every file exists.
    for (size_t i = 0; i < entries.size(); ++i) {
        const fs::path& url = entries[i];
        QString title = QString::fromStdString(url.stem().string());
        QString bpm;
        if (const auto places = model_.trackPlaces(url); !places.empty()) {
            const LibraryTrack& t = model_.tracks()[places.front()];
            if (t.tagTitle) title = QString::fromStdString(*t.tagTitle);
            if (t.analysis && t.analysis->bpm && std::isfinite(*t.analysis->bpm))
                bpm = QString::fromStdString(formatString("%.1f", {*t.analysis->bpm}));
        }
        const bool marked = playing && *playing == int(i);
        const Glyph glyph = marked && running ? Glyph::speaker : Glyph::musicNote;
        const QColor colour = marked && running ? Theme::loop() : Theme::muted();
        auto* item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, int(i));
        item->setData(Qt::AccessibleTextRole, title);
        auto* row = new AutomixRow(glyph, colour, title, bpm, list_);
        item->setSizeHint(QSize(0, 26));
        list_->setItemWidget(item, row);
    }
}

void AutomixWindow::refreshSettings() {
    const AutomixSettings& s = vovi7_.automixSettings();
    const QSignalBlocker b1(repeat_), b2(random_), b3(mix_), b4(timing_), b5(doubleClick_);
    repeat_->setChecked(s.repeatPlayback);
    random_->setChecked(s.randomPlayback);
    const double seconds = std::isfinite(s.mixSeconds) ? std::clamp(s.mixSeconds, 4.0, 120.0) : 30.0;
    mix_->setValue(int(seconds));
    mixLabel_->setText(ui("automix.mixLength", {int64_t(seconds)}));
    timing_->setCurrentIndex(timing_->findData(int(s.crossfadeTiming)));
    doubleClick_->setChecked(s.doubleClickLoad);
}

void AutomixWindow::fillPlaylistMenu() {
    playlistMenu_->clear();
    const auto& nodes = model_.library().store().playlists;
    addPlaylistNodes(*playlistMenu_, nodes, model_, vovi7_);
    const auto& crateline = model_.cratelineLibrary();
    if (crateline) {
        playlistMenu_->addSeparator();
        addCratelinePlaylists(*playlistMenu_, crateline->playlists, model_, vovi7_);
    }
    if (nodes.empty() && !crateline) playlistMenu_->addAction(ui("automix.noPlaylists"))->setEnabled(false);
}

}  // namespace sorvane
