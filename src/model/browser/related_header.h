#pragma once
// What the related-tracks header and list do, on the main thread: the reference buttons, the
// condition menu with the edits of the condition and folder tree, the target menu, the matching
// pair button, the condition editor's and folder name sheet's results, and the load of a
// suggestion. The views draw what these answer and run what they return; the sheets are
// questions of the model's prompter.
//
// Every edit of the condition tree asks the library-protection rules first; with the model gone
// an action does nothing.
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "library/rules/related_condition.h"
#include "library/rules/related_reference.h"
#include "library/rules/related_rules.h"
#include "model/app/app_mode.h"
#include "model/app/export_screen_state.h"
#include "model/app/menu_item.h"

namespace sorvane {

class AppModel;

// Which references the header offers, and whether pressing one changes anything.
struct RelatedTargetButtons {
    // Always the list first; the master deck except in lighting mode; each shown deck (1...4) in
    // performance mode; in export mode the players of the export layout.
    static std::vector<RelatedReference> shown(AppMode mode, ExportLayout exportLayout, const std::vector<int>& decks);
    // Lighting and edit mode keep the main header's reference fixed; the sub panel always changes.
    static bool pressChanges(AppMode mode, bool sub) {
        return sub || (mode != AppMode::lighting && mode != AppMode::edit);
    }
};

struct RelatedHeader {
    using MenuRow = RelatedTree::Entry;
    static std::vector<MenuRow> menuRows(const std::vector<RelatedTree::Entry>& entries) { return entries; }
    // One line per row: "item|" for a condition, "menu|" for a folder, four spaces per level of
    // depth, the name; lines joined by a line feed.
    static std::string probeText(const std::vector<MenuRow>& rows);
    // A condition not yet stored: a fresh identifier, the untitled name, the criteria of a new
    // condition, all of them required, in `folder`, no file format.
    static RelatedCondition newCondition(const std::optional<std::string>& folder);

    // ---- Reference buttons ----
    struct Reference {
        RelatedReference reference;
        QString label;
        bool marked = false;  // the current reference of this header
    };
    static std::vector<Reference> references(AppModel& model, bool sub);
    static QString referenceHelp(AppModel& model);
    static void pressReference(AppModel& model, bool sub, const RelatedReference& reference);

    // ---- Condition menu ----
    // The selected condition's name, or the no-condition text.
    static QString conditionLabel(const AppModel& model);
    // The rows of the condition tree as the self-check reads them.
    static QString conditionMenuProbe(AppModel& model);
    // The menu as it opens now; `sub` leaves out the sub panel item.
    static std::vector<MenuItem> conditionMenu(AppModel& model, bool sub);

    // ---- Target menu ----
    // The target playlist's name, or the collection when there is none or it is gone.
    static QString targetLabel(AppModel& model);
    static std::vector<MenuItem> targetMenu(AppModel& model);

    // ---- Matching pair button ----
    struct Matching {
        bool enabled = false;
        bool lit = false;  // the pair on decks 1 and 2 is registered
        std::string help;  // localisation key
        QString probe;     // "on", empty, or "disabled"
    };
    static Matching matching(AppModel& model);
    // Registers or unregisters the pair on decks 1 and 2 and recomputes the suggestions.
    static void pressMatching(AppModel& model);

    // ---- Sheets ----
    // Opens the condition editor on `condition`; its confirmation stores the edit.
    static void editCondition(AppModel& model, const RelatedCondition& condition);
    // Opens the folder name sheet on the folder with this identifier; an unknown one opens nothing.
    static void renameFolder(AppModel& model, const std::string& folderID);
    // The editor's confirmation: the name trimmed (the untitled name when blank), the condition
    // stored and selected, the suggestions recomputed. Refused while the library is protected.
    static bool saveCondition(AppModel& model, RelatedCondition edited);

    // ---- The list ----
    // Loads a row of the main list (or the sub panel's) on the free deck, not playing, with the
    // list's files as the deck's list; the load rules may double a deck or refuse.
    static void loadSuggestion(AppModel& model, bool sub, size_t row);
};

}  // namespace sorvane
