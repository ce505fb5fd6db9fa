#pragma once
// What the track table needs of the model without widgets: its sort state as a view of the
// pane's query, the texts of its file-information cells, the rating stars' tap rule and the
// filter bar's tempo field.
//
// The table never sorts rows itself: the pane's query orders them, and the table's comparator
// keeps the rows in their list positions, forward or backward.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/browse/browser_query.h"
#include "library/browse/list_columns.h"
#include "library/browse/track_record.h"
#include "library/store/library_column.h"
#include "model/browser/browser_rows.h"
#include "model/browser/track_columns.h"

namespace sorvane {

class BrowserLinks;
struct DeckDisplay;
class BrowserPane;
class Defaults;
class LibraryController;
struct LibraryStore;

enum class SortOrder { forward, reverse };

// The table's sort descriptor. `column` none means the list's own order ("position").
struct RowComparator {
    std::optional<LibraryColumn> column;
    SortOrder order = SortOrder::forward;

    // -1, 0 or 1 by the rows' positions only; the column is never consulted.
    int compare(const BrowserRow& lhs, const BrowserRow& rhs) const;
    bool operator==(const RowComparator&) const = default;
    size_t hash() const;
};

struct RowComparatorHash {
    size_t operator()(const RowComparator& c) const { return c.hash(); }
};

struct TrackList {
    // The one comparator the header shows for a query and the pane's reversal.
    static RowComparator sortOf(const BrowserQuery& query, bool reversed);
    static std::vector<RowComparator> sortOrder(const BrowserPane& pane);
    // A header click: the first comparator decides; an empty list changes nothing.
    static void setSortOrder(BrowserPane& pane, const std::vector<RowComparator>& order);

    // The text of a cell: the library's column text, except file sizes, which follow the locale
    // and the string table's unit words.
    static std::string cellText(const TrackRecord& record, LibraryColumn column, const std::string& locale = "en_US");

    // The rating a tap on star `star` (1...5) sets: tapping the current rating clears it.
    static int starTap(int value, int star);

    // The tempo typed into the filter bar: two fraction digits at most, kept within 0...999.
    // Not-a-number keeps `current`.
    static double filterBpm(double typed, double current);
    static constexpr double filterBpmMax = 999.0;

    // The filter bar's master-deck button: the first deck (in deck order) that is the tempo master
    // and has a track gives its tempo (the current one, else the analysed one; to hundredths) and
    // its sounding key (the library's key, else the analysed one, moved by the key shift) as one
    // Camelot key. Nothing changes without such a deck; without a known key only the tempo is filled.
    static bool fromMaster(const std::vector<const DeckDisplay*>& decks, TrackFilter& filter);

    // ---- In-place editing ----
    // Lists whose cells may be edited: the collection and its categories, playlists, tree
    // folders, related tracks, missing files and all playlist tracks; never a history, an outside
    // library or a file-system folder.
    static bool sourceAllowsEditing(const BrowserSource& source);
    // A cell may ask to edit when its list allows editing and its row is the only selected one.
    static bool armed(const BrowserPane& pane, const std::string& rowID);
    enum class StartEdit { started, refusedByProtection, refused };
    // A cell's request to start editing at monotonic time `now`: only for the only selected row,
    // and not within one double-click interval of the last load by mouse; library protection
    // refuses it with its notice (through `links`; with no links it is refused). Every attempt
    // adds a line to the pane's edit trace.
    static StartEdit startEdit(BrowserPane& pane, BrowserLinks* links, bool protectionOn, const std::string& rowID,
                               LibraryColumn column, double now, double doubleClickInterval);
    // The typed text goes to the library (text a column cannot take changes nothing); the editor
    // closes either way.
    static void commitEdit(BrowserPane& pane, LibraryController* library, const std::filesystem::path& file,
                           LibraryColumn column, const std::string& typed);
    // A load by mouse is accepted only when more than one double-click interval has passed since
    // the last accepted one; it then stamps the time and ends editing. True when accepted.
    static bool mouseLoadOnce(BrowserPane& pane, double now, double doubleClickInterval);

    // ---- Column layouts ----
    // The single layout of the last main list ("browser.columns"); the empty layout when absent
    // or unreadable.
    static ColumnLayout savedColumns(const Defaults& defaults) { return ColumnLayout::saved(defaults); }
    static std::set<std::string> hiddenColumnIDs(const Defaults& defaults) {
        return ColumnLayout::hiddenColumnIDs(savedColumns(defaults));
    }
    // Each kind of list keeps its own layout, the main list and the sub-browser apart:
    // "browser.columns.<set>", with ".sub" for the sub-browser.
    static std::string perKindColumnsKey(ListColumnSet set, bool mainList);
    // The stored layout of a kind, else its default. The first call copies the single layout into
    // every per-kind key, once ("browser.columns.perKind").
    static ColumnLayout columns(Defaults& defaults, ListColumnSet set, bool mainList);
    // Stores a kind's layout; a main list's also becomes the single layout.
    static void saveColumns(Defaults& defaults, const ColumnLayout& layout, ListColumnSet set, bool mainList);
    // The columns a kind shows before the user changes anything; the position column stays automatic.
    static ColumnLayout defaultColumns(ListColumnSet set, bool mainList);
    static constexpr const char* perKindCopiedKey = "browser.columns.perKind";
    // The kind of list a source shows (a playlist's kind from the store).
    static ListColumnSet columnSetOf(const BrowserSource& source, const LibraryStore& store);
};

}  // namespace sorvane
