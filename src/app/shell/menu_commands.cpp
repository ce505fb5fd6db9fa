#include "app/shell/menu_commands.h"

#include "app/shell/app_updater.h"
#include "library/browse/library_protection.h"
#include "model/app/app_model.h"
#include "model/browser/browser_links.h"
#include "model/browser/browser_pane.h"
#include "model/browser/track_list_actions.h"

namespace sorvane {

const std::vector<CratelineFileItem>& cratelineFileMenu() {
    static const std::vector<CratelineFileItem> table{
        {8192, "Import Track", "Import", "importTrack"},
        {8193, "Import Folder", "Import", "importFolder"},
        {8194, "Import Playlist", "Import", "importPlaylist"},
        {8195, "Display All Missing Files", std::nullopt, "showMissing"},
        {8196, "Backup Library", "Library", "backupLibrary"},
        {8197, "Restore Library", "Library", "restoreLibrary"},
        {8198, "Export Collection in xml format", std::nullopt, "exportCollectionXML"},
    };
    return table;
}

FileMenuLayout fileMenuLayout(const std::vector<CratelineFileItem>& table) {
    FileMenuLayout out;
    for (const auto& e : table) {
        if (!e.sorvane) continue;
        if (e.submenu == "Import") out.import.push_back(e);
        else if (e.submenu == "Library") out.library.push_back(e);
        else if (!e.submenu && e.commandID != 8198) out.top.push_back(e);
    }
    return out;
}

void runFileCommand(AppModel& model, const CratelineFileItem& item, BrowserPane* mainPane) {
    if (!item.sorvane) return;
    const std::string& key = *item.sorvane;
    if (item.submenu == "Import" &&
        model.browser().refusal(LibraryProtection21BB::refusal(item.commandID, TrackListActions::protectionOn())))
        return;
    LibraryController& library = model.library();
    if (key == "importTrack") library.chooseImport(false);
    else if (key == "importFolder") library.chooseImport(true);
    else if (key == "importPlaylist") library.importPlaylistFile();
    else if (key == "showMissing") {
        library.refreshMissing();
        if (mainPane) mainPane->setSource(BrowserSource::missing());
    } else if (key == "backupLibrary") library.backup(model.tracks());
    else if (key == "restoreLibrary") library.restore();
    else if (key == "exportCollectionXML") library.exportCratelineXML();
}

std::vector<MenuItemState> layoutCommandStates(AppModel& model) {
    const LayoutState& layout = model.layout();
    const bool horizontal = isHorizontal(layout.layout());
    std::vector<MenuItemState> items;
    items.reserve(20);
    auto add = [&items](std::string key, bool checkable, bool checked, bool enabled) {
        MenuItemState s;
        s.key = std::move(key);
        s.checkable = checkable;
        s.checked = checked;
        s.enabled = enabled;
        items.push_back(std::move(s));
    };
    for (DeckLayout l : kDeckLayouts) add(displayNameKey(l), true, l == layout.layout(), true);
    add("layout.padsPlatter", true, layout.padsShown(), horizontal);
    add("view.panel.fx", true, model.fxPanelShown(), true);
    add("view.panel.sampler", true, model.wave4().samplerShown(), true);
    // The mix point link, lighting and groove panels come with their features.
    add("view.panel.mixer", true, model.vovi7().mixerShown(), true);
    add("view.panel.rec", true, model.vovi7().recPanelShown(), true);
    add("view.panel.mixPointLink", true, false, false);
    add("view.panel.video", true, model.lighting().videoShown(), true);
    add("view.panel.lighting", false, false, false);
    add("view.panel.grooveCircuit", true, false, false);
    for (int d = 1; d <= 4; ++d)
        add("deck.vinyl.deck", true, model.engine().snapshot(d).vinyl, true);
    return items;
}

MenuItemState updateCheckState(const AppUpdater& updater) {
    return {updater.hasDriver() ? "update.check" : "update.check.unavailable", false, false, updater.canCheck()};
}

}  // namespace sorvane
