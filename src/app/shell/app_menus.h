#pragma once
// The menu bar: File (library file commands, quit), View (layouts, pads and platter, panels,
// vinyl mode), Track, Playlist and Help (check for updates). Item states follow the model each
// time a menu opens and at every refresh tick.
#include <QAction>
#include <QMenuBar>

#include <functional>
#include <map>
#include <string>

namespace sorvane {

class AppModel;
class AppUpdater;
class BrowserPane;

class AppMenus : public QObject {
public:
    AppMenus(QMenuBar& bar, AppModel& model, AppUpdater& updater, std::function<void()> quit);
    void refresh();
    // The main browser list, which File > Display All Missing Files switches (none: no list).
    void setMainPane(std::function<BrowserPane*()> mainPane) { mainPane_ = std::move(mainPane); }
    // The action of a menu item by its label key (vinyl items: "deck.vinyl.deck" + deck number).
    QAction* action(const std::string& key) const;
    QMenu* menu(const std::string& key) const;

    // The Track or Playlist menu, filled for the model and the main list as they stand (also
    // each time it opens); its items are found by "menu.item." and the command name.
    void fillLibraryMenu(QMenu& menu, bool track);

private:
    QAction* add(QMenu& menu, const std::string& key, const std::string& id = {});

    AppModel& model_;
    AppUpdater& updater_;
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QMenu*> menus_;
    std::function<BrowserPane*()> mainPane_;
};

}  // namespace sorvane
