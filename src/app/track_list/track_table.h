#pragma once
// The track table of one browser pane: every column of the catalogue over the pane's rows, with
// key chips, rating stars, colour dots, artwork thumbnails and the hot-cue checkbox drawn by one
// delegate. The table never sorts by itself: a header click asks the pane to sort, and the header
// only shows the pane's sort column and direction. A header menu lists every column by its title.
// Column visibility, order and widths are kept per kind of list, the main list and the
// sub-browser apart; the table loads the shown kind's layout whenever the kind changes.
//
// Text cells of the editable columns are edited in place: a click on a cell of the only selected
// row, more than a double-click interval after the click before it on that row, asks to start
// once no second click has followed within the interval, and 0.1 s later (so a double-click
// loads instead). Any other press or key before then drops the request. The pane holds the one
// cell being edited, and the editor opens and closes as it changes. A press anywhere outside the
// open editor ends the edit as a loss of focus does (the typed text is kept), also on controls
// that never take the focus, so no later key press lands in a forgotten editor.
//
// Hooks for the table's gestures:
// - `selection`: the pane's selection, both ways (the pane holds it).
// - `rowActivated(id)`: a double-click on a row (or Return); the table loads it onto the free deck
//   through the model, at most once per double-click interval since the pane's last mouse load.
// - `contextMenuRequested(globalPos)`: a right click over the rows; the row under it is selected
//   first when it was not.
// - `dragRequested(ids)`: the user started dragging the selected rows (ids in row order); the
//   table then drags their files (`dragMime`), which decks, lists and playlists take.
//
// The preview column plays and stops a track from its button and starts it where its small
// waveform is clicked; a hovered artwork shows a quick-preview button, and the pointer leaving
// the artwork ends a preview that a click on it started.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/browse/list_columns.h"
#include "model/browser/track_columns.h"

class QMenu;
class QMimeData;
class QTimer;

namespace sorvane {

class AppModel;
class ArtworkLoader;
class BrowserPane;
struct BrowserRow;

// The rows of a pane in the catalogue's columns (column n is catalogue entry n).
class TrackTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RowRole = Qt::UserRole + 1,  // pointer to the BrowserRow (const void*)
        MutedRole,                   // bool: drawn in the muted colour
    };
    TrackTableModel(AppModel* model, BrowserPane& pane, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    const BrowserRow* row(int index) const;
    static QString text(const BrowserRow& row, const TrackColumn& column);

private:
    AppModel* model_;
    BrowserPane& pane_;
};

// Draws the cells that are more than text and answers clicks on stars and checkboxes.
class TrackCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TrackCellDelegate(AppModel* model, ArtworkLoader& artwork, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The in-place editor: a field holding the cell's text.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The star (1...5) under an x offset into a rating cell, none between or past the stars.
    static std::optional<int> starAt(const QRect& cell, int x);
    // The cell under the pointer: an artwork there shows the quick-preview button.
    void setHovered(const QModelIndex& index) { hovered_ = index; }
    // The picture's square in an artwork cell.
    static QRect artworkBox(const QRect& cell);

private:
    AppModel* model_;
    ArtworkLoader& artwork_;
    QPersistentModelIndex hovered_;
};

class TrackTable : public QTableView {
    Q_OBJECT
public:
    // `model` may be null (previews, benchmarks): nothing loads or edits then.
    TrackTable(AppModel* model, BrowserPane& pane, QWidget* parent = nullptr);
    ~TrackTable() override;

    TrackTableModel* rows() const { return rows_; }
    // Loads a row onto the free deck, with the list as the deck's source list.
    void loadRow(int row);
    // A cell's request to start editing (what a click on an armed cell sends after the
    // double-click interval).
    void requestEdit(const std::string& rowID, std::string_view columnID);
    // The open in-place editor, if any.
    QWidget* editor() const;
    const ColumnLayout& layout() const { return layout_; }
    // The kind of list whose layout the table shows.
    std::optional<ListColumnSet> columnSet() const { return columnSet_; }
    void setLayout(const ColumnLayout& layout);
    // Shows or hides one column by its identifier, as the header menu does.
    void setColumnShown(std::string_view id, bool shown);
    bool isColumnShown(std::string_view id) const;
    // The header menu: one checkable action per column, titled by its header.
    QMenu* headerMenu() const { return headerMenu_; }
    ArtworkLoader& artwork() const { return *artwork_; }
    // The clock of the double-click guard (seconds); tests inject one.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    // Whether a click's request to edit waits for its delay.
    bool editPending() const { return pendingEdit_.has_value(); }
    // The wait from a click to its edit: one double-click interval for a second click to come,
    // then 0.1 s.
    int editDelayMs() const;
    // The drag of rows as files (the rows' track files, in row order); none without rows.
    QMimeData* dragMime(const std::vector<std::string>& ids) const;
    // Carries out a drag; by default a QDrag with copy and link offered. Tests take the payload.
    void setDragRunner(std::function<void(QMimeData*)> run) { dragRunner_ = std::move(run); }

signals:
    void rowActivated(const QString& id);
    void contextMenuRequested(const QPoint& globalPos);
    void dragRequested(const std::vector<std::string>& ids);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionFromPane();
    void headerClicked(int section);
    void showSortIndicator();
    void applyLayout();
    void storeLayout();
    void applyTextSetting();
    void followColumnSet();
    void followEditing();
    void commitEditor();
    void hover(const QModelIndex& index);
    void updatePreviewCells();
    double doubleClickInterval() const;
    void dropPendingEdit();
    void watchOutside();
    friend class TrackEditWatch;

    AppModel* model_;
    BrowserPane& pane_;
    TrackTableModel* rows_;
    ArtworkLoader* artwork_;
    QMenu* headerMenu_;
    ColumnLayout layout_;
    std::optional<ListColumnSet> columnSet_;
    bool syncing_ = false;
    bool applying_ = false;
    std::function<double()> clock_;
    // The cell a click asked to edit, waiting out the double-click interval.
    QTimer* editTimer_;
    std::optional<std::pair<std::string, std::string>> pendingEdit_;
    bool armedAtPress_ = false;
    // The last left press on a row: the first click of a possible second click.
    std::optional<std::pair<std::string, double>> lastPress_;
    QObject* outsideWatch_ = nullptr;
    std::function<void(QMimeData*)> dragRunner_;
    QPersistentModelIndex editorIndex_;
    QString editorStart_;  // the open editor's starting text: ending with it unchanged stores nothing
    TrackCellDelegate* delegate_;
    QPersistentModelIndex hovered_;
    bool overArtwork_ = false;  // leaving an artwork tells the preview, even after a rebuild
};

}  // namespace sorvane
