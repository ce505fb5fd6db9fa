#include "app/shell/app_menus.h"

#include <QActionGroup>
#include <QMenu>

#include "app/shell/app_updater.h"
#include "app/shell/menu_commands.h"
#include "model/browser/track_playlist_commands.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/library/device_export_pending.h"
#include "platform/strings.h"

namespace sorvane {

QAction* AppMenus::add(QMenu& menu, const std::string& key, const std::string& id) {
    QAction* a = menu.addAction(ui(key));
    actions_[id.empty() ? key : id] = a;
    return a;
}

AppMenus::AppMenus(QMenuBar& bar, AppModel& model, AppUpdater& updater, std::function<void()> quit)
    : QObject(&bar), model_(model), updater_(updater) {
    // ---- File ----
    QMenu* file = bar.addMenu(ui("menu.file"));
    menus_["menu.file"] = file;
    const FileMenuLayout files = fileMenuLayout(cratelineFileMenu());
    auto fileItem = [this](QMenu& m, const CratelineFileItem& e) {
        connect(add(m, "menu.item." + *e.sorvane), &QAction::triggered, this,
                [this, e] { runFileCommand(model_, e, mainPane_ ? mainPane_() : nullptr); });
    };
    auto fileItems = [&](QMenu& m, const std::vector<CratelineFileItem>& items) {
        for (const auto& e : items) fileItem(m, e);
    };
    QMenu* import = file->addMenu(ui("menu.file.import"));
    menus_["menu.file.import"] = import;
    fileItems(*import, files.import);
    file->addSeparator();
    fileItems(*file, files.top);
    file->addSeparator();
    QMenu* library = file->addMenu(ui("menu.file.library"));
    menus_["menu.file.library"] = library;
    fileItems(*library, files.library);
    file->addSeparator();
    CratelineFileItem exportItem;
    exportItem.commandID = 8198;
    exportItem.sorvane = files.lastKey;
    fileItem(*file, exportItem);
    file->addSeparator();
    // The settings window (the application menu's settings command on other systems).
    QAction* settingsAction = add(*file, "menu.settings");
    settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settingsAction->setMenuRole(QAction::PreferencesRole);
    connect(settingsAction, &QAction::triggered, this, [] { WindowRequests::open("settings"); });
    file->addSeparator();
    QAction* quitAction = add(*file, "menu.quit");
    quitAction->setShortcut(QKeySequence::Quit);
    quitAction->setMenuRole(QAction::QuitRole);
    connect(quitAction, &QAction::triggered, this, [quit] { quit(); });

    // ---- View: the layout commands ----
    QMenu* view = bar.addMenu(ui("menu.view"));
    menus_["menu.view"] = view;
    auto* layouts = new QActionGroup(view);
    for (DeckLayout l : kDeckLayouts) {
        QAction* a = add(*view, displayNameKey(l));
        a->setCheckable(true);
        layouts->addAction(a);
        connect(a, &QAction::triggered, this, [this, l] {
            // Choosing the layout in force changes nothing.
            if (model_.layout().layout() != l) model_.layout().setLayout(l);
        });
    }
    view->addSeparator();
    connect(add(*view, "layout.padsPlatter"), &QAction::triggered, this,
            [this](bool on) { model_.layout().setPadsShown(on); });
    view->addSeparator();
    connect(add(*view, "view.panel.fx"), &QAction::triggered, this, [this](bool on) { model_.setFxPanelShown(on); });
    connect(add(*view, "view.panel.sampler"), &QAction::triggered, this,
            [this](bool on) { model_.wave4().setSamplerShown(on); });
    connect(add(*view, "view.panel.mixer"), &QAction::triggered, this,
            [this](bool on) { model_.vovi7().setMixerShown(on); });
    connect(add(*view, "view.panel.rec"), &QAction::triggered, this,
            [this](bool on) { model_.vovi7().setRecPanelShown(on); });
    add(*view, "view.panel.mixPointLink");
    connect(add(*view, "view.panel.video"), &QAction::triggered, this, [this](bool on) {
        if (on) model_.lighting().showVideo();
        else model_.lighting().hideVideo();
    });
    add(*view, "view.panel.lighting");
    add(*view, "view.panel.grooveCircuit");
    view->addSeparator();
    QMenu* vinyl = view->addMenu(ui("deck.vinyl.menu"));
    menus_["deck.vinyl.menu"] = vinyl;
    for (int d = 1; d <= 4; ++d) {
        QAction* a = vinyl->addAction(QString::fromStdString(L("deck.vinyl.deck", {int64_t(d)})));
        actions_["deck.vinyl.deck" + std::to_string(d)] = a;
        connect(a, &QAction::triggered, this, [this, d](bool on) {
            model_.engine().send(EngineCommand::deckBool(CommandKind::vinyl, d, on));
        });
    }
    view->addSeparator();

    // ---- Track and Playlist: built afresh each time they open ----
    for (const char* key : {"menu.track", "menu.playlist"}) {
        QMenu* m = bar.addMenu(ui(key));
        menus_[key] = m;
        const bool track = std::string_view(key) == "menu.track";
        connect(m, &QMenu::aboutToShow, this, [this, m, track] { fillLibraryMenu(*m, track); });
        fillLibraryMenu(*m, track);
    }

    // ---- Help ----
    QMenu* help = bar.addMenu(ui("menu.help"));
    menus_["menu.help"] = help;
    connect(add(*help, "update.check"), &QAction::triggered, this, [this] { updater_.checkForUpdates(); });
    connect(&updater, &AppUpdater::canCheckChanged, this, [this] { refresh(); });

    for (auto& [key, menu] : menus_) connect(menu, &QMenu::aboutToShow, this, [this] { refresh(); });
    refresh();
}

void AppMenus::fillLibraryMenu(QMenu& menu, bool track) {
    BrowserPane* main = mainPane_ ? mainPane_() : nullptr;
    const std::vector<MenuItem> items =
        track ? TrackPlaylistCommands::trackMenu(model_, main) : TrackPlaylistCommands::playlistMenu(model_, main);
    for (QAction* a : menu.actions()) {
        for (auto it = actions_.begin(); it != actions_.end();) it = it->second == a ? actions_.erase(it) : std::next(it);
        if (QMenu* sub = a->menu()) sub->deleteLater();
    }
    menu.clear();
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::submenu) {
            QMenu* sub = menu.addMenu(item.label);
            sub->setEnabled(item.enabled);
            actions_[item.key] = sub->menuAction();
            for (const MenuItem& inner : item.items) {
                QString label = inner.label;
                label.replace(QLatin1Char('&'), QStringLiteral("&&"));  // names show as written
                connect(sub->addAction(label), &QAction::triggered, this, [run = inner.run] {
                    if (run) run();
                });
            }
            continue;
        }
        if (item.kind != MenuItem::Kind::button) continue;
        QAction* a = menu.addAction(item.label);
        a->setEnabled(item.enabled);
        actions_[item.key] = a;
        connect(a, &QAction::triggered, this, [run = item.run] {
            if (run) run();
        });
    }
}

QAction* AppMenus::action(const std::string& key) const {
    auto it = actions_.find(key);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* AppMenus::menu(const std::string& key) const {
    auto it = menus_.find(key);
    return it == menus_.end() ? nullptr : it->second;
}

void AppMenus::refresh() {
    const std::vector<MenuItemState> states = layoutCommandStates(model_);
    int vinylDeck = 0;
    for (const MenuItemState& s : states) {
        QAction* a = s.key == "deck.vinyl.deck" ? action(s.key + std::to_string(++vinylDeck)) : action(s.key);
        if (!a) continue;
        a->setCheckable(s.checkable);
        if (s.checkable && a->isChecked() != s.checked) {
            const QSignalBlocker quiet(a);
            a->setChecked(s.checked);
        }
        a->setEnabled(s.enabled);
    }

    const MenuItemState update = updateCheckState(updater_);
    QAction* check = action("update.check");
    check->setText(ui(update.key));
    check->setEnabled(update.enabled);
}

}  // namespace sorvane
