#pragma once
// The playlist palette: the tag list palette, three bank buttons and the four palette lists of the
// chosen bank, side by side. Each list shows its slot's playlist; its rows load with a double
// click, drag out as files, take dropped files and move by dragging. A list's title drags onto
// another list's title to move the slot within the bank. Rows are items of a list, not widgets.
#include <QLabel>
#include <QListWidget>
#include <QToolButton>

#include <array>
#include <functional>
#include <set>

#include "app/library_panels/library_panel_frame.h"
#include "model/browser/library_palettes.h"

namespace sorvane {

class AppModel;
class SmallButton;

// The rows of a palette list or of the tag list.
class PaletteRows : public QListWidget {
    Q_OBJECT
public:
    static constexpr int urlRole = Qt::UserRole + 1;
    explicit PaletteRows(QWidget* parent = nullptr);
    void setEntries(const std::vector<std::pair<QString, std::filesystem::path>>& entries);

    std::function<void(int row)> load;
    std::function<void(const std::set<int64_t>& offsets, int64_t destination)> reorder;
    std::function<bool(const std::vector<std::filesystem::path>& files)> dropFiles;
    std::function<void(int row, const QPoint& global)> menu;

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

class TagListPaletteView : public LibraryPanelFrame {
    Q_OBJECT
public:
    explicit TagListPaletteView(AppModel& model, QWidget* parent = nullptr);
    PaletteRows* rows() const { return rows_; }
    QLabel* count() const { return count_; }
    QToolButton* menuButton() const { return menu_; }
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    AppModel& model_;
    QLabel* count_;
    QToolButton* menu_;
    PaletteRows* rows_;
    std::vector<TagListPalette::Entry> entries_;
};

// A palette list's title: renamed by a double click, dragged as its slot, takes a dropped slot.
class PaletteTitle : public QLabel {
public:
    PaletteTitle(PaletteListModel& list, QWidget* parent);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    PaletteListModel& list_;
    QPoint pressed_;
};

class PaletteListView : public LibraryPanelFrame {
    Q_OBJECT
public:
    PaletteListView(AppModel& model, int64_t slot, BrowserPane::Seams panes = {}, QWidget* parent = nullptr);
    PaletteListModel& list() { return *list_; }
    PaletteRows* rows() const { return rows_; }
    QLabel* title() const { return title_; }
    QLabel* arrow() const { return arrow_; }
    QToolButton* menuButton() const { return menu_; }
    // The slot menu as it would open now.
    QMenu* buildMenu(QWidget* parent);
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    AppModel& model_;
    PaletteListModel* list_;
    PaletteTitle* title_;
    QLabel* arrow_;
    QToolButton* menu_;
    PaletteRows* rows_;
};

class PlaylistPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 886;
    // `panes` stand in for the lists' panes' clock and worker in tests, as for the browser's own.
    explicit PlaylistPalette(AppModel& model, BrowserPane::Seams panes = {}, QWidget* parent = nullptr);
    TagListPaletteView* tagList() const { return tagList_; }
    SmallButton* bankButton(int bank) const { return banks_[size_t(bank)]; }
    const std::vector<PaletteListView*>& lists() const { return lists_; }
    void refresh();

private:
    AppModel& model_;
    TagListPaletteView* tagList_;
    std::array<SmallButton*, 3> banks_{};
    class QHBoxLayout* listRow_;
    std::vector<PaletteListView*> lists_;
    std::array<int64_t, 4> shownSlots_{-1, -1, -1, -1};
    BrowserPane::Seams panes_;
};

}  // namespace sorvane
