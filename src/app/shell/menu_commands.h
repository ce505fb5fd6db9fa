#pragma once
// The menu bar's command tables, kept apart from the widgets so they can be checked alone: the
// File menu's entries taken from the outside software's file menu table, and the state of every
// item of the View menu's layout commands for the model as it stands.
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

class AppModel;
class AppUpdater;
class BrowserPane;

struct CratelineFileItem {
    int commandID = 0;
    std::string name;                    // the outside software's item name
    std::optional<std::string> submenu;  // "Import", "Library" or none
    std::optional<std::string> sorvane;  // our command key; entries without one are not shown
};

// The outside software's file menu, as far as this system carries it out.
const std::vector<CratelineFileItem>& cratelineFileMenu();

struct FileMenuLayout {
    std::vector<CratelineFileItem> import, top, library;  // in table order
    std::string lastKey = "exportCollectionXML";          // the fixed last item
};
// Entries without an own key are left out; so is the collection export in the top level (8198),
// which the fixed last item lists once.
FileMenuLayout fileMenuLayout(const std::vector<CratelineFileItem>& table);
// Carries out a file command by its own key. The import items (`protectedImport`) first ask
// library protection, which shows its refusal and stops them; "showMissing" also switches
// `mainPane`, when it still exists, to the missing files. Unknown keys do nothing.
void runFileCommand(AppModel& model, const CratelineFileItem& item, BrowserPane* mainPane);

struct MenuItemState {
    std::string key;  // the label's localisation key (a layout's display name for layouts)
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    bool operator==(const MenuItemState&) const = default;
};

// The View menu's layout commands, in menu order (dividers left out, the vinyl submenu last).
std::vector<MenuItemState> layoutCommandStates(AppModel& model);
// The check-for-updates item.
MenuItemState updateCheckState(const AppUpdater& updater);

}  // namespace sorvane
