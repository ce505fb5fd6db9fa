#pragma once
// The track table of one browser pane: every column of the catalogue over the pane's rows, with
// key chips, rating stars, colour dots, artwork thumbnails and the hot-cue checkbox drawn by one
// delegate. The table never sorts by itself: a header click asks the pane to sort, and the header
// only shows the pane's sort column and direction. A header menu lists every column by its title;
// the main list keeps its column visibility, order and widths under "browser.columns".
//
// Hooks for the table's gestures:
// - `selection`: the pane's selection, both ways (the pane holds it).
// - `rowActivated(id)`: a double-click on a row (or Return); the table loads it onto the free deck
//   through the model, at most once per double-click interval.
// - `contextMenuRequested(globalPos)`: a right click over the rows; the row under it is selected
//   first when it was not.
// - `dragRequested(ids)`: the user started dragging the selected rows.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/track_columns.h"

class QMenu;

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
    // The star (1...5) under an x offset into a rating cell, none between or past the stars.
    static std::optional<int> starAt(const QRect& cell, int x);

private:
    AppModel* model_;
    ArtworkLoader& artwork_;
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
    const ColumnLayout& layout() const { return layout_; }
    void setLayout(const ColumnLayout& layout);
    // Shows or hides one column by its identifier, as the header menu does.
    void setColumnShown(std::string_view id, bool shown);
    bool isColumnShown(std::string_view id) const;
    // The header menu: one checkable action per column, titled by its header.
    QMenu* headerMenu() const { return headerMenu_; }
    ArtworkLoader& artwork() const { return *artwork_; }
    // The clock of the double-click guard (seconds); tests inject one.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

signals:
    void rowActivated(const QString& id);
    void contextMenuRequested(const QPoint& globalPos);
    void dragRequested(const std::vector<std::string>& ids);

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void selectionFromPane();
    void headerClicked(int section);
    void showSortIndicator();
    void applyLayout();
    void storeLayout();
    void applyTextSetting();

    AppModel* model_;
    BrowserPane& pane_;
    TrackTableModel* rows_;
    ArtworkLoader* artwork_;
    QMenu* headerMenu_;
    ColumnLayout layout_;
    bool syncing_ = false;
    bool applying_ = false;
    double lastMouseLoad_ = -1e9;
    std::function<double()> clock_;
};

}  // namespace sorvane
