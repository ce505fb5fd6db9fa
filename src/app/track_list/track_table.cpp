#include "app/track_list/track_table.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>
#include <cmath>

#include "app/browser/track_list_gestures.h"
#include "app/shell/theme.h"
#include "app/track_list/artwork_loader.h"
#include "app/track_list/preview_cell.h"
#include "library/browse/library_protection.h"
#include "library/browse/list_columns.h"
#include "model/app/analysis_progress_state.h"
#include "model/app/app_model.h"
#include "model/decks/played_tracks_state.h"
#include "model/browser/track_list_actions.h"
#include "model/browser/browser_pane.h"
#include "model/browser/browser_preview.h"
#include "model/app/format.h"
#include "model/library/library_controller.h"
#include "model/browser/track_table.h"
#include "platform/defaults.h"
#include "platform/strings.h"

namespace sorvane {

namespace {
QString tableText(const std::string& s) { return QString::fromStdString(s); }

int columnIndex(std::string_view id) {
    const auto& all = TrackColumns::all();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].id == id) return int(i);
    return -1;
}

const int kPosition = columnIndex("position"), kTitle = columnIndex("title"), kKey = columnIndex("key"),
          kRating = columnIndex("rating"), kColor = columnIndex("color"), kArtwork = columnIndex("artwork"),
          kHotCue = columnIndex("hotcue"), kPreview = columnIndex("preview");

std::optional<QColor> trackColor(const std::optional<int64_t>& number) {
    if (!number) return std::nullopt;
    auto c = TrackColors::fromNumber(*number);
    if (!c) return std::nullopt;
    const auto rgb = TrackColors::rgb8(*c);
    return QColor(rgb[0], rgb[1], rgb[2]);
}

const char* colorName(int64_t n) {
    static const char* names[] = {"pink", "red", "orange", "yellow", "green", "aqua", "blue", "purple"};
    return n >= 1 && n <= 8 ? names[n - 1] : "";
}

// The key a row's chip shows: the library's own key when the display asks for it, else the
// analysed key.
std::optional<MusicalKey> chipKey(const BrowserRow& row, const KeyDisplay& display, QString& text) {
    const LibraryTrack& t = row.track();
    std::optional<MusicalKey> key;
    if (t.databaseKey) key = t.databaseKey->key;
    else if (t.analysis && t.analysis->key) key = t.analysis->key;
    if (!key) return std::nullopt;
    if (display.fromDatabase && t.databaseKey && !t.databaseKey->text.empty())
        text = tableText(t.databaseKey->text);
    else
        text = tableText(display.format == KeyDisplay::Format::alphanumeric ? key->camelot() : key->name());
    return key;
}

bool libraryProtected(AppModel* model) {
    return model && LibraryProtection21BB::isOn(Defaults::standard());
}

// Edits through the library under its lock; with no model the edit is refused.
bool refusedAt(AppModel* model, LibraryProtection21BV::Site site) {
    if (!model) return true;
    return BrowserLinks::refuses(&model->browser(), LibraryProtection21BV::refusal(site, libraryProtected(model)));
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// ------------------------------------------------------------------ model

TrackTableModel::TrackTableModel(AppModel* model, BrowserPane& pane, QObject* parent)
    : QAbstractTableModel(parent), model_(model), pane_(pane) {
    connect(&pane_, &BrowserPane::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int TrackTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(std::min<size_t>(pane_.rows().size(), INT32_MAX));
}

int TrackTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(TrackColumns::count);
}

const BrowserRow* TrackTableModel::row(int index) const {
    if (index < 0 || size_t(index) >= pane_.rows().size()) return nullptr;
    return &pane_.rows()[size_t(index)];
}

QString TrackTableModel::text(const BrowserRow& row, const TrackColumn& column) {
    const TrackRecord& r = row.record();
    const std::string_view id = column.id;
    if (id == "position") return QString::number(row.position);
    if (id == "bpm") return r.bpm && std::isfinite(*r.bpm) ? QString::asprintf("%.2f", *r.bpm) : QString();
    if (id == "time") return r.duration ? Format::clock(*r.duration, false) : QString();
    if (id == "added") {
        if (!r.added || !std::isfinite(*r.added) || std::fabs(*r.added) > 1e11) return {};
        const qint64 ms = qint64((*r.added + 978307200.0) * 1000.0);
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone()).date().toString(Qt::ISODate);
    }
    if (id == "key") return tableText(r.key);
    if (id == "rating" || id == "artwork" || id == "hotcue" || id == "preview") return {};
    if (id == "color") return r.color && trackColor(r.color) ? tableText(L(std::string("color.") + colorName(*r.color))) : QString();
    if (id == "year") return r.year ? QString::number(*r.year) : QString();
    if (id == "playcount") return QString::number(r.playCount);
    if (id == "tracknumber") return r.trackNumber ? QString::number(*r.trackNumber) : QString();
    if (id == "filename") return tableText(r.fileName());
    if (column.sortColumn) return tableText(TrackList::cellText(r, *column.sortColumn));
    return {};
}

QVariant TrackTableModel::data(const QModelIndex& index, int role) const {
    const BrowserRow* r = index.isValid() ? row(index.row()) : nullptr;
    if (!r || index.column() < 0 || index.column() >= int(TrackColumns::count)) return {};
    const TrackColumn& column = TrackColumns::all()[size_t(index.column())];
    switch (role) {
        case Qt::DisplayRole:
            if (column.id == "mytag" && model_) {
                std::vector<std::string> names;
                for (const auto& tag : r->record().myTags)
                    if (auto name = model_->library().store().myTagName(tag)) names.push_back(*name);
                return tableText(TrackColumns::myTagText(std::move(names)));
            }
            return text(*r, column);
        case Qt::ToolTipRole:
            if (index.column() == kPosition && r->record().missing) return tableText(L("relocate.missing.help"));
            if ((index.column() == kPreview || index.column() == kArtwork) && model_) {
                const auto& url = model_->browserPreview().url();
                const bool current = url && *url == r->track().url;
                if (index.column() == kPreview) return tableText(L(current ? "preview.stop" : "preview.play"));
                return tableText(L(current ? "r21bo.quickPreview.skip" : "r21bo.quickPreview.play"));
            }
            return {};
        case Qt::TextAlignmentRole:
            if (column.id == "position" || column.id == "bpm" || column.id == "time" || column.id == "playcount" ||
                column.id == "tracknumber")
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case MutedRole:
            return !(column.id == "title" || column.id == "bpm" || column.id == "label" || column.id == "composer" ||
                     column.id == "remixer" || column.id == "year" || column.id == "playcount");
        case RowRole:
            return QVariant::fromValue(static_cast<const void*>(r));
        default:
            return {};
    }
}

Qt::ItemFlags TrackTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid()) return f;
    // Every row drags out as its file: a press and move on a row starts a drag, not a selection.
    f |= Qt::ItemIsDragEnabled;
    if (index.column() >= 0 && index.column() < int(TrackColumns::count) &&
        TrackColumns::editsInPlace(TrackColumns::all()[size_t(index.column())].id))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TrackTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(TrackColumns::count)) return {};
    const TrackColumn& c = TrackColumns::all()[size_t(section)];
    if (role == Qt::DisplayRole) return c.id == "artwork" || c.id == "hotcue" ? QString() : tableText(L(c.headerKey));
    if (role == Qt::ToolTipRole) return tableText(L(c.headerKey));
    return {};
}

// ------------------------------------------------------------------ delegate

TrackCellDelegate::TrackCellDelegate(AppModel* model, ArtworkLoader& artwork, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), artwork_(artwork) {}

QRect TrackCellDelegate::artworkBox(const QRect& cell) {
    const QRect rect = cell.adjusted(4, 0, -4, 0);
    const int side = std::max(0, std::min(18, rect.height() - 2));
    return QRect(rect.left(), rect.center().y() - side / 2 + 1, side, side);
}

std::optional<int> TrackCellDelegate::starAt(const QRect& cell, int x) {
    const int step = 12, left = cell.left() + 4;
    if (x < left) return std::nullopt;
    const int i = (x - left) / step + 1;
    if (i < 1 || i > 5) return std::nullopt;
    return i;
}

void TrackCellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* row = static_cast<const BrowserRow*>(index.data(TrackTableModel::RowRole).value<const void*>());
    if (!row) return QStyledItemDelegate::paint(p, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int column = index.column();
    const TrackRecord& r = row->record();
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor textColor = selected ? opt.palette.color(QPalette::HighlightedText)
                             : index.data(TrackTableModel::MutedRole).toBool() ? Theme::muted()
                                                                                : Theme::text();
    // Background and selection as the style draws them, without the text.
    opt.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QRect rect = option.rect.adjusted(4, 0, -4, 0);
    p->setFont(option.font);
    p->setPen(textColor);
    const QString text = index.data(Qt::DisplayRole).toString();
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    auto drawText = [&](const QRect& area) {
        p->drawText(area, align, p->fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
    };

    if (column == kPosition) {
        // The row's status before its number: a missing file's triangle, else the analysis bar
        // while the file is analysed, else a mark for a file outside the collection.
        const QRect status(rect.left(), rect.top(), 22, rect.height());
        if (r.missing) {
            p->setPen(Theme::cue());
            p->drawText(status, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u26A0"));
        } else if (auto percent = AnalysisProgressState::shared().analysing(row->track().url)) {
            const QRectF bar(status.left(), status.center().y() - 2.0, 22, 4);
            p->setPen(Qt::NoPen);
            p->setBrush(Theme::panelHigh());
            p->drawRoundedRect(bar, 2, 2);
            p->setBrush(Theme::loop());
            p->drawRoundedRect(QRectF(bar.left(), bar.top(), AnalysisProgressState::barWidth(*percent), 4), 2, 2);
        } else if (!row->inCollection) {
            p->setPen(Theme::faint());
            p->drawText(status, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u2022"));
        }
        p->setPen(textColor);
        const QFont small = Theme::scaled(option.font, 11.0 / 12.0, 8);
        p->setFont(small);
        drawText(rect);
    } else if (column == kTitle) {
        // A played track's title is tinted; nothing else of the row is.
        const QColor titleColor =
            model_ && !selected && model_->played().isColoured(row->track().url) ? Theme::loop() : textColor;
        if (auto c = trackColor(r.color)) {
            p->setPen(Qt::NoPen);
            p->setBrush(*c);
            p->drawEllipse(QRectF(rect.left(), rect.center().y() - 3.0, 7, 7));
            rect.setLeft(rect.left() + 11);
        }
        p->setPen(titleColor);
        drawText(rect);
    } else if (column == kKey) {
        QString chip;
        const KeyDisplay display = model_ ? model_->displayChoices().keyDisplay() : KeyDisplay();
        if (auto key = chipKey(*row, display, chip)) {
            QFont f = Theme::scaled(option.font, 0.85, 8);
            f.setBold(true);
            p->setFont(f);
            const int w = std::min(rect.width(), p->fontMetrics().horizontalAdvance(chip) + 10);
            const int h = std::min(rect.height() - 4, p->fontMetrics().height() + 2);
            const QRectF box(rect.left(), rect.center().y() - h / 2.0 + 0.5, w, h);
            p->setPen(Qt::NoPen);
            p->setBrush(Theme::camelot(*key));
            p->drawRoundedRect(box, 3, 3);
            p->setPen(QColor(20, 20, 24));
            p->drawText(box, Qt::AlignCenter, chip);
        } else {
            QFont f = option.font;
            f.setBold(true);
            p->setFont(f);
            drawText(rect);
        }
    } else if (column == kRating) {
        const QFont f = Theme::scaled(option.font, 0.9, 8);
        p->setFont(f);
        for (int i = 1; i <= 5; ++i) {
            const QRect star(rect.left() + (i - 1) * 12, rect.top(), 12, rect.height());
            p->setPen(i <= r.rating ? Theme::cue() : Theme::faint());
            p->drawText(star, Qt::AlignCenter, i <= r.rating ? QStringLiteral("\u2605") : QStringLiteral("\u2606"));
        }
    } else if (column == kColor) {
        if (auto c = trackColor(r.color)) {
            p->setPen(Qt::NoPen);
            p->setBrush(*c);
            p->drawEllipse(QRectF(rect.left() + 1, rect.center().y() - 3.5, 8, 8));
            p->setPen(textColor);
            drawText(rect.adjusted(12, 0, 0, 0));
        }
    } else if (column == kArtwork) {
        AppModel* model = model_;
        const auto found = artwork_.request(row->track().url, [model, row]() -> std::optional<std::filesystem::path> {
            if (!model) return std::nullopt;
            const StoredTrack* stored = model->library().stored(row->track().url);
            return stored ? model->library().artworkURL(stored->edit.artwork) : std::nullopt;
        });
        const QRect box = artworkBox(option.rect);
        if (found.state == ArtworkCache::State::image) {
            p->drawImage(box, found.image);
        } else {
            p->setPen(Qt::NoPen);
            p->setBrush(Theme::panelHigh());
            p->drawRoundedRect(box, 2, 2);
        }
        // The quick-preview button over the hovered picture, with or without one.
        if (model_ && hovered_.isValid() && hovered_ == index) {
            const auto& url = model_->browserPreview().url();
            PreviewCell::paintQuickPreview(*p, box, url && *url == row->track().url);
        }
    } else if (column == kHotCue) {
        QStyleOptionButton box;
        box.rect = QRect(rect.left(), rect.center().y() - 7, 14, 14);
        box.state = QStyle::State_Enabled | (r.hotCueAutoLoad ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, opt.widget);
    } else if (column == kPreview) {
        const BrowserPreview* preview = model_ ? &model_->browserPreview() : nullptr;
        const bool previewing = preview && preview->url() && *preview->url() == row->track().url;
        PreviewCell::paint(*p, rect, row->track(), previewing, preview ? preview->position() : 0);
    } else {
        drawText(rect);
    }
    p->restore();
}

QWidget* TrackCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setFont(option.font);
    field->setText(index.data(Qt::DisplayRole).toString());
    field->selectAll();
    return field;
}

void TrackCellDelegate::setEditorData(QWidget*, const QModelIndex&) const {
    // The editor starts from the cell's text once; rebuilt rows must not overwrite what is typed.
}

void TrackCellDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // The table commits the typed text through the library, never through the row model.
}

bool TrackCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const auto* row = static_cast<const BrowserRow*>(index.data(TrackTableModel::RowRole).value<const void*>());
    if (!row) return false;
    const QRect rect = option.rect.adjusted(4, 0, -4, 0);
    const QPoint at = mouse->position().toPoint();
    if (index.column() == kArtwork) {
        if (model_) model_->browserPreview().artworkClick(row->track());
        return true;
    }
    if (index.column() == kPreview) {
        if (!model_) return true;
        BrowserPreview& preview = model_->browserPreview();
        const LibraryTrack& track = row->track();
        const QRect wave = PreviewCell::waveRect(rect);
        if (at.x() < wave.left()) {
            preview.perform(preview.desk().toggle(track.url));
        } else {
            const double duration = track.analysis ? track.analysis->duration : 0;
            preview.perform(preview.desk().clickWaveform(track.url, at.x() - wave.left(), wave.width(), duration,
                                                         model_->previewCuePoints(track),
                                                         model_->library().showPreviewCue()));
        }
        return true;
    }
    if (index.column() == kRating) {
        const auto star = starAt(rect, at.x());
        if (!star || refusedAt(model_, LibraryProtection21BV::Site::ratingCell)) return bool(star);
        const int64_t rating = TrackList::starTap(int(row->record().rating), *star);
        model_->library().edit({row->track().url}, [rating](TrackEdit& e) { e.rating = rating; });
        return true;
    }
    if (index.column() == kHotCue) {
        if (at.x() > rect.left() + 16) return false;
        if (refusedAt(model_, LibraryProtection21BV::Site::hotCueCell)) return true;
        model_->library().setHotCueAutoLoad({row->track().url}, !row->record().hotCueAutoLoad);
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ table

TrackTable::TrackTable(AppModel* model, BrowserPane& pane, QWidget* parent)
    : QTableView(parent),
      model_(model),
      pane_(pane),
      rows_(new TrackTableModel(model, pane, this)),
      artwork_(new ArtworkLoader({}, 8 * 1024 * 1024, this)),
      headerMenu_(new QMenu(this)),
      clock_(&steadySeconds),
      editTimer_(new QTimer(this)) {
    setModel(rows_);
    auto* delegate = new TrackCellDelegate(model, *artwork_, this);
    delegate_ = delegate;
    setItemDelegate(delegate);
    setMouseTracking(true);  // the artwork's quick-preview button follows the pointer
    editTimer_->setSingleShot(true);
    connect(editTimer_, &QTimer::timeout, this, [this] {
        if (auto p = std::exchange(pendingEdit_, std::nullopt)) requestEdit(p->first, p->second);
        watchOutside();
    });
    connect(&pane_, &BrowserPane::editingChanged, this, &TrackTable::followEditing);
    connect(&pane_, &BrowserPane::rowsChanged, this, &TrackTable::followEditing);
    // Leaving the field commits (Return and Escape are the table's own, see eventFilter).
    connect(delegate, &QAbstractItemDelegate::commitData, this, [this](QWidget* editor) {
        if (editor == this->editor()) commitEditor();
    });
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);  // uniform rows: no per-row measuring
    QHeaderView* header = horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(18);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setSortIndicatorShown(true);
    setMinimumWidth(360);

    for (size_t i = 0; i < TrackColumns::count; ++i) {
        const TrackColumn& c = TrackColumns::all()[i];
        QAction* a = headerMenu_->addAction(tableText(L(c.headerKey)));
        a->setCheckable(true);
        a->setData(int(i));
        const std::string id(c.id);
        connect(a, &QAction::toggled, this, [this, id](bool on) {
            if (!applying_) setColumnShown(id, on);
        });
    }
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& at) { headerMenu_->popup(header->mapToGlobal(at)); });
    connect(header, &QHeaderView::sectionClicked, this, &TrackTable::headerClicked);
    connect(header, &QHeaderView::sectionMoved, this, [this] { storeLayout(); });
    connect(header, &QHeaderView::sectionResized, this, [this] { storeLayout(); });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex i = indexAt(at);
        if (i.isValid() && !selectionModel()->isRowSelected(i.row(), {})) {
            if (const BrowserRow* r = rows_->row(i.row())) pane_.setSelection({r->id});
        }
        emit contextMenuRequested(viewport()->mapToGlobal(at));
    });

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (syncing_) return;
        std::set<std::string> ids;
        for (const QModelIndex& i : selectionModel()->selectedRows())
            if (const BrowserRow* r = rows_->row(i.row())) ids.insert(r->id);
        pane_.setSelection(std::move(ids));
    });
    connect(&pane_, &BrowserPane::selectionChanged, this, &TrackTable::selectionFromPane);
    connect(&pane_, &BrowserPane::rowsChanged, this, &TrackTable::selectionFromPane);
    connect(&pane_, &BrowserPane::queryChanged, this, &TrackTable::showSortIndicator);
    connect(this, &QTableView::activated, this, [this](const QModelIndex& i) {
        if (const BrowserRow* r = rows_->row(i.row())) emit rowActivated(tableText(r->id));
    });
    connect(this, &TrackTable::rowActivated, this, [this](const QString& id) {
        // One load per double-click interval, however the activation came; a row that is gone
        // loads nothing.
        const auto& rows = pane_.rows();
        auto it = std::find_if(rows.begin(), rows.end(), [&](const BrowserRow& r) { return r.id == id.toStdString(); });
        if (it == rows.end()) return;
        const int row = int(it - rows.begin());
        if (TrackList::mouseLoadOnce(pane_, clock_(), doubleClickInterval())) loadRow(row);
    });
    connect(artwork_, &ArtworkLoader::loaded, this, [this] { viewport()->update(); });
    connect(&AnalysisProgressState::shared(), &AnalysisProgressState::percentChanged, this,
            [this] { viewport()->update(); });
    if (model_) connect(&model_->played(), &PlayedTracksState::changed, this, [this] { viewport()->update(); });
    if (model_) connect(&model_->browserPreview(), &BrowserPreview::changed, this, &TrackTable::updatePreviewCells);
    if (model_) connect(&model_->library(), &LibraryController::panelStateChanged, this, &TrackTable::applyTextSetting);

    // Each kind of list keeps its own layout: the one of the shown kind now, and again whenever
    // the kind changes.
    if (model_) {
        connect(&pane_, &BrowserPane::sourceChanged, this, &TrackTable::followColumnSet);
        connect(&model_->library(), &LibraryController::storeChanged, this, &TrackTable::followColumnSet);
    }
    followColumnSet();
    applyTextSetting();
    showSortIndicator();
}

TrackTable::~TrackTable() = default;

void TrackTable::applyTextSetting() {
    const BrowserTextSetting setting = model_ ? model_->library().browserText() : BrowserTextSetting();
    QFont f = Theme::font(setting.fontHeight(), setting.bold ? QFont::Bold : QFont::Normal);
    setFont(f);
    const int least = TrackColumns::minimumRowHeight(setting.fontHeight(), int(setting.lineSpacePixels()));
    // Room for the 18-point artwork and the key chip at every setting.
    verticalHeader()->setDefaultSectionSize(std::max(least, 22));
    verticalHeader()->setMinimumSectionSize(least);
}

void TrackTable::selectionFromPane() {
    syncing_ = true;
    QItemSelection sel;
    const auto& rows = pane_.rows();
    const int last = rows_->columnCount() - 1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (pane_.selection().contains(rows[i].id)) sel.select(rows_->index(int(i), 0), rows_->index(int(i), last));
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void TrackTable::loadRow(int row) {
    const auto& rows = pane_.rows();
    if (!model_ || row < 0 || size_t(row) >= rows.size()) return;
    const BrowserRow chosen = rows[size_t(row)];  // the rows may be rebuilt while loading
    TrackListActions::loadRow(*model_, pane_, chosen, model_->freeDeck());
}

void TrackTable::headerClicked(int section) {
    if (section < 0 || section >= int(TrackColumns::count)) return;
    const TrackColumn& c = TrackColumns::all()[size_t(section)];
    if (!c.sortable) {
        showSortIndicator();
        return;
    }
    // A second click on the sorted column flips it; another column starts forward.
    const RowComparator current = TrackList::sortOf(pane_.query(), pane_.reversed());
    RowComparator next{c.sortColumn, SortOrder::forward};
    if (current.column == c.sortColumn)
        next.order = current.order == SortOrder::forward ? SortOrder::reverse : SortOrder::forward;
    TrackList::setSortOrder(pane_, {next});
    showSortIndicator();
}

void TrackTable::showSortIndicator() {
    const RowComparator c = TrackList::sortOf(pane_.query(), pane_.reversed());
    int section = kPosition;
    for (size_t i = 0; i < TrackColumns::count; ++i) {
        const TrackColumn& col = TrackColumns::all()[i];
        if (col.sortable && col.sortColumn == c.column) {
            section = int(i);
            break;
        }
    }
    horizontalHeader()->setSortIndicator(section, c.order == SortOrder::forward ? Qt::AscendingOrder
                                                                                  : Qt::DescendingOrder);
}

void TrackTable::setLayout(const ColumnLayout& layout) {
    layout_ = layout;
    applyLayout();
}

void TrackTable::followColumnSet() {
    if (!model_) {
        if (!columnSet_) setLayout(TrackList::defaultColumns(ListColumnSet::collection, pane_.isMain()));
        columnSet_ = ListColumnSet::collection;
        return;
    }
    const ListColumnSet set = TrackList::columnSetOf(pane_.source(), model_->library().store());
    if (columnSet_ == set) return;
    columnSet_ = set;
    const ColumnLayout before = layout_;
    setLayout(TrackList::columns(Defaults::standard(), set, pane_.isMain()));
    // A kind shown for the first time keeps its default layout from now on.
    if (!(layout_ == before)) TrackList::saveColumns(Defaults::standard(), layout_, set, pane_.isMain());
}

void TrackTable::applyLayout() {
    applying_ = true;
    QHeaderView* header = horizontalHeader();
    const auto order = layout_.displayOrder();
    for (size_t visual = 0; visual < order.size(); ++visual) {
        const int logical = columnIndex(order[visual]);
        const int from = header->visualIndex(logical);
        if (from >= 0 && from != int(visual)) header->moveSection(from, int(visual));
    }
    for (size_t i = 0; i < TrackColumns::count; ++i) {
        const TrackColumn& c = TrackColumns::all()[i];
        const bool shown = layout_.isShown(c);
        setColumnHidden(int(i), !shown);
        headerMenu_->actions()[qsizetype(i)]->setChecked(shown);
        auto w = layout_.widths.find(std::string(c.id));
        int width = 0;
        if (w != layout_.widths.end()) width = int(std::clamp(w->second, 18.0, 2000.0));
        else if (c.id == "artwork" || c.id == "hotcue") width = 28;  // an 18-point picture or a checkbox
        else if (auto rule = ListColumnWidth::sorvane(c.id)) width = int(rule->width);
        else if (c.id == "position") width = 48;
        if (width > 0) setColumnWidth(int(i), width);
    }
    applying_ = false;
}

void TrackTable::storeLayout() {
    if (applying_) return;
    QHeaderView* header = horizontalHeader();
    layout_.order.clear();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && logical < int(TrackColumns::count)) layout_.order.emplace_back(TrackColumns::all()[size_t(logical)].id);
    }
    for (size_t i = 0; i < TrackColumns::count; ++i) {
        if (isColumnHidden(int(i))) continue;
        const int w = columnWidth(int(i));
        if (w > 0) layout_.widths[std::string(TrackColumns::all()[i].id)] = w;
    }
    if (model_ && columnSet_) TrackList::saveColumns(Defaults::standard(), layout_, *columnSet_, pane_.isMain());
}

void TrackTable::setColumnShown(std::string_view id, bool shown) {
    const int i = columnIndex(id);
    if (i < 0) return;
    layout_.visibility[std::string(id)] = shown ? ColumnLayout::Visibility::visible : ColumnLayout::Visibility::hidden;
    applying_ = true;
    setColumnHidden(i, !shown);
    headerMenu_->actions()[i]->setChecked(shown);
    applying_ = false;
    storeLayout();
}

bool TrackTable::isColumnShown(std::string_view id) const {
    const int i = columnIndex(id);
    return i >= 0 && !isColumnHidden(i);
}

QMimeData* TrackTable::dragMime(const std::vector<std::string>& ids) const {
    return TrackListGestures::dragPayload(pane_, std::set<std::string>(ids.begin(), ids.end()));
}

void TrackTable::startDrag(Qt::DropActions) {
    std::vector<std::string> ids;
    for (const auto& r : pane_.rows())
        if (pane_.selection().contains(r.id)) ids.push_back(r.id);
    if (ids.empty()) return;
    dropPendingEdit();
    emit dragRequested(ids);
    QMimeData* mime = dragMime(ids);
    if (!mime) return;
    if (dragRunner_) {
        dragRunner_(mime);
        return;
    }
    // Copy or link only: whoever takes the files must never delete them from the library's folder.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

double TrackTable::doubleClickInterval() const {
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

int TrackTable::editDelayMs() const { return int(std::lround(doubleClickInterval() * 1000)) + 100; }

void TrackTable::mousePressEvent(QMouseEvent* event) {
    // Whether the press landed on the row that was already the only selected one, more than a
    // double-click interval after the press before it on that row: only such a click may ask to
    // edit, never the click that selects the row nor the second half of a quick pair.
    armedAtPress_ = false;
    const QModelIndex i = indexAt(event->position().toPoint());
    const BrowserRow* r = i.isValid() ? rows_->row(i.row()) : nullptr;
    if (r && event->button() == Qt::LeftButton) {
        const double now = clock_();
        const bool apart = !lastPress_ || lastPress_->first != r->id || now - lastPress_->second > doubleClickInterval();
        armedAtPress_ = apart && event->modifiers() == Qt::NoModifier && TrackList::armed(pane_, r->id);
        lastPress_ = std::make_pair(r->id, now);
    }
    QTableView::mousePressEvent(event);
}

void TrackTable::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QModelIndex i = indexAt(event->position().toPoint());
    const BrowserRow* r = i.isValid() ? rows_->row(i.row()) : nullptr;
    if (!armedAtPress_ || !r || event->button() != Qt::LeftButton || i.column() < 0 ||
        i.column() >= int(TrackColumns::count))
        return;
    armedAtPress_ = false;
    const std::string_view id = TrackColumns::all()[size_t(i.column())].id;
    if (!TrackColumns::editsInPlace(id)) return;
    pendingEdit_ = std::make_pair(r->id, std::string(id));
    editTimer_->start(editDelayMs());
    watchOutside();
}

void TrackTable::dropPendingEdit() {
    editTimer_->stop();
    pendingEdit_.reset();
    watchOutside();
}

void TrackTable::mouseDoubleClickEvent(QMouseEvent* event) {
    dropPendingEdit();
    armedAtPress_ = false;
    // Two quick presses of a preview button are two presses, not a load.
    const int column = indexAt(event->position().toPoint()).column();
    if (column == kPreview || column == kArtwork) return;
    QTableView::mouseDoubleClickEvent(event);
}

void TrackTable::mouseMoveEvent(QMouseEvent* event) {
    hover(indexAt(event->position().toPoint()));
    QTableView::mouseMoveEvent(event);
}

bool TrackTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) hover({});
    return QTableView::viewportEvent(event);
}

void TrackTable::hover(const QModelIndex& index) {
    const QModelIndex shown = index.isValid() && index.column() == kArtwork && rows_->row(index.row()) ? index : QModelIndex();
    if (shown == QModelIndex(hovered_) && overArtwork_ == shown.isValid()) return;
    // Moving from one artwork to another leaves the first.
    const bool left = overArtwork_ && (!shown.isValid() || QModelIndex(hovered_) != shown);
    if (hovered_.isValid()) viewport()->update(visualRect(hovered_));
    hovered_ = shown;
    delegate_->setHovered(shown);
    if (shown.isValid()) viewport()->update(visualRect(shown));
    overArtwork_ = shown.isValid();
    if (left && model_) model_->browserPreview().artworkExit();
}

void TrackTable::updatePreviewCells() {
    // Only the preview column and the artworks change with the preview.
    for (int column : {kPreview, kArtwork}) {
        if (isColumnHidden(column)) continue;
        viewport()->update(QRect(columnViewportPosition(column), 0, columnWidth(column), viewport()->height()));
    }
}

void TrackTable::requestEdit(const std::string& rowID, std::string_view columnID) {
    const TrackColumn* column = TrackColumns::find(columnID);
    if (!column || !column->sortColumn || !TrackColumns::editsInPlace(columnID)) return;
    if (!TrackList::sourceAllowsEditing(pane_.source())) return;
    // A late request (the selection grew meanwhile) is refused by the start rule and leaves its trace.
    TrackList::startEdit(pane_, model_ ? &model_->browser() : nullptr, libraryProtected(model_), rowID,
                         *column->sortColumn, clock_(), doubleClickInterval());
}

void TrackTable::commitEditor() {
    const auto& cell = pane_.editingCell();
    auto* field = qobject_cast<QLineEdit*>(editor());
    if (!cell || !field) return;
    const auto& rows = pane_.rows();
    auto it = std::find_if(rows.begin(), rows.end(), [&](const BrowserRow& r) { return r.id == cell->row; });
    if (it == rows.end()) {
        pane_.setEditingCell(std::nullopt);
        return;
    }
    // An edit ended without a change is a cancel: the cell's text is never written back as an edit.
    if (field->text() == editorStart_) {
        pane_.setEditingCell(std::nullopt);
        return;
    }
    TrackList::commitEdit(pane_, model_ ? &model_->library() : nullptr, it->track().url, cell->column,
                          field->text().toStdString());
}

bool TrackTable::eventFilter(QObject* watched, QEvent* event) {
    // Seen before the delegate's own filter: Return commits, Escape cancels, and neither lets
    // the closing field's focus change commit a second time.
    if (event->type() == QEvent::KeyPress && watched == editor()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitEditor();
            return true;
        }
        if (key == Qt::Key_Escape) {
            pane_.setEditingCell(std::nullopt);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

QWidget* TrackTable::editor() const {
    return editorIndex_.isValid() && isPersistentEditorOpen(editorIndex_) ? indexWidget(editorIndex_) : nullptr;
}

void TrackTable::followEditing() {
    const auto& cell = pane_.editingCell();
    QModelIndex want;
    if (cell) {
        const auto& rows = pane_.rows();
        auto it = std::find_if(rows.begin(), rows.end(), [&](const BrowserRow& r) { return r.id == cell->row; });
        for (size_t c = 0; it != rows.end() && c < TrackColumns::count; ++c) {
            const TrackColumn& col = TrackColumns::all()[c];
            if (col.sortColumn == cell->column && TrackColumns::editsInPlace(col.id) && !isColumnHidden(int(c))) {
                want = rows_->index(int(it - rows.begin()), int(c));
                break;
            }
        }
    }
    if (editorIndex_.isValid() && editorIndex_ == want && isPersistentEditorOpen(want)) return;
    if (editorIndex_.isValid()) closePersistentEditor(editorIndex_);
    editorIndex_ = want;
    if (want.isValid()) {
        scrollTo(want);
        openPersistentEditor(want);
        if (QWidget* e = editor()) {
            if (auto* field = qobject_cast<QLineEdit*>(e)) editorStart_ = field->text();
            e->installEventFilter(this);
            e->setFocus();
        }
    }
    watchOutside();
}

// Watches the whole application while an edit waits or its editor is open: a press anywhere but
// in the editor ends the edit (as a loss of focus would: a changed text is kept), and any press or
// key drops a request still waiting, so an editor never opens under a user who moved on.
class TrackEditWatch : public QObject {
public:
    explicit TrackEditWatch(TrackTable& table) : QObject(&table), table_(table) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                           type == QEvent::TouchBegin || type == QEvent::TabletPress;
        if ((!press && type != QEvent::KeyPress) || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (table_.pendingEdit_) table_.dropPendingEdit();
        QWidget* editor = table_.editor();
        // The field's own menu (copy, paste) is part of editing.
        const bool inEditor = editor && (widget == editor || editor->isAncestorOf(widget) ||
                                         widget->window()->windowType() == Qt::Popup);
        if (press && editor && !inEditor) table_.commitEditor();
        return false;
    }

private:
    TrackTable& table_;
};

void TrackTable::watchOutside() {
    const bool wanted = pendingEdit_.has_value() || editor() != nullptr;
    if (wanted && !outsideWatch_) {
        outsideWatch_ = new TrackEditWatch(*this);
        qApp->installEventFilter(outsideWatch_);
    } else if (!wanted && outsideWatch_) {
        qApp->removeEventFilter(outsideWatch_);
        outsideWatch_->deleteLater();
        outsideWatch_ = nullptr;
    }
}

}  // namespace sorvane
