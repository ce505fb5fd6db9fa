#include "app/browser/track_list_gestures.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>
#include <QUrl>
#include <QWidget>

#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/app/model_seams.h"
#include "model/browser/track_context_menu.h"
#include "model/browser/track_list_actions.h"

namespace sorvane {

namespace TrackListGestures {

QMenu* menuFrom(const std::vector<MenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    std::function<void(QMenu*, const std::vector<MenuItem>&)> fill = [&fill](QMenu* into, const std::vector<MenuItem>& list) {
        for (const auto& item : list) {
            // Names such as "Drum & Bass" show as written, not with "&" taken as a shortcut mark.
            QString label = item.label;
            label.replace(QLatin1Char('&'), QStringLiteral("&&"));
            switch (item.kind) {
                case MenuItem::Kind::divider: into->addSeparator(); break;
                case MenuItem::Kind::section: into->addSection(label); break;
                case MenuItem::Kind::submenu: fill(into->addMenu(label), item.items); break;
                case MenuItem::Kind::button:
                case MenuItem::Kind::check: {
                    QAction* a = into->addAction(label);
                    a->setEnabled(item.enabled);
                    if (item.kind == MenuItem::Kind::check) {
                        a->setCheckable(true);
                        a->setChecked(item.checked);
                    }
                    // Deferred: an action may ask a question or rebuild the list under the menu.
                    QObject::connect(a, &QAction::triggered, into, [run = item.run] {
                        if (run) QMetaObject::invokeMethod(qApp, run, Qt::QueuedConnection);
                    });
                    break;
                }
            }
        }
    };
    fill(menu, items);
    return menu;
}

void showContextMenu(AppModel& model, BrowserPane& pane, const std::set<std::string>& ids, const QPoint& globalPos,
                     QWidget* parent) {
    const auto items = TrackContextMenu::build(model, pane, ids);
    if (items.empty()) return;
    QMenu* menu = menuFrom(items, parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

QMimeData* dragPayload(const BrowserPane& pane, const std::set<std::string>& ids) {
    QList<QUrl> urls;
    for (const auto& r : pane.rows())
        if (ids.count(r.id)) urls << QUrl::fromLocalFile(QString::fromStdString(r.track().url.string()));
    if (urls.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

std::optional<Qt::DropAction> dropAction(const QDropEvent& event) {
    const Qt::DropActions offered = event.possibleActions();
    const Qt::DropAction proposed = event.proposedAction();
    if ((proposed == Qt::CopyAction || proposed == Qt::LinkAction) && (offered & proposed)) return proposed;
    if (offered & Qt::CopyAction) return Qt::CopyAction;
    if (offered & Qt::LinkAction) return Qt::LinkAction;
    return std::nullopt;
}

std::vector<DropLocation> dropURLs(const QMimeData& mime) {
    std::vector<DropLocation> out;
    for (const QUrl& u : mime.urls()) {
        if (u.isLocalFile()) out.push_back(DropLocation::file(u.toLocalFile().toStdString()));
        else if (u.isValid()) out.push_back(DropLocation::link(u.toString().toStdString()));
    }
    return out;
}

bool dropOnList(AppModel& model, BrowserPane& pane, const QMimeData& mime, const std::optional<std::string>& before) {
    const auto urls = dropURLs(mime);
    if (urls.empty()) return false;
    return TrackListActions::drop(model, pane, urls, before);
}

namespace {

ModelClock& typingClock() {
    static SystemClock clock;
    return clock;
}

// Drops, Delete and typed letters of one list view.
class TrackListFilter : public QObject {
public:
    TrackListFilter(QAbstractItemView* view, AppModel& model, BrowserPane& pane)
        : QObject(view), view_(view), model_(model), pane_(pane), find_(new TypeToFind(pane, typingClock(), this)) {
        view->setAcceptDrops(true);
        view->setDropIndicatorShown(true);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (watched == view_ && type == QEvent::KeyPress) return key(static_cast<QKeyEvent*>(event));
        if (watched != view_->viewport()) return false;
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const auto action = dropAction(*drop);
        if (!action || !drop->mimeData()->hasUrls()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(*action);
        if (type != QEvent::Drop) {
            drop->accept();
            return true;
        }
        const QModelIndex i = view_->indexAt(drop->position().toPoint());
        std::optional<std::string> before;
        if (i.isValid() && size_t(i.row()) < pane_.rows().size()) before = pane_.rows()[size_t(i.row())].id;
        // The drop reports what really happened.
        drop->setAccepted(dropOnList(model_, pane_, *drop->mimeData(), before));
        return true;
    }

private:
    bool key(QKeyEvent* event) {
        if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
            TrackListActions::deleteSelected(model_, pane_);
            return true;
        }
        if ((event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier && !event->text().isEmpty())
            return find_->key(event->text().toStdString());
        return false;
    }

    QAbstractItemView* view_;
    AppModel& model_;
    BrowserPane& pane_;
    TypeToFind* find_;
};

}  // namespace

void attach(QAbstractItemView* view, AppModel& model, BrowserPane& pane) { new TrackListFilter(view, model, pane); }

}  // namespace TrackListGestures

MouseLoadGuard::MouseLoadGuard(std::function<double()> clock, std::optional<double> interval)
    : clock_(std::move(clock)), interval_(interval) {
    if (!clock_) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        clock_ = [timer] { return double(timer->nsecsElapsed()) * 1e-9; };
    }
}

bool MouseLoadGuard::pass() {
    const double interval = interval_ ? *interval_ : double(QGuiApplication::styleHints()->mouseDoubleClickInterval()) / 1000.0;
    const double now = clock_();
    if (!(now - last_ > interval)) return false;
    last_ = now;
    return true;
}

DeckDropTarget* DeckDropTarget::attach(QWidget* widget, AppModel& model, int deck) {
    return new DeckDropTarget(widget, model, deck);
}

DeckDropTarget::DeckDropTarget(QWidget* widget, AppModel& model, int deck)
    : QObject(widget), model_(model), deck_(deck) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool DeckDropTarget::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    // Other drops (a deck's title, for one) are the widget's own.
    if (!drop->mimeData()->hasUrls()) return QObject::eventFilter(watched, event);
    const auto action = TrackListGestures::dropAction(*drop);
    if (!action) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(*action);
    if (type != QEvent::Drop) {
        drop->accept();
        return true;
    }
    // The drop reports what really happened.
    drop->setAccepted(TrackListActions::deckDrop(model_, deck_, TrackListGestures::dropURLs(*drop->mimeData())));
    return true;
}

}  // namespace sorvane
