#pragma once
// The MyTag panel: every category with its tags as ticks for the tracks selected in the browser.
// A tick attaches the tag to all of them or takes it from all; a tag only some carry is dimmed.
// Tags are added with a category's "+", renamed and deleted from their menu, dragged to a new
// place; a category is renamed by a double click. Rows are items of one tree, not widgets.
#include <QLabel>
#include <QTreeWidget>

#include "app/library_panels/library_panel_frame.h"
#include "model/browser/my_tag_panel.h"

namespace sorvane {

class AppModel;

// The tree of categories and tags, with the drag and drop of tags.
class MyTagTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int idRole = Qt::UserRole + 1;
    static constexpr int categoryRole = Qt::UserRole + 2;
    explicit MyTagTree(AppModel& model, QWidget* parent = nullptr);
    // A drop of these texts at a point of the viewport; true when a tag moved.
    bool dropTexts(const QStringList& texts, const QPoint& at);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    AppModel& model_;
};

class MyTagPanel : public LibraryPanelFrame {
    Q_OBJECT
public:
    static constexpr int width = 230;
    explicit MyTagPanel(AppModel& model, QWidget* parent = nullptr);
    MyTagTree* tree() const { return tree_; }
    QLabel* header() const { return header_; }
    const MyTagPanelState& state() const { return state_; }
    // The item of a tag or a category by identifier (tests and the self-check).
    QTreeWidgetItem* tagItem(const std::string& id) const;
    QTreeWidgetItem* categoryItem(const std::string& id) const;

    void refresh();
    void scheduleRefresh();

private:
    void itemClicked(QTreeWidgetItem* item, int column);
    void showMenu(const QPoint& at);

    AppModel& model_;
    QLabel* header_;
    MyTagTree* tree_;
    MyTagPanelState state_;
    bool filling_ = false;
    bool refreshQueued_ = false;
};

}  // namespace sorvane
