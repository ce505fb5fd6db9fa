#pragma once
// The gestures of a track list and of the decks, for any view that shows a pane's rows. A table
// calls these from its own events; they carry everything out through the model.
//
// - `menuFrom(items, parent)`: a QMenu drawn from a menu built by the model.
// - `showContextMenu(model, pane, ids, globalPos, parent)`: the track context menu of the rows
//   with these ids, at a place on the screen.
// - `dragPayload(pane, ids)`: the rows' files as file URLs, for dragging rows out.
// - `dropAction(event)`: the action an external drag may have: copy or link, never a move (a
//   file manager must not delete what it dropped on us); none when neither is offered.
// - `dropURLs(mime)`: the dropped locations: file paths and links (such as sequence links).
// - `dropOnList(model, pane, mime, beforeRowId)`: files dropped on the list; answers whether the
//   drop changed the library.
// - `attach(view, model, pane)`: a view of the pane's rows (one table row per pane row) takes
//   files dropped on its rows (before the row) or below them, deletes the selected rows on
//   Delete, and jumps by typed letters when sorted by a column.
// - `MouseLoadGuard`: a load by mouse at most once per double-click interval of the desktop.
// - `DeckDropTarget::attach(widget, model, deck)`: makes a deck's widget take dropped tracks.
#include <QEvent>
#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/browse/browser_drop.h"
#include "model/app/menu_item.h"

class QAbstractItemView;
class QDropEvent;
class QMenu;
class QMimeData;
class QWidget;

namespace sorvane {

class AppModel;
class BrowserPane;

namespace TrackListGestures {
QMenu* menuFrom(const std::vector<MenuItem>& items, QWidget* parent);
void showContextMenu(AppModel& model, BrowserPane& pane, const std::set<std::string>& ids, const QPoint& globalPos,
                     QWidget* parent);
QMimeData* dragPayload(const BrowserPane& pane, const std::set<std::string>& ids);
std::optional<Qt::DropAction> dropAction(const QDropEvent& event);
std::vector<DropLocation> dropURLs(const QMimeData& mime);
bool dropOnList(AppModel& model, BrowserPane& pane, const QMimeData& mime, const std::optional<std::string>& before);
void attach(QAbstractItemView* view, AppModel& model, BrowserPane& pane);
}  // namespace TrackListGestures

class MouseLoadGuard {
public:
    // `clock` in seconds; none: a monotonic clock. `interval` none: the desktop's setting.
    explicit MouseLoadGuard(std::function<double()> clock = {}, std::optional<double> interval = std::nullopt);
    // True (and the time is kept) when more than one double-click interval passed since the
    // last load it let through.
    bool pass();

private:
    std::function<double()> clock_;
    std::optional<double> interval_;
    double last_ = -1e18;
};

class DeckDropTarget : public QObject {
public:
    static DeckDropTarget* attach(QWidget* widget, AppModel& model, int deck);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DeckDropTarget(QWidget* widget, AppModel& model, int deck);
    AppModel& model_;
    int deck_;
};

}  // namespace sorvane
